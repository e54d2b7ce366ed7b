// Audio streaming. After startSong returns with a feeder thread, only it touches the player,
// the mix buffer, the ring, the block cursor and the followed play position; the main
// thread's one hand-off is the stop request, and stopSong joins the thread before it
// touches any of them again.
#include "audio/audio_stream.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "music/sequencer.h"

namespace audio {

namespace {

constexpr int32_t kBlockMilliseconds = 20;
constexpr int32_t kRingMilliseconds = 2 * 1000;  // the 1000 ms setting, twice over
constexpr uint32_t kBytesPerFrame = 4;           // two signed 16-bit values
constexpr uint32_t kFeederPollMilliseconds = 5;
constexpr size_t kMixBufferSpareBytes = 256;  // room to start the buffer on a 16-byte boundary
constexpr uintptr_t kMixBufferAlignment = 16;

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

#if defined(__SSE2__)
// Eight values at once in SSE2. maxps keeps its first operand only where it is the
// greater, minps only where it is the smaller, so each is the clamp's select exactly (NaN
// and a value on the bound give the bound); then the same float sum and difference and a
// truncation of a whole value inside the 16-bit range, which the saturating pack keeps.
inline void eightToSixteenBits(int16_t* destination, const float* source) {
  const __m128 lowest = _mm_set1_ps(-32768.0f);
  const __m128 highest = _mm_set1_ps(32767.0f);
  const __m128 bias = _mm_set1_ps(kRoundingBias);
  const __m128 first = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source), lowest), highest);
  const __m128 second = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + 4), lowest), highest);
  const __m128i firstWhole = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(first, bias), bias));
  const __m128i secondWhole = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(second, bias), bias));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_packs_epi32(firstWhole, secondWhole));
}
#elif defined(__GNUC__)
// Four values at once in the compiler's vectors. Each lane takes the same steps as
// toSixteenBits: a lane select where it has a branch (equal values and NaN pick the same
// bound), the same float sum and difference, and a truncation of a value already whole
// and inside the 16-bit range.
using FloatQuad = float __attribute__((vector_size(16)));
using IntQuad = int32_t __attribute__((vector_size(16)));
using ShortQuad = int16_t __attribute__((vector_size(8)));

inline void fourToSixteenBits(int16_t* destination, const float* source) {
  FloatQuad values;
  std::memcpy(&values, source, sizeof values);
  const FloatQuad lowest = {-32768.0f, -32768.0f, -32768.0f, -32768.0f};
  const FloatQuad highest = {32767.0f, 32767.0f, 32767.0f, 32767.0f};
  const FloatQuad bias = {kRoundingBias, kRoundingBias, kRoundingBias, kRoundingBias};
  FloatQuad clamped = values > lowest ? values : lowest;
  clamped = clamped < highest ? clamped : highest;
  const FloatQuad rounded = (clamped + bias) - bias;
  const ShortQuad result = __builtin_convertvector(__builtin_convertvector(rounded, IntQuad), ShortQuad);
  std::memcpy(destination, &result, sizeof result);
}
#endif

}  // namespace

Stream::~Stream() { closeAudio(); }

bool Stream::openAudio(SoundDevice& device, int32_t rate, FeederRunner* feeder) {
  closeAudio();
  if (rate < kLowestOutputRate || rate > kHighestOutputRate) return false;
  if (!device.open(rate)) return false;
  device_ = &device;
  feeder_ = feeder;
  outputRate_ = rate;
  blockFrames_ = (outputRate_ * kBlockMilliseconds / 1000 + 3) / 4 * 4;
  ringFrames_ = kRingMilliseconds / kBlockMilliseconds * blockFrames_;
  blockCount_ = ringFrames_ / blockFrames_;
  blockCursor_ = 0;
  return true;
}

void Stream::closeAudio() {
  // The feeder must not write into a ring the device no longer plays.
  stopSong();
  if (device_ == nullptr) return;
  device_->close();
  device_ = nullptr;
  feeder_ = nullptr;
  // The device is reset and closed: nothing reads the ring any more.
  std::free(pcmRing_);
  pcmRing_ = nullptr;
  ringAllocatedFrames_ = 0;
}

bool Stream::startSong(music::Player& player, const music::Module& module) {
  if (device_ == nullptr) return false;
  stopSong();
  music::startPlayer(player, module, outputRate_);
  if (!allocateRing() || !allocateMixBuffer()) {
    releaseMixBuffer();
    return false;
  }
  player_ = &player;

  // Pre-render the whole ring before anything plays.
  blockCursor_ = 0;
  do {
    fillBlock();
  } while (blockCursor_ != 0);
  // The device counts from 0 at the start of the ring.
  lastBytesPlayed_ = 0;
  ringBytePosition_ = 0;
  device_->play(pcmRing_, static_cast<uint32_t>(ringFrames_) * kBytesPerFrame);
  ringPlaying_ = true;

  stopRequested_.store(false);
  feederStarted_ = feeder_ != nullptr && feeder_->start(&Stream::runFeeder, this);
  return true;
}

void Stream::stopSong() {
  if (feederStarted_) {
    stopRequested_.store(true);
    feeder_->join();
    feederStarted_ = false;
  }
  releaseMixBuffer();
  if (ringPlaying_ && device_ != nullptr) {
    device_->stop();
    ringPlaying_ = false;
  }
  player_ = nullptr;
}

void Stream::fillBlock() {
  if (player_ == nullptr || MixBuffer_ == nullptr || pcmRing_ == nullptr) return;
  const int32_t block = blockCursor_;
  const size_t firstValue = static_cast<size_t>(block) * static_cast<size_t>(blockFrames_) * 2;
  float* mix = MixBuffer_ + firstValue;
  music::render(*player_, mix, blockFrames_);
  convertBlock(pcmRing_ + firstValue, mix, blockFrames_);
  blockCursor_ = block + 1 == blockCount_ ? 0 : block + 1;
}

void Stream::feedPlayedBlocks() {
  if (player_ == nullptr) return;  // nothing to render: the cursor would never move
  // The counter wraps at 2^32 bytes, which is no whole number of rings: taken modulo the
  // ring it would jump (by 40 blocks at 44,100 Hz) at the wrap. Its change since the last
  // poll, an unsigned difference, is right through the wrap: the place in the ring moves
  // on by that much.
  const uint32_t bytes = device_->position();
  const uint32_t advance = bytes - lastBytesPlayed_;
  lastBytesPlayed_ = bytes;
  const uint32_t ringBytes = static_cast<uint32_t>(ringFrames_) * kBytesPerFrame;
  ringBytePosition_ = (ringBytePosition_ + advance % ringBytes) % ringBytes;
  const auto playing = static_cast<int32_t>(ringBytePosition_ / kBytesPerFrame /
                                            static_cast<uint32_t>(blockFrames_));
  while (blockCursor_ != playing) fillBlock();
}

void Stream::feederThread() {
  while (!stopRequested_.load()) {
    feedPlayedBlocks();
    feeder_->sleepMilliseconds(kFeederPollMilliseconds);
  }
}

void Stream::runFeeder(void* stream) { static_cast<Stream*>(stream)->feederThread(); }

bool Stream::allocateMixBuffer() {
  const size_t bytes = static_cast<size_t>(ringFrames_) * 2 * sizeof(float) + kMixBufferSpareBytes;
  mixBufferAllocation_ = std::calloc(1, bytes);
  if (mixBufferAllocation_ == nullptr) return false;
  const auto address = reinterpret_cast<uintptr_t>(mixBufferAllocation_);
  const uintptr_t aligned = (address + kMixBufferAlignment - 1) & ~(kMixBufferAlignment - 1);
  MixBuffer_ = static_cast<float*>(mixBufferAllocation_) + (aligned - address) / sizeof(float);
  return true;
}

void Stream::releaseMixBuffer() {
  std::free(mixBufferAllocation_);
  mixBufferAllocation_ = nullptr;
  MixBuffer_ = nullptr;
}

// A zero-filled ring of the current size. A ring left by an earlier song is reused: the
// sizes change only in openAudio, whose closeAudio has already released the old ring.
bool Stream::allocateRing() {
  if (pcmRing_ != nullptr && ringAllocatedFrames_ == ringFrames_) {
    std::memset(pcmRing_, 0, static_cast<size_t>(ringFrames_) * kBytesPerFrame);
    return true;
  }
  std::free(pcmRing_);
  pcmRing_ = static_cast<int16_t*>(std::calloc(static_cast<size_t>(ringFrames_), kBytesPerFrame));
  ringAllocatedFrames_ = pcmRing_ != nullptr ? ringFrames_ : 0;
  return pcmRing_ != nullptr;
}

void convertBlock(int16_t* destination, const float* source, int32_t frames) {
  if (frames <= 0 || destination == nullptr || source == nullptr) return;
  const int32_t values = frames * 2;
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= values; i += 8) eightToSixteenBits(destination + i, source + i);
#elif defined(__GNUC__)
  for (; i + 4 <= values; i += 4) fourToSixteenBits(destination + i, source + i);
#endif
  for (; i < values; ++i) destination[i] = toSixteenBits(source[i]);
}

}  // namespace audio
