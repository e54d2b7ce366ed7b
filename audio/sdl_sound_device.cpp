#include "audio/sdl_sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

// Frames SDL asks for per callback: about 23 ms at 44,100 Hz, well inside the 2 s ring.
constexpr uint16_t kCallbackFrames = 1024;
constexpr uint32_t kBytesPerFrame = 4;  // signed 16-bit, two channels
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
// How often the watcher looks at a playing output, and for a new one once it has gone.
constexpr std::chrono::milliseconds kWatchWhilePlaying{50};
constexpr std::chrono::milliseconds kWatchWhileLost{500};
// An output that goes again within this time of coming back belongs to the same loss.
constexpr int64_t kSettledMicroseconds = 2 * kMicrosecondsPerSecond;

int64_t steadyMicroseconds() {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
}

}  // namespace

SdlSoundDevice::~SdlSoundDevice() { close(); }

void SdlSoundDevice::setLossReport(void (*report)(void* context), void* context) {
  lossReport_ = report;
  lossReportContext_ = context;
}

// The default output at the open rate, paused: the callback plays nothing until unpaused.
uint32_t SdlSoundDevice::openOutput() {
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = framesPerSecond_;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kCallbackFrames;
  wanted.callback = &SdlSoundDevice::audioCallback;
  wanted.userdata = this;
  // No changes allowed: SDL converts to whatever the hardware takes, the ring stays 16-bit stereo.
  SDL_AudioSpec obtained;
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

bool SdlSoundDevice::open(int32_t framesPerSecond) {
  close();
  openAttempted_ = true;
  if (framesPerSecond <= 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystemStarted_ = true;
  framesPerSecond_ = framesPerSecond;
  const uint32_t id = openOutput();
  if (id == 0) {
    close();
    return false;
  }
  wasOpened_ = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    deviceId_ = id;
    lastCallbackMicroseconds_.store(steadyMicroseconds());
    // Running from the start, so the callback plays silence until the ring is handed over.
    SDL_PauseAudioDevice(id, 0);
  }
  startWatcher();
  return true;
}

void SdlSoundDevice::close() {
  stopWatcher();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (deviceId_ != 0) SDL_CloseAudioDevice(deviceId_);
    deviceId_ = 0;
    ring_ = nullptr;
    ringBytes_ = 0;
    playing_ = false;
    lost_.store(false);
  }
  if (subsystemStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
  }
}

void SdlSoundDevice::play(int16_t* ring, uint32_t byteCount) {
  if (!subsystemStarted_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = steadyMicroseconds();
  if (deviceId_ != 0) SDL_LockAudioDevice(deviceId_);
  ring_ = reinterpret_cast<const uint8_t*>(ring);
  ringBytes_ = ring == nullptr ? 0 : byteCount - byteCount % kBytesPerFrame;
  ringReadAt_ = 0;
  bytesPlayed_.store(firstCount_);
  lastCallbackMicroseconds_.store(now);
  playing_ = ringBytes_ != 0;
  if (deviceId_ != 0) SDL_UnlockAudioDevice(deviceId_);
  lostAtBytes_ = firstCount_;
  lostAtMicroseconds_ = now;
}

uint32_t SdlSoundDevice::position() {
  if (!lost_.load()) return bytesPlayed_.load();
  const std::lock_guard<std::mutex> lock(mutex_);
  return lost_.load() ? positionWhileLost(steadyMicroseconds()) : bytesPlayed_.load();
}

uint32_t SdlSoundDevice::ringPlaceAt(uint32_t place, uint32_t countThen, uint32_t count,
                                     uint32_t ringBytes) {
  if (ringBytes == 0) return 0;
  const uint32_t advance = count - countThen;
  return static_cast<uint32_t>((uint64_t{place} + advance % ringBytes) % ringBytes);
}

// Whole frames at the open rate since the output went, counted on from where it was.
uint32_t SdlSoundDevice::positionWhileLost(int64_t nowMicroseconds) const {
  if (!playing_ || paused_ || nowMicroseconds <= lostAtMicroseconds_) return lostAtBytes_;
  const int64_t frames =
      (nowMicroseconds - lostAtMicroseconds_) * framesPerSecond_ / kMicrosecondsPerSecond;
  return lostAtBytes_ + static_cast<uint32_t>(static_cast<uint64_t>(frames) * kBytesPerFrame);
}

void SdlSoundDevice::stop() {
  if (!subsystemStarted_) return;
  // The ring's owner may free it next, so the callback lets go of it first.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (deviceId_ != 0) SDL_LockAudioDevice(deviceId_);
  ring_ = nullptr;
  ringBytes_ = 0;
  playing_ = false;
  if (deviceId_ != 0) SDL_UnlockAudioDevice(deviceId_);
}

void raiseSdlFeederPriority() { SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL); }

void SdlSoundDevice::audioCallback(void* self, uint8_t* stream, int length) {
  static_cast<SdlSoundDevice*>(self)->play(stream, length);
}

// Copies the next `length` bytes of the ring, wrapping to its start without a gap.
void SdlSoundDevice::play(uint8_t* stream, int length) {
  if (!playing_ || length <= 0) {
    std::memset(stream, 0, length > 0 ? size_t(length) : 0);
    return;
  }
  uint32_t left = uint32_t(length);
  while (left > 0) {
    uint32_t run = ringBytes_ - ringReadAt_;
    if (run > left) run = left;
    std::memcpy(stream, ring_ + ringReadAt_, run);
    stream += run;
    left -= run;
    ringReadAt_ += run;
    if (ringReadAt_ == ringBytes_) ringReadAt_ = 0;
  }
  const float gain = gain_.load();
  if (gain != 1.0f) {
    // The copy has moved stream past its bytes. SDL's buffer holds whole 16-bit samples;
    // full gain leaves them as rendered, bit for bit.
    auto* samples = reinterpret_cast<int16_t*>(stream - length);
    for (int i = 0; i < length / 2; ++i) {
      samples[i] = static_cast<int16_t>(std::lrintf(static_cast<float>(samples[i]) * gain));
    }
  }
  bytesPlayed_.fetch_add(uint32_t(length));
  lastCallbackMicroseconds_.store(steadyMicroseconds());
}

void SdlSoundDevice::setOutputGain(float gain) {
  // NaN is no gain either way: it plays silent.
  gain_.store(gain >= 0.0f ? std::min(gain, 1.0f) : 0.0f);
}

void SdlSoundDevice::setPaused(bool paused) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (paused == paused_) return;
  const int64_t now = steadyMicroseconds();
  if (lost_.load()) {
    // The position the clock keeps while the output is gone stops with the pause too.
    if (paused) lostAtBytes_ = positionWhileLost(now);
    lostAtMicroseconds_ = now;
  }
  paused_ = paused;
  // A loss right after the resume counts from now, not from before the pause.
  if (!paused) lastCallbackMicroseconds_.store(now);
  if (deviceId_ != 0) SDL_PauseAudioDevice(deviceId_, paused ? 1 : 0);
}

// --- The watcher ---

void SdlSoundDevice::startWatcher() {
  stopWatching_.store(false);
  lossReported_ = false;
  watcher_ = std::thread([this] { watch(); });
}

void SdlSoundDevice::stopWatcher() {
  {
    const std::lock_guard<std::mutex> lock(watchMutex_);
    stopWatching_.store(true);
  }
  watchWake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void SdlSoundDevice::watch() {
  std::unique_lock<std::mutex> lock(watchMutex_);
  while (!stopWatching_.load()) {
    watchWake_.wait_for(lock, lost_.load() ? kWatchWhileLost : kWatchWhilePlaying,
                        [this] { return stopWatching_.load(); });
    if (stopWatching_.load()) break;
    lock.unlock();
    if (lost_.load()) {
      reopenOutput();
    } else {
      loseOutput();
    }
    lock.lock();
  }
}

// An output SDL reports stopped has gone (SDL stops a device it lost, and nothing here
// pauses one). It is closed, and the position goes on with the clock from the last
// hand-over.
void SdlSoundDevice::loseOutput() {
  int64_t now = 0;
  {
    if (stopWatching_.load()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (deviceId_ == 0 || SDL_GetAudioDeviceStatus(deviceId_) != SDL_AUDIO_STOPPED) return;
    SDL_CloseAudioDevice(deviceId_);  // its thread has ended: nothing reads the ring now
    deviceId_ = 0;
    now = steadyMicroseconds();
    lostAtBytes_ = bytesPlayed_.load();
    lostAtMicroseconds_ = lastCallbackMicroseconds_.load();
    lost_.store(true);
  }
  const bool sameLoss = lossReported_ && now - reopenedAtMicroseconds_ < kSettledMicroseconds;
  if (!sameLoss && lossReport_ != nullptr) lossReport_(lossReportContext_);
  lossReported_ = true;
}

// Tries the default output again; when one opens, it plays on from the position the clock
// has reached, read from the ring where the feeder has kept it filled.
void SdlSoundDevice::reopenOutput() {
  if (stopWatching_.load()) return;
  const uint32_t id = openOutput();
  if (id == 0) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = steadyMicroseconds();
  const uint32_t position = positionWhileLost(now);
  bytesPlayed_.store(position);
  // The ring's place as the feeder counts it: moved on from where the lost output stopped
  // by as much as the clock has played since.
  ringReadAt_ = ringPlaceAt(ringReadAt_, lostAtBytes_, position, ringBytes_);
  lastCallbackMicroseconds_.store(now);
  deviceId_ = id;
  lost_.store(false);
  reopenedAtMicroseconds_ = now;
  SDL_PauseAudioDevice(id, paused_ ? 1 : 0);
}

}  // namespace audio
