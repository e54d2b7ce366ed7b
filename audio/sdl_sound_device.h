// The sound device on Linux and macOS desktops: SDL2 audio playing the one looping ring.
//
// The output can go away while the song plays (headphones unplugged, a USB device
// removed). The play position then goes on with the steady clock, so the stream's feeder
// thread keeps the ring filled in time; a watcher thread reopens the default output when one
// appears and plays on from that position, the music where it would have been had it never
// stopped. The feeder runs beside the device on a StdThreadRunner started with
// raiseSdlFeederPriority: SDL's callback only copies from the ring, never renders.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/sound_device.h"

namespace audio {

class SdlSoundDevice final : public SoundDevice {
 public:
  SdlSoundDevice() = default;
  ~SdlSoundDevice() override;
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  bool open(int32_t framesPerSecond) override;
  void close() override;
  void play(int16_t* ring, uint32_t byteCount) override;
  // Bytes handed to the output since play; while the output is gone, what would have been
  // played by now.
  uint32_t position() override;
  void stop() override;
  // Scales what the callback hands to SDL; the ring stays as rendered.
  void setOutputGain(float gain) override;
  // Pauses SDL's device (it plays silence meanwhile) and the position with it, also while
  // the output is gone; a reopened output stays paused until resumed.
  void setPaused(bool paused) override;

  // Tell a failed start apart: was a sound device asked for, and did one open (it may have
  // been closed again since, by whoever stopped playing).
  bool openAttempted() const { return openAttempted_; }
  bool wasOpened() const { return wasOpened_; }

  // report(context) runs on the watcher thread when the output goes away; once for an
  // output that keeps failing as soon as it is reopened. Set before open.
  void setLossReport(void (*report)(void* context), void* context);
  // The output has gone away and not been reopened yet.
  bool outputLost() const { return lost_.load(); }

  // The byte counter's value when the ring starts playing: 0, unless a test starts it just
  // before its wrap at 2^32 bytes (6 h 45 min of sound at 44,100 Hz). Set before play.
  void startCountingAt(uint32_t bytes) { firstCount_ = bytes; }

  // The byte of a ring of ringBytes that plays once the counter reads `count`, given that
  // byte `place` played when it read `countThen`. The counter wraps at 2^32, which is no
  // whole number of rings, so the place follows the counter's change (an unsigned
  // difference, right through the wrap), never the counter itself.
  static uint32_t ringPlaceAt(uint32_t place, uint32_t countThen, uint32_t count, uint32_t ringBytes);

 private:
  static void audioCallback(void* self, uint8_t* stream, int length);
  void play(uint8_t* stream, int length);
  uint32_t openOutput();
  void startWatcher();
  void stopWatcher();
  void watch();
  void loseOutput();
  void reopenOutput();
  uint32_t positionWhileLost(int64_t nowMicroseconds) const;

  bool subsystemStarted_ = false;
  bool openAttempted_ = false;
  bool wasOpened_ = false;
  int32_t framesPerSecond_ = 0;

  // Guards the output and the ring between the main thread (play, stop), the
  // watcher (lose, reopen) and the feeder (the position while lost). The callback never
  // takes it: whoever changes what it reads holds SDL's lock on the device as well.
  mutable std::mutex mutex_;
  uint32_t deviceId_ = 0;  // SDL_AudioDeviceID; 0 while closed or lost
  const uint8_t* ring_ = nullptr;
  uint32_t ringBytes_ = 0;   // whole stereo frames, x4
  uint32_t ringReadAt_ = 0;  // next byte of the ring the callback plays, 0..ringBytes_-1
  bool playing_ = false;
  uint32_t firstCount_ = 0;  // the counter's value at play
  // Bytes handed to SDL since play; wraps at 2^32 like the ring's position counter.
  std::atomic<uint32_t> bytesPlayed_{0};
  std::atomic<int64_t> lastCallbackMicroseconds_{0};  // steady clock, at the last hand-over
  // While the output is gone: the position when it went and the clock then.
  std::atomic<bool> lost_{false};
  uint32_t lostAtBytes_ = 0;
  int64_t lostAtMicroseconds_ = 0;

  // The watcher: polls the output while it plays, reopens it once it has gone.
  std::thread watcher_;
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  std::atomic<bool> stopWatching_{false};
  void (*lossReport_)(void*) = nullptr;
  void* lossReportContext_ = nullptr;
  bool lossReported_ = false;           // watcher only: this loss was reported
  int64_t reopenedAtMicroseconds_ = 0;  // watcher only: when the output last came back

  // The listening keys' state: the gain the callback applies, and the user's pause (under
  // mutex_).
  std::atomic<float> gain_{1.0f};
  bool paused_ = false;
};

// The first step of the desktop's feeder thread (StdThreadRunner's atStart): SDL's highest
// thread priority, which the system refuses without the right privileges (the feeder then
// runs at normal priority).
void raiseSdlFeederPriority();

}  // namespace audio
