// The voice mixer. Each voice's run is cut into chunks that end at the sample's loop
// boundary or at the end of a volume ramp, so the per-frame loops test nothing but
// their count. Interpolation and products are in double; sums are stored as floats.
#include "mixer/mixer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "mixer/voice.h"

// On 64-bit x86 the constant-gain loop has a second form in 256-bit vectors, taken when
// the processor has AVX2 (asked once, at run time: the program itself stays plain
// x86-64). Windows is left out: its compilers cannot promise the 32-byte stack alignment
// such code may spill to.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define QUORREL_MIXER_WIDE 1
#include <immintrin.h>
#endif

namespace mixer {

namespace {

// The paths the mixer may take; tests narrow them to check each one on one machine.
[[maybe_unused]] MixerPaths pathLimit = MixerPaths::kBest;

// Longest sample the 64-bit position arithmetic is kept safe for.
constexpr uint32_t kMaximumSampleLength = uint32_t{1} << 30;

constexpr float kOneOver255 = 1.0f / 255.0f;  // gains are in 1/255 units
constexpr float kOneOver256 = 1.0f / 256.0f;  // ramp gains carry 8 more bits

// Positions and steps are worked on as SamplePosition's counts of 2^-32 units.
// The wide paths alone shift and centre positions by these.
[[maybe_unused]] constexpr int kFractionBits = SamplePosition::kFractionBits;
constexpr int64_t kOneSample = SamplePosition::kOneSample;
[[maybe_unused]] constexpr int64_t kHalfSample = kOneSample / 2;
constexpr double kFractionScale = SamplePosition::kFractionScale;

int32_t wholeSamples(int64_t position) { return SamplePosition::wholeOf(position); }

// One interpolated sample value at a 32.32 position inside the data, in 2^-32 units:
// s0 x 2^32 + fraction x (s1 - s0). Whole numbers all the way: the product stays below
// 2^49 and the sum below 2^48, so the double it becomes holds it exactly, and times 2^-32
// it is exactly s0 + weight x (s1 - s0) worked out in double (each step of which is
// exact too, for the same widths). Integer steps cost less than three conversions and
// a chain of floating-point operations.
inline int64_t interpolateScaled(const int16_t* data, int64_t position) {
  const int32_t index = wholeSamples(position);
  const int64_t fraction = SamplePosition::fractionOf(position);
  const int64_t s0 = data[index];
  const int64_t s1 = data[index + 1];
  return s0 * kOneSample + fraction * (s1 - s0);
}

inline double interpolate(const int16_t* data, int64_t position) {
  return static_cast<double>(interpolateScaled(data, position)) * kFractionScale;
}

inline void addFrame(float* out, double value, double leftGain, double rightGain) {
  out[0] = static_cast<float>(static_cast<double>(out[0]) + value * leftGain);
  out[1] = static_cast<float>(static_cast<double>(out[1]) + value * rightGain);
}

// Constant gains, in batches: first the interpolated values, two frames per iteration
// with a single-frame tail, then the sums. The values stay in 2^-32 units and the gains
// take the 2^-32 instead: scaling by a power of two is exact, so value x gain rounds to
// the same double either way. Every frame is the same expression as in a one-frame loop,
// so neither the pairing nor the batching changes a result; splitting the two lets the
// sums run without waiting on the position arithmetic.
constexpr int32_t kConstantBatch = 128;

#if defined(QUORREL_MIXER_WIDE)
// mixConstant four frames at a time in AVX2 lanes. Per frame it works out the very
// values of the one-frame form: the sample pair and the fraction as 32-bit integers,
// each converted to double exactly (the fraction through a sign flip and 2^31 added back),
// s0 x 2^32 + fraction x (s1 - s0) exact in double as in interpolateScaled, and then the
// same product, sum and float rounding per output value in its own lane. No fused
// multiply-add is enabled here, so every product is rounded before its sum.
// A position's fraction as a 32-bit lane holds it.
int32_t fractionOf(int64_t position) { return static_cast<int32_t>(SamplePosition::fractionOf(position)); }

__attribute__((target("avx2"))) void mixConstantWide(float* out, int32_t frames, const int16_t* data,
                                                     int64_t& position, int64_t step, double leftScaled,
                                                     double rightScaled) {
  const __m256d gains = _mm256_setr_pd(leftScaled, rightScaled, leftScaled, rightScaled);
  const __m256d oneSample = _mm256_set1_pd(static_cast<double>(kOneSample));
  const __m256d signOffset = _mm256_set1_pd(static_cast<double>(kHalfSample));
  const __m128i signBit = _mm_set1_epi32(INT32_MIN);
  const __m128i fractionStep = _mm_set1_epi32(fractionOf(4 * step));
  const int64_t twoSteps = 2 * step;
  const int64_t threeSteps = 3 * step;
  const int64_t fourSteps = 4 * step;
  alignas(16) int32_t pairs[kConstantBatch];  // s0 in the low 16 bits, s1 in the high 16
  while (frames > 0) {
    const int32_t batch = frames < kConstantBatch ? frames : kConstantBatch;
    // The fractions of frames k .. k+3, moved on by four steps at a time (modulo 2^32).
    __m128i fractions = _mm_setr_epi32(fractionOf(position), fractionOf(position + step),
                                       fractionOf(position + 2 * step), fractionOf(position + 3 * step));
    // The pairs, four frames per iteration (little-endian: s0 first).
    int64_t reading = position;
    int32_t k = 0;
    for (; k + 3 < batch; k += 4) {
      std::memcpy(&pairs[k], data + wholeSamples(reading), sizeof pairs[k]);
      std::memcpy(&pairs[k + 1], data + wholeSamples(reading + step), sizeof pairs[k]);
      std::memcpy(&pairs[k + 2], data + wholeSamples(reading + twoSteps), sizeof pairs[k]);
      std::memcpy(&pairs[k + 3], data + wholeSamples(reading + threeSteps), sizeof pairs[k]);
      reading += fourSteps;
    }
    for (; k < batch; ++k) {
      std::memcpy(&pairs[k], data + wholeSamples(reading), sizeof pairs[k]);
      reading += step;
    }
    k = 0;
    for (; k + 3 < batch; k += 4) {
      const __m128i pair = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs + k));
      const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pair, 16), 16);
      const __m128i difference = _mm_sub_epi32(_mm_srai_epi32(pair, 16), s0);
      const __m256d fraction =
          _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(fractions, signBit)), signOffset);
      fractions = _mm_add_epi32(fractions, fractionStep);
      const __m256d values = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(s0), oneSample),
                                           _mm256_mul_pd(fraction, _mm256_cvtepi32_pd(difference)));
      // Each value twice, beside the left and the right gain.
      const __m256d first = _mm256_permute4x64_pd(values, 0x50);
      const __m256d second = _mm256_permute4x64_pd(values, 0xFA);
      float* frameOut = out + 2 * k;
      const __m256d sumsFirst = _mm256_cvtps_pd(_mm_loadu_ps(frameOut));
      const __m256d sumsSecond = _mm256_cvtps_pd(_mm_loadu_ps(frameOut + 4));
      _mm_storeu_ps(frameOut, _mm256_cvtpd_ps(_mm256_add_pd(sumsFirst, _mm256_mul_pd(first, gains))));
      _mm_storeu_ps(frameOut + 4, _mm256_cvtpd_ps(_mm256_add_pd(sumsSecond, _mm256_mul_pd(second, gains))));
    }
    for (; k < batch; ++k) {
      const auto value = static_cast<double>(interpolateScaled(data, position + k * step));
      addFrame(out + 2 * k, value, leftScaled, rightScaled);
    }
    position = reading;
    out += 2 * batch;
    frames -= batch;
  }
}

// The AVX-512 paths mix eight frames at a time, every step in whole numbers until the
// value. The 32.32 positions lie side by side in 64-bit lanes. The eight frames' sample
// pairs come from one load of the 32 words from the lowest one they read, and one word
// shuffle that puts each frame's s0 and s1 in the low half of its lane; a step of more than
// 4 2/7 samples, which eight frames could carry past those 32 words, takes the AVX2 path
// instead. Words past the ones the mixer may read are masked out of the load. Two word
// products of the pairs give s0 + s1 and s1 - s0, and s0 x 2^32 + fraction x (s1 - s0) is
// worked out as (s0 + s1) x 2^31 + (fraction - 2^31) x (s1 - s0), a signed 32 x 32 bit
// product: the same whole number as interpolateScaled's, below 2^48, so its conversion to
// double is exact. From there each output value meets its gain in the same product, sum
// and float rounding as the one-frame form, in its own lane. A run's last group of fewer
// than eight frames is worked out whole and only its own frames are read and written.
constexpr int64_t kLongestWindowStep = 30 * kOneSample / 7;  // seven steps span at most 30 samples

// Whether eight frames at this step (either way) stay within one group load.
constexpr bool fitsGroupLoad(int64_t step) { return step <= kLongestWindowStep && step >= -kLongestWindowStep; }
// GCC 12's AVX-512 headers start some results from an undefined vector, which its
// uninitialised-value warning mistakes for a read.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define QUORREL_WIDEST __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,bmi2")))

// A group of eight frames: their positions, and the sample the lowest of them reads.
struct FrameGroup {
  __m512i positions;  // 32.32, one frame per lane
  int64_t reading;    // the group's first frame
};

// The eight interpolated values of a group, in 2^-32 units. `toLowest` goes from the
// group's first frame to the one reading the lowest sample (the last, moving backward).
QUORREL_WIDEST inline __m512d groupValues(const FrameGroup& group, const int16_t* data, int32_t readable,
                                          int64_t toLowest) {
  // A last group's unused frames moving backward may stand before the data: the window
  // starts at the data then, below every frame in use, and the unused ones read garbage.
  int32_t lowest = wholeSamples(group.reading + toLowest);
  if (lowest < 0) lowest = 0;
  // Near the end of the data only the readable words are loaded (1 to 31 of them there).
  const __m512i window =
      lowest + 32 <= readable
          ? _mm512_loadu_si512(data + lowest)
          : _mm512_maskz_loadu_epi16(_bzhi_u32(0xFFFFFFFFu, static_cast<uint32_t>(readable - lowest)),
                                     data + lowest);
  // Per frame the words w and w + 1 of the window into the lane's low half, w being its
  // whole sample less the lowest.
  const __m512i offsets =
      _mm512_sub_epi64(_mm512_srai_epi64(group.positions, kFractionBits), _mm512_set1_epi64(lowest));
  const __m512i wordIndices = _mm512_add_epi64(_mm512_add_epi64(offsets, _mm512_slli_epi64(offsets, 16)),
                                               _mm512_set1_epi64(0x10000));
  const __m512i pairs = _mm512_permutexvar_epi16(wordIndices, window);
  // Each lane's low half holds the two sums; the high half, of unused words, is never read.
  const __m512i sums = _mm512_madd_epi16(pairs, _mm512_set1_epi64(0x00010001));         // s0 + s1
  const __m512i differences = _mm512_madd_epi16(pairs, _mm512_set1_epi64(0x0001FFFF));  // s1 - s0
  // The low 32 bits of each lane, read as signed: fraction - 2^31.
  const __m512i centredFraction = _mm512_xor_si512(group.positions, _mm512_set1_epi64(kHalfSample));
  // (s0 + s1) x 2^31, sign-extended from the low half: up by the fraction's 32 bits (the
  // half's width), down by one.
  const __m512i scaled = _mm512_add_epi64(_mm512_srai_epi64(_mm512_slli_epi64(sums, kFractionBits), 1),
                                          _mm512_mul_epi32(centredFraction, differences));
  return _mm512_cvtepi64_pd(scaled);
}

// Adds the group's values times their gains (left, right, left, ... for frames 0-3, then
// 4-7) into out[0 .. 15], of which only the first `count` frames when fewer than eight.
QUORREL_WIDEST inline void addGroup(float* out, __m512d values, __m512d firstGains, __m512d secondGains,
                                    int32_t count) {
  const __m512i firstHalf = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
  const __m512i secondHalf = _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7);
  // Each value twice, beside the left and the right gain.
  const __m512d firstProducts = _mm512_mul_pd(_mm512_permutexvar_pd(firstHalf, values), firstGains);
  const __m512d secondProducts = _mm512_mul_pd(_mm512_permutexvar_pd(secondHalf, values), secondGains);
  if (count >= 8) {
    const __m512d sumsFirst = _mm512_cvtps_pd(_mm256_loadu_ps(out));
    const __m512d sumsSecond = _mm512_cvtps_pd(_mm256_loadu_ps(out + 8));
    _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_add_pd(sumsFirst, firstProducts)));
    _mm256_storeu_ps(out + 8, _mm512_cvtpd_ps(_mm512_add_pd(sumsSecond, secondProducts)));
    return;
  }
  const uint32_t used = (1u << (2 * count)) - 1;  // one bit per output value in use
  const auto firstMask = static_cast<__mmask8>(used);
  const auto secondMask = static_cast<__mmask8>(used >> 8);
  const __m512d sumsFirst = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(firstMask, out));
  const __m512d sumsSecond = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(secondMask, out + 8));
  _mm256_mask_storeu_ps(out, firstMask, _mm512_cvtpd_ps(_mm512_add_pd(sumsFirst, firstProducts)));
  _mm256_mask_storeu_ps(out + 8, secondMask, _mm512_cvtpd_ps(_mm512_add_pd(sumsSecond, secondProducts)));
}

QUORREL_WIDEST inline FrameGroup firstGroup(int64_t position, int64_t step) {
  return FrameGroup{_mm512_add_epi64(_mm512_set1_epi64(position),
                                     _mm512_mullo_epi64(_mm512_set1_epi64(step),
                                                        _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7))),
                    position};
}

QUORREL_WIDEST inline void nextGroup(FrameGroup& group, int64_t step) {
  group.positions = _mm512_add_epi64(group.positions, _mm512_set1_epi64(8 * step));
  group.reading += 8 * step;
}

QUORREL_WIDEST void mixConstantWidest(float* out, int32_t frames, const int16_t* data, int32_t readable,
                                      int64_t& position, int64_t step, double leftScaled, double rightScaled) {
  const __m512d gains = _mm512_setr_pd(leftScaled, rightScaled, leftScaled, rightScaled, leftScaled,
                                       rightScaled, leftScaled, rightScaled);
  const int64_t toLowest = step >= 0 ? 0 : 7 * step;
  FrameGroup group = firstGroup(position, step);
  for (int64_t k = 0; k < frames; k += 8) {
    addGroup(out + 2 * k, groupValues(group, data, readable, toLowest), gains, gains,
             static_cast<int32_t>(frames - k < 8 ? frames - k : 8));
    nextGroup(group, step);
  }
  position += frames * step;
}

// Whether a ramp's gains may be worked out frame by frame as gain + k x step instead of
// one addition after another: they may when every partial sum is exact, and then the two
// are the same numbers. Both the starting gain and the step are multiples of 2^-44 (a
// float of at least 2^-20 is one; ramp gains and steps are at least 1/(256 x 255) and
// 1/(255 x the ramp's length)), and no sum of them over the run reaches 2^9, so every sum
// is a multiple of 2^-44 below 2^9: 53 bits, which a double holds exactly.
bool rampSumsAreExact(double gain, double step, int32_t frames) {
  constexpr double kGrid = 17592186044416.0;  // 2^44
  const double gainUnits = gain * kGrid;
  const double stepUnits = step * kGrid;
  return gainUnits == std::trunc(gainUnits) && stepUnits == std::trunc(stepUnits) &&
         std::fabs(gain) + std::fabs(step) * frames < 512.0;
}

// mixRamp with mixConstantWidest's values: each frame's gains are the starting gains plus
// its frame number times the steps, exact (see rampSumsAreExact), and so the very gains the
// one-frame form reaches by adding the step frame after frame.
QUORREL_WIDEST void mixRampWidest(float* out, int32_t frames, const int16_t* data, int32_t readable,
                                  int64_t& position, int64_t step, double& leftGain, double& rightGain,
                                  double leftStep, double rightStep) {
  // In 2^-32 units, to meet the values in 2^-32 units: a power of two, so still exact.
  const __m512d startGains = _mm512_mul_pd(
      _mm512_setr_pd(leftGain, rightGain, leftGain, rightGain, leftGain, rightGain, leftGain, rightGain),
      _mm512_set1_pd(kFractionScale));
  const __m512d gainSteps = _mm512_mul_pd(
      _mm512_setr_pd(leftStep, rightStep, leftStep, rightStep, leftStep, rightStep, leftStep, rightStep),
      _mm512_set1_pd(kFractionScale));
  __m512d firstFrames = _mm512_setr_pd(0, 0, 1, 1, 2, 2, 3, 3);  // frame numbers beside their gains
  __m512d secondFrames = _mm512_setr_pd(4, 4, 5, 5, 6, 6, 7, 7);
  const __m512d eightFrames = _mm512_set1_pd(8.0);
  const int64_t toLowest = step >= 0 ? 0 : 7 * step;
  FrameGroup group = firstGroup(position, step);
  for (int64_t k = 0; k < frames; k += 8) {
    const __m512d firstGains = _mm512_add_pd(startGains, _mm512_mul_pd(firstFrames, gainSteps));
    const __m512d secondGains = _mm512_add_pd(startGains, _mm512_mul_pd(secondFrames, gainSteps));
    addGroup(out + 2 * k, groupValues(group, data, readable, toLowest), firstGains, secondGains,
             static_cast<int32_t>(frames - k < 8 ? frames - k : 8));
    firstFrames = _mm512_add_pd(firstFrames, eightFrames);
    secondFrames = _mm512_add_pd(secondFrames, eightFrames);
    nextGroup(group, step);
  }
  position += frames * step;
  leftGain += frames * leftStep;
  rightGain += frames * rightStep;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef QUORREL_WIDEST

bool processorHasAvx512() {
  // Asked once, never changes. DQ brings the 64-bit integer conversions and products, BW
  // the word loads and shuffles, VL the masked 256-bit loads and stores, BMI2 the masks.
  static const bool hasAvx512 = __builtin_cpu_supports("avx512f") != 0 &&
                                __builtin_cpu_supports("avx512dq") != 0 &&
                                __builtin_cpu_supports("avx512bw") != 0 &&
                                __builtin_cpu_supports("avx512vl") != 0 &&
                                __builtin_cpu_supports("bmi2") != 0;
  return hasAvx512 && pathLimit == MixerPaths::kBest;
}

bool processorHasAvx2() {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2") != 0;  // asked once, never changes
  return hasAvx2 && pathLimit != MixerPaths::kPlain;
}
#endif

// `readable`: the words of data the frames may read, the sample's own and the one after it
// (only the AVX-512 path needs it).
void mixConstant(float* out, int32_t frames, const int16_t* data, [[maybe_unused]] int32_t readable,
                 int64_t& position, int64_t step, double leftGain, double rightGain) {
#if defined(QUORREL_MIXER_WIDE)
  if (processorHasAvx512() && fitsGroupLoad(step)) {
    mixConstantWidest(out, frames, data, readable, position, step, leftGain * kFractionScale,
                      rightGain * kFractionScale);
    return;
  }
  if (processorHasAvx2()) {
    mixConstantWide(out, frames, data, position, step, leftGain * kFractionScale, rightGain * kFractionScale);
    return;
  }
#endif
  const double leftScaled = leftGain * kFractionScale;
  const double rightScaled = rightGain * kFractionScale;
  double values[kConstantBatch];
  while (frames > 0) {
    const int32_t batch = frames < kConstantBatch ? frames : kConstantBatch;
    int32_t k = 0;
    for (; k + 1 < batch; k += 2) {
      values[k] = static_cast<double>(interpolateScaled(data, position));
      values[k + 1] = static_cast<double>(interpolateScaled(data, position + step));
      position += 2 * step;
    }
    if (k < batch) {
      values[k] = static_cast<double>(interpolateScaled(data, position));
      position += step;
    }
    for (k = 0; k < batch; ++k) addFrame(out + 2 * k, values[k], leftScaled, rightScaled);
    out += 2 * batch;
    frames -= batch;
  }
}

#if defined(QUORREL_MIXER_WIDE)
// mixRamp two frames at a time in AVX2 lanes: the left and right gains grow side by side,
// one addition per frame as in the one-frame form, and each frame's value meets the gains
// it would meet there in the same product and sum per lane.
__attribute__((target("avx2"))) void mixRampWide(float* out, int32_t frames, const int16_t* data,
                                                 int64_t& position, int64_t step, double& leftGain,
                                                 double& rightGain, double leftStep, double rightStep) {
  __m128d gains = _mm_setr_pd(leftGain, rightGain);
  const __m128d gainSteps = _mm_setr_pd(leftStep, rightStep);
  int32_t k = 0;
  for (; k + 1 < frames; k += 2) {
    const double first = interpolate(data, position);
    const double second = interpolate(data, position + step);
    position += 2 * step;
    const __m128d firstGains = gains;
    gains = _mm_add_pd(gains, gainSteps);
    const __m128d secondGains = gains;
    gains = _mm_add_pd(gains, gainSteps);
    const __m256d frameGains = _mm256_insertf128_pd(_mm256_castpd128_pd256(firstGains), secondGains, 1);
    const __m256d values = _mm256_setr_pd(first, first, second, second);
    float* frameOut = out + 2 * k;
    const __m256d sums = _mm256_cvtps_pd(_mm_loadu_ps(frameOut));
    _mm_storeu_ps(frameOut, _mm256_cvtpd_ps(_mm256_add_pd(sums, _mm256_mul_pd(values, frameGains))));
  }
  leftGain = _mm_cvtsd_f64(gains);
  rightGain = _mm_cvtsd_f64(_mm_unpackhi_pd(gains, gains));
  if (k < frames) {
    addFrame(out + 2 * k, interpolate(data, position), leftGain, rightGain);
    leftGain += leftStep;
    rightGain += rightStep;
    position += step;
  }
}
#endif

// Ramping gains: one frame per iteration; the gains grow after every frame.
void mixRamp(float* out, int32_t frames, const int16_t* data, [[maybe_unused]] int32_t readable,
             int64_t& position, int64_t step, double& leftGain, double& rightGain, double leftStep,
             double rightStep) {
#if defined(QUORREL_MIXER_WIDE)
  if (processorHasAvx512() && fitsGroupLoad(step) &&
      rampSumsAreExact(leftGain, leftStep, frames) && rampSumsAreExact(rightGain, rightStep, frames)) {
    mixRampWidest(out, frames, data, readable, position, step, leftGain, rightGain, leftStep, rightStep);
    return;
  }
  if (processorHasAvx2()) {
    mixRampWide(out, frames, data, position, step, leftGain, rightGain, leftStep, rightStep);
    return;
  }
#endif
  for (int32_t frame = frames; frame > 0; --frame) {
    addFrame(out, interpolate(data, position), leftGain, rightGain);
    leftGain += leftStep;
    rightGain += rightStep;
    position += step;
    out += 2;
  }
}

// The one frame that can stand just before the data: a ping-pong reflection at a loop
// starting at sample 0 leaves the position 2^-32 below it. The missing sample is silence.
double interpolateBeforeData(const int16_t* data, int64_t position) {
  const int32_t index = wholeSamples(position);
  const double s0 = index >= 0 ? data[index] : 0.0;
  const double s1 = index + 1 >= 0 ? data[index + 1] : 0.0;
  const double weight = static_cast<double>(SamplePosition::fractionOf(position)) * kFractionScale;
  return s0 + weight * (s1 - s0);
}

// A filtered voice's frames: each value goes through the voice's filter before it meets its
// gains, which grow by their steps (0 for constant gains) as mixRamp's one-frame form has
// them. The filter's state stays in registers (the output could alias it otherwise), and the
// sums of one frame run while the filter waits on the last output. Only these voices come
// here, so the others pay nothing for it.
[[gnu::noinline]] void mixFiltered(VoiceFilter& filter, float* out, int32_t frames, const int16_t* data,
                 int64_t& position, int64_t step, double& leftGain, double& rightGain,
                 double leftStep, double rightStep) {
  VoiceFilter state = filter;
  for (; frames > 0; --frames) {
    const double value =
        position < 0 ? interpolateBeforeData(data, position) : interpolate(data, position);
    addFrame(out, static_cast<double>(filterValue(state, static_cast<float>(value))), leftGain,
             rightGain);
    leftGain += leftStep;
    rightGain += rightStep;
    position += step;
    out += 2;
  }
  filter.y1 = state.y1;
  filter.y2 = state.y2;
}

float rampStepFor(int32_t difference, float rampLengthReciprocal) {
  if (difference == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(difference) * static_cast<double>(kOneOver255) *
                            static_cast<double>(rampLengthReciprocal));
}

// Plans or continues the voice's ramp; returns its frames still to go (0: no ramp).
int32_t planRamp(Voice& voice, const RampLength& ramp) {
  if (voice.rampFramesLeft > 0 && voice.leftVolume == voice.seenLeftVolume &&
      voice.rightVolume == voice.seenRightVolume) {
    return voice.rampFramesLeft;
  }
  voice.seenLeftVolume = voice.leftVolume;
  voice.seenRightVolume = voice.rightVolume;
  // Current gains in whole 1/255 units, rounded toward minus infinity.
  const int32_t leftDifference = voice.leftVolume - (voice.rampLeft >> 8);
  const int32_t rightDifference = voice.rightVolume - (voice.rampRight >> 8);
  voice.rampLeftStep = rampStepFor(leftDifference, ramp.rampLengthReciprocal);
  voice.rampRightStep = rampStepFor(rightDifference, ramp.rampLengthReciprocal);
  voice.rampFramesLeft = (leftDifference != 0 || rightDifference != 0) ? ramp.rampLength : 0;
  return voice.rampFramesLeft;
}

// A sample the position arithmetic cannot follow safely is not played at all.
bool isPlayable(const Sample& sample) {
  const uint64_t loopEnd = uint64_t{sample.loopStart} + sample.loopLength;
  if (sample.length > kMaximumSampleLength || loopEnd > sample.length) return false;
  if (sample.data == nullptr && loopEnd > 0) return false;
  const bool loops = sample.loopMode == LoopMode::kForward || sample.loopMode == LoopMode::kPingPong;
  return !loops || sample.loopLength > 0;
}

void endVoice(Voice& voice) {
  voice.sample = nullptr;
  voice.position = SamplePosition{};
}

// Frames until the position reaches the boundary it is moving towards, or -1 when it
// never will (a step of 0) or not within `frames`: a boundary `frames` steps cannot reach
// is left to a later run, which spares most runs the 64-bit division. Measured exactly
// at every distance, so that even a run far longer than a block cannot carry a voice
// past its data.
int64_t framesToBoundary(int64_t distance, int64_t step, int32_t frames) {
  if (distance <= 0) return 0;  // on it, or already past it: handle the boundary at once
  if (step <= 0) return -1;
  // frames x step is exact while step stays below 2^63 / frames.
  if (step <= INT64_MAX / 0x10000 && frames < 0x10000) {
    if (distance > step * frames) return -1;
    // At most `frames` steps away: a quotient in double is off by at most one there, and
    // the exact products below set it right, for less than a 64-bit division costs.
    auto steps = static_cast<int64_t>(static_cast<double>(distance) / static_cast<double>(step));
    while (steps * step < distance) ++steps;
    while (steps > 1 && (steps - 1) * step >= distance) --steps;
    return steps;
  }
  return (distance + step - 1) / step;
}

// Takes a position that has reached the end of a forward loop back into the loop by the
// remainder of its distance from the loop start: where taking off one loop length after
// another would end, at once, however many lengths a step longer than the loop passed.
int64_t wrapForward(int64_t position, int64_t loopStart, int64_t loopLength) {
  const int64_t past = position - loopStart;
  // Most wraps pass the end by less than one more length: one subtraction is that remainder.
  if (past >= loopLength && past - loopLength < loopLength) return position - loopLength;
  int64_t offset = past % loopLength;
  // Below the start only if the voice came in moving backward; it goes on forward.
  if (offset < 0) offset += loopLength;
  return loopStart + offset;
}

// Mirrors the position back into a ping-pong loop. The mirror at the end takes p to
// 2 loopEnd - p - 1 (2^-32 below the exact mirror image) and the one at the start to
// 2 loopStart - p - 1, so two mirrors in a row move the position by twice the loop length
// and keep its direction. Bouncing one mirror after the other until the position lies in
// the loop therefore ends where the distance past the loop start, taken modulo twice the
// loop length, says: forward in the first length, backward (mirrored) in the second. A
// loop shorter than the step takes that in one modulo instead of one bounce per length.
void reflect(int64_t& position, PlayDirection& direction, int64_t loopStart, int64_t loopEnd) {
  const int64_t loopLength = loopEnd - loopStart;
  // 2^-32 units past the loop start, moving forward.
  int64_t offset = position - loopStart;
  if (direction == PlayDirection::kBackward) {
    offset = -offset - 1;  // mirrored about the start
    direction = PlayDirection::kForward;
    if (offset < loopLength) {
      position = loopStart + offset;
      return;
    }
  }
  const int64_t mirrored = loopLength - (offset - loopLength) - 1;  // about the end
  direction = PlayDirection::kBackward;
  if (mirrored >= 0) {
    position = loopStart + mirrored;
    return;
  }
  // Beyond one more length: the bounces repeat every two lengths. Unsigned, because two
  // lengths of the longest sample fill all 63 bits; the offset is positive here.
  const uint64_t period = 2 * static_cast<uint64_t>(loopLength);
  const auto phase = static_cast<int64_t>(static_cast<uint64_t>(offset) % period);
  if (phase < loopLength) {
    position = loopStart + phase;
    direction = PlayDirection::kForward;
  } else {
    position = loopStart + (loopLength - (phase - loopLength) - 1);
  }
}

void mixVoice(Voice& voice, const RampLength& rampLength, float* out, int32_t frames) {
  const Sample& sample = *voice.sample;
  if (!isPlayable(sample) || voice.step.units < 0) {
    endVoice(voice);
    return;
  }
  const int16_t* data = sample.data;
  const int64_t loopStart = static_cast<int64_t>(sample.loopStart) * kOneSample;
  const int64_t loopLength = static_cast<int64_t>(sample.loopLength) * kOneSample;
  const int64_t loopEnd = loopStart + loopLength;
  const int64_t step = voice.step.units;
  int64_t position = voice.position.units;
  // Voice control only ever leaves the position inside the sample, or just before it
  // after a reflection at sample 0; anything else is not followed.
  if (position > loopEnd || position < -kOneSample) {
    endVoice(voice);
    return;
  }

  // A silent voice with no ramp to run adds nothing.
  const bool silent = voice.leftVolume == 0 && voice.rightVolume == 0;
  if (silent && planRamp(voice, rampLength) == 0) {
    // Handed over to its partner, it would only ever add zeros from here on: it ends.
    if (voice.handedOver) {
      endVoice(voice);
      return;
    }
    // Otherwise it moves on in one go: the wrap at the end lands where wrapping at each
    // pass of the loop end would. Ping-pong loops, and voices sent backward, take the chunks.
    int64_t distance = 0;
    if (voice.direction != PlayDirection::kBackward && sample.loopMode != LoopMode::kPingPong &&
        !__builtin_mul_overflow(static_cast<int64_t>(frames), step, &distance) &&
        distance <= INT64_MAX - position) {
      position += distance;
      if (position >= loopEnd) {
        if (sample.loopMode != LoopMode::kForward) {
          endVoice(voice);  // no loop (or the empty sample): the sound is over
          return;
        }
        position = wrapForward(position, loopStart, loopLength);
      }
      voice.position = SamplePosition{position};
      return;
    }
  }

  int32_t done = 0;
  while (done < frames) {
    // Distance to the boundary the voice is moving towards.
    int32_t chunk = frames - done;
    bool boundaryReached = false;
    const bool backward = voice.direction == PlayDirection::kBackward;
    const int64_t toBoundary =
        framesToBoundary(backward ? position - loopStart : loopEnd - position, step, chunk);
    if (toBoundary >= 0 && toBoundary <= chunk) {
      chunk = static_cast<int32_t>(toBoundary);
      boundaryReached = true;
    }

    // A ramp that ends before the boundary ends the chunk instead; the boundary is
    // measured afresh by the next chunk.
    const int32_t ramp = planRamp(voice, rampLength);
    if (ramp > 0 && ramp < chunk) {
      chunk = ramp;
      boundaryReached = false;
    }

    float* chunkOut = out + 2 * done;
    const int64_t signedStep = backward ? -step : step;
    if (ramp > 0) {
      double leftGain = static_cast<float>(voice.rampLeft * kOneOver256 * kOneOver255);
      double rightGain = static_cast<float>(voice.rampRight * kOneOver256 * kOneOver255);
      const double leftStep = voice.rampLeftStep;
      const double rightStep = voice.rampRightStep;
      int32_t count = chunk;
      if (voice.filter.on) {
        mixFiltered(voice.filter, chunkOut, count, data, position, signedStep, leftGain, rightGain,
                    leftStep, rightStep);
        count = 0;
      }
      while (count > 0 && position < 0) {
        addFrame(chunkOut, interpolateBeforeData(data, position), leftGain, rightGain);
        leftGain += leftStep;
        rightGain += rightStep;
        position += signedStep;
        chunkOut += 2;
        --count;
      }
      mixRamp(chunkOut, count, data, static_cast<int32_t>(sample.length) + 1, position, signedStep, leftGain,
              rightGain, leftStep, rightStep);
      voice.rampLeft = static_cast<int32_t>(std::nearbyint(leftGain * 255.0 * 256.0));
      voice.rampRight = static_cast<int32_t>(std::nearbyint(rightGain * 255.0 * 256.0));
      voice.rampFramesLeft -= chunk;
      if (voice.rampFramesLeft <= 0) {
        // Completed: snap to the exact targets.
        voice.rampFramesLeft = 0;
        voice.rampLeftStep = 0.0f;
        voice.rampRightStep = 0.0f;
        voice.rampLeft = voice.leftVolume * 256;
        voice.rampRight = voice.rightVolume * 256;
      }
    } else if (voice.leftVolume == 0 && voice.rightVolume == 0) {
      // A silent voice (one left behind at a hand-over) would only add zeros, which leave
      // every sum as it is: it just moves on.
      position += static_cast<int64_t>(chunk) * signedStep;
    } else {
      const double leftGain = static_cast<float>(voice.leftVolume * kOneOver255);
      const double rightGain = static_cast<float>(voice.rightVolume * kOneOver255);
      int32_t count = chunk;
      if (voice.filter.on) {
        double left = leftGain, right = rightGain;
        mixFiltered(voice.filter, chunkOut, count, data, position, signedStep, left, right, 0.0, 0.0);
        count = 0;
      }
      while (count > 0 && position < 0) {
        addFrame(chunkOut, interpolateBeforeData(data, position), leftGain, rightGain);
        position += signedStep;
        chunkOut += 2;
        --count;
      }
      mixConstant(chunkOut, count, data, static_cast<int32_t>(sample.length) + 1, position, signedStep,
                  leftGain, rightGain);
    }
    done += chunk;

    if (!boundaryReached) continue;
    if (sample.loopMode == LoopMode::kForward) {
      position = wrapForward(position, loopStart, loopLength);
      voice.direction = PlayDirection::kForward;  // only a ping-pong loop turns a voice round
    } else if (sample.loopMode == LoopMode::kPingPong) {
      reflect(position, voice.direction, loopStart, loopEnd);
    } else {
      endVoice(voice);  // no loop (or the empty sample): the sound is over
      return;
    }
  }
  voice.position = SamplePosition{position};
}

}  // namespace

void limitMixerPaths(MixerPaths widest) { pathLimit = widest; }

RampLength rampLengthFor(int32_t framesPerSecond) {
  const int64_t frames = static_cast<int64_t>(framesPerSecond) * 128 / kStandardRate;
  // Rates below 345 Hz would give no ramp at all and an infinite reciprocal.
  const int32_t rampLength = frames < 1 ? 1 : static_cast<int32_t>(frames);
  return RampLength{rampLength, 1.0f / static_cast<float>(rampLength)};
}

void mixVoices(Voice* voices, const RampLength& ramp, float* out, int32_t frames) {
  if (voices == nullptr || out == nullptr || frames < 1) return;
  for (int slot = 0; slot < kMixedVoiceCount; ++slot) {
    Voice& voice = voices[slot];
    if (voice.sample != nullptr) mixVoice(voice, ramp, out, frames);
  }
}

}  // namespace mixer
