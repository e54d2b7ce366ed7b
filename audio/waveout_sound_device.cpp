#include "audio/waveout_sound_device.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

namespace audio {

namespace {

constexpr WORD outputChannels = 2;
constexpr WORD bitsPerSample = 16;
constexpr WORD bytesPerFrame = outputChannels * bitsPerSample / 8;
constexpr DWORD loopForever = 0xFFFFFFFF;  // loop count: every bit set

// Some wave outputs (Wine's among them) count a stretch of the buffer as played before
// they have read it from our ring. Reporting the position this much later keeps the
// feeder from rewriting a block the output still has to read; with a 2 s ring the feeder
// is still 1.8 s ahead of what is heard.
constexpr uint32_t positionLagMilliseconds = 200;

class WaveOutSoundDevice final : public SoundDevice {
 public:
  bool open(int32_t framesPerSecond) override {
    close();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = outputChannels;
    format.nSamplesPerSec = static_cast<DWORD>(framesPerSecond);
    format.nAvgBytesPerSec = static_cast<DWORD>(framesPerSecond) * bytesPerFrame;
    format.nBlockAlign = bytesPerFrame;
    format.wBitsPerSample = bitsPerSample;
    format.cbSize = 0;
    if (waveOutOpen(&output_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      output_ = nullptr;
      return false;
    }
    lagBytes_ = static_cast<uint32_t>(framesPerSecond) * bytesPerFrame / 1000 * positionLagMilliseconds;
    return true;
  }

  void close() override {
    if (output_ == nullptr) return;
    stop();
    waveOutReset(output_);
    waveOutClose(output_);
    output_ = nullptr;
  }

  // The header is prepared and written in one go: preparing reads nothing of the ring, so
  // the ring, filled before, starts playing as soon as it is written.
  void play(int16_t* ring, uint32_t byteCount) override {
    if (output_ == nullptr) return;
    stop();
    header_ = WAVEHDR{};
    header_.lpData = reinterpret_cast<LPSTR>(ring);
    header_.dwBufferLength = byteCount;
    header_.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;  // the buffer is a loop by itself
    header_.dwLoops = loopForever;
    waveOutPrepareHeader(output_, &header_, sizeof header_);
    pastLag_ = false;
    waveOutWrite(output_, &header_, sizeof header_);
  }

  // The loop ends only when the output is reset; then its header can be taken back.
  void stop() override {
    if (output_ == nullptr || header_.lpData == nullptr) return;
    waveOutReset(output_);
    waveOutUnprepareHeader(output_, &header_, sizeof header_);
    header_ = WAVEHDR{};
  }

  uint32_t position() override {
    MMTIME position{};
    position.wType = TIME_BYTES;
    waveOutGetPosition(output_, &position, sizeof position);
    // A driver may answer in another unit than asked; frames are 4 bytes.
    const uint32_t bytes = position.wType == TIME_SAMPLES ? position.u.sample * bytesPerFrame : position.u.cb;
    // Held at 0 until the lag has passed once; from then on the difference wraps with the
    // counter, so the block it points at moves on evenly through the 2^32 wrap.
    if (!pastLag_) {
      if (bytes < lagBytes_) return 0;
      pastLag_ = true;
    }
    return bytes - lagBytes_;
  }

  // waveOut's own volume, one 16-bit level per channel: the ring's bytes stay as rendered.
  void setOutputGain(float gain) override {
    if (output_ == nullptr) return;
    const float clamped = !(gain > 0.0f) ? 0.0f : (gain > 1.0f ? 1.0f : gain);  // NaN: silent
    const DWORD level = static_cast<DWORD>(clamped * 65535.0f + 0.5f);
    waveOutSetVolume(output_, level | (level << 16));
  }

  // waveOut holds its position while paused, so position stands still with it.
  void setPaused(bool paused) override {
    if (output_ == nullptr) return;
    if (paused) waveOutPause(output_);
    else waveOutRestart(output_);
  }

 private:
  HWAVEOUT output_ = nullptr;
  WAVEHDR header_{};       // the ring's header while it plays; lpData null otherwise
  uint32_t lagBytes_ = 0;  // positionLagMilliseconds of output, in bytes
  bool pastLag_ = false;   // the position has reached lagBytes_ since play
};

}  // namespace

SoundDevice& waveOutSoundDevice() {
  static WaveOutSoundDevice device;
  return device;
}

}  // namespace audio
