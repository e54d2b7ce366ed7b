// Audio streaming: keeps the device's looping ring filled from the feeder thread.
// After startSong returns, only the feeder touches the song's playback fields, the
// channels, the voices, the mix buffer and the ring; the three atomic flags are the
// only hand-offs with the main thread.
#include "audio/audio_stream.h"

#include <cstdlib>
#include <cstring>

#include "audio/mixer.h"
#include "audio/voice.h"
#include "music/sequencer.h"
#include "music/song_stream.h"

int32_t outputRate = 44100;
int32_t blockFrames = 884;
int32_t ringFrames = 88400;
int32_t blockCount = 100;
int32_t blockCursor = 0;
int16_t* pcmRing = nullptr;
float* MixBuffer = nullptr;
Song* currentSong = nullptr;
std::atomic<bool> stopRequested{false};
std::atomic<bool> feederBusy{false};
std::atomic<bool> feederDone{true};

namespace {

constexpr int32_t kBlockMilliseconds = 20;
constexpr int32_t kRingMilliseconds = 2 * 1000;  // the 1000 ms setting, twice over
constexpr uint32_t kBytesPerFrame = 4;           // two signed 16-bit values
constexpr uint32_t kFeederPollMilliseconds = 5;
constexpr uint32_t kStopPollMilliseconds = 50;
constexpr size_t kMixBufferSpareBytes = 256;  // room to start the buffer on a 16-byte boundary
constexpr uintptr_t kMixBufferAlignment = 16;

SoundDevice* device = nullptr;   // the open output; null while closed
int32_t ringAllocatedFrames = 0;  // frames pcmRing was allocated for
bool ringPrepared = false;       // the device holds the ring
bool feederStarted = false;      // a feeder thread was started and not yet joined
void* mixBufferAllocation = nullptr;

void releaseMixBuffer() {
  std::free(mixBufferAllocation);
  mixBufferAllocation = nullptr;
  MixBuffer = nullptr;
}

bool allocateMixBuffer() {
  const size_t bytes = static_cast<size_t>(ringFrames) * 2 * sizeof(float) + kMixBufferSpareBytes;
  mixBufferAllocation = std::calloc(1, bytes);
  if (mixBufferAllocation == nullptr) return false;
  const auto address = reinterpret_cast<uintptr_t>(mixBufferAllocation);
  const uintptr_t aligned = (address + kMixBufferAlignment - 1) & ~(kMixBufferAlignment - 1);
  MixBuffer = static_cast<float*>(mixBufferAllocation) + (aligned - address) / sizeof(float);
  return true;
}

// A zero-filled ring of the current size. A ring left by an earlier song is reused: the
// sizes change only in openAudio, whose closeAudio has already released the old ring.
bool allocateRing() {
  if (pcmRing != nullptr && ringAllocatedFrames == ringFrames) {
    std::memset(pcmRing, 0, static_cast<size_t>(ringFrames) * kBytesPerFrame);
    return true;
  }
  std::free(pcmRing);
  pcmRing = static_cast<int16_t*>(std::calloc(static_cast<size_t>(ringFrames), kBytesPerFrame));
  ringAllocatedFrames = pcmRing != nullptr ? ringFrames : 0;
  return pcmRing != nullptr;
}

// Nearest 16-bit value, ties to even, clamped. Clamping first gives the same result as
// rounding first, and inside the 16-bit range adding and taking away 1.5 x 2^23 leaves
// the value rounded to an integer by the float addition itself, in the processor's
// default round-to-nearest-even mode: no library call and no change of rounding mode.
constexpr float kRoundingBias = 12582912.0f;  // 1.5 x 2^23: float spacing 1 around it

inline int16_t toSixteenBits(float value) {
  float clamped = value >= -32768.0f ? value : -32768.0f;  // NaN, never mixed, also ends here
  clamped = clamped <= 32767.0f ? clamped : 32767.0f;
  const float rounded = (clamped + kRoundingBias) - kRoundingBias;
  return static_cast<int16_t>(rounded);
}

}  // namespace

bool openAudio(SoundDevice& soundDevice, int32_t rate) {
  if (!fileCallbacksInstalled()) return false;
  closeAudio();
  if (rate <= 0) return false;
  outputRate = rate;
  if (!soundDevice.open(rate)) return false;
  device = &soundDevice;
  blockFrames = (outputRate * kBlockMilliseconds / 1000 + 3) / 4 * 4;
  ringFrames = kRingMilliseconds / kBlockMilliseconds * blockFrames;
  blockCount = ringFrames / blockFrames;
  setRampLength(outputRate);
  resetVoiceTable();
  return true;
}

void closeAudio() {
  // The feeder must not write into a ring the device no longer plays.
  if (currentSong != nullptr) stopSong(currentSong);
  if (device == nullptr) return;
  device->close();
  device = nullptr;
  // The device is reset and closed: nothing reads the ring any more.
  std::free(pcmRing);
  pcmRing = nullptr;
  ringAllocatedFrames = 0;
  ringPrepared = false;
}

bool startSong(Song* song) {
  if (song == nullptr || device == nullptr) return false;
  stopSong(song);
  // Voices of an earlier song may still point at its samples.
  resetVoiceTable();
  resetSequencer(song);
  currentSong = song;

  if (!allocateRing() || !allocateMixBuffer()) {
    releaseMixBuffer();
    currentSong = nullptr;
    return false;
  }
  device->prepareRing(pcmRing, static_cast<uint32_t>(ringFrames) * kBytesPerFrame);
  ringPrepared = true;

  // Pre-render the whole ring before anything plays.
  blockCursor = 0;
  do {
    fillBlock();
  } while (blockCursor != 0);
  device->playRing();

  stopRequested.store(false);
  // Marked running before the thread exists, so a stop that comes first still waits for it.
  feederDone.store(false);
  feederStarted = device->startThread(feederThread);
  if (!feederStarted) feederDone.store(true);
  return true;
}

bool stopSong(Song* song) {
  if (song == nullptr) return false;
  stopRequested.store(true);
  while (feederBusy.load()) {
  }
  if (feederStarted) {
    while (!feederDone.load()) device->sleepMilliseconds(kStopPollMilliseconds);
    device->joinThread();
    feederStarted = false;
  }
  releaseMixBuffer();
  if (ringPrepared && device != nullptr) {
    device->unprepareRing();
    ringPrepared = false;
  }
  currentSong = nullptr;
  return true;
}

void fillBlock() {
  if (currentSong == nullptr || MixBuffer == nullptr || pcmRing == nullptr) return;
  const int32_t block = blockCursor;
  float* mix = MixBuffer + static_cast<size_t>(block) * blockFrames * 2;
  std::memset(mix, 0, static_cast<size_t>(blockFrames) * 2 * sizeof(float));

  // Ticks fall wherever their countdown ends; each mixer run stays inside one tick.
  int32_t left = currentSong->samplesLeftInTick;
  int32_t done = 0;
  while (done < blockFrames) {
    if (left <= 0) {
      if (currentSong->tickFunction != nullptr) currentSong->tickFunction(currentSong);
      left = currentSong->samplesPerTick;
      if (left <= 0) left = blockFrames - done;  // a broken tempo must not stall the block
    }
    const int32_t frames = done + left <= blockFrames ? left : blockFrames - done;
    mixVoices(mix + static_cast<size_t>(done) * 2, frames);
    done += frames;
    left -= frames;
  }
  currentSong->samplesLeftInTick = left;

  convertBlock(pcmRing + static_cast<size_t>(block) * blockFrames * 2, mix, blockFrames);
  blockCursor = block + 1 == blockCount ? 0 : block + 1;
}

void feedPlayedBlocks() {
  const uint32_t bytes = device->bytesPlayed();
  const auto framesIntoRing = static_cast<int32_t>((bytes >> 2) % static_cast<uint32_t>(ringFrames));
  const int32_t playing = framesIntoRing / blockFrames;
  while (blockCursor != playing) {
    feederBusy.store(true);
    fillBlock();
    feederBusy.store(false);
  }
}

void feederThread() {
  feederDone.store(false);
  while (!stopRequested.load()) {
    feedPlayedBlocks();
    device->sleepMilliseconds(kFeederPollMilliseconds);
  }
  feederDone.store(true);
}

void convertBlock(int16_t* destination, const float* source, int32_t frames) {
  if (frames <= 0 || destination == nullptr || source == nullptr) return;
  const int32_t values = frames * 2;
  for (int32_t i = 0; i < values; ++i) destination[i] = toSixteenBits(source[i]);
}
