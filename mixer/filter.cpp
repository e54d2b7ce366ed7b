#include "mixer/filter.h"

namespace mixer {

namespace {

// The cutoff's steps: cutoff x factor / 64, 0..1016, each a 192th of an octave over
// 110 x 2^0.25 Hz.
constexpr int32_t kCutoffSteps = kMaxCutoff * kFullCutoffFactor / 64 + 1;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLog2Of10 = 3.321928094887362;

// 2^x by halving x into [0, 1), a series there and whole doublings: plain arithmetic,
// correctly rounded the same on every processor the program is built for.
double powerOfTwo(double x) {
  double whole = 1.0;
  while (x >= 1.0) {
    whole *= 2.0;
    x -= 1.0;
  }
  while (x < 0.0) {
    whole *= 0.5;
    x += 1.0;
  }
  // e^(x ln 2) by its series, to well past a double's precision for x below 1.
  constexpr double kLn2 = 0.6931471805599453;
  const double t = x * kLn2;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n < 24; ++n) {
    term = term * t / n;
    sum += term;
  }
  return whole * sum;
}

struct Tables {
  double frequency[kCutoffSteps];     // Hz of each cutoff step
  double damping[kMaxResonance + 1];  // 10^(-resonance x 24 / 128 / 20)
};

const Tables& tables() {
  static const Tables filled = [] {
    Tables t = {};
    for (int32_t q = 0; q < kCutoffSteps; ++q)
      t.frequency[q] = 110.0 * powerOfTwo(0.25 + q / 192.0);
    for (int32_t r = 0; r <= kMaxResonance; ++r) {
      t.damping[r] = powerOfTwo(-(24.0 / 128.0) * r / 20.0 * kLog2Of10);
    }
    return t;
  }();
  return filled;
}

int32_t held(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

}  // namespace

void setFilter(VoiceFilter& filter, int32_t cutoff, int32_t factor, int32_t resonance,
               int32_t rate) {
  const Tables& t = tables();
  const int32_t step = held(cutoff, 0, kMaxCutoff) * held(factor, 0, kFullCutoffFactor) / 64;
  const double outputRate = rate > 0 ? rate : 1;
  double frequency = t.frequency[step];
  if (frequency > outputRate / 2) frequency = outputRate / 2;
  const double damping = t.damping[held(resonance, 0, kMaxResonance)];
  const double r = outputRate / (kTwoPi * frequency);
  const double d = damping * r + damping - 1.0;
  const double e = r * r;
  const double sum = 1.0 + d + e;
  filter.a0 = static_cast<float>(1.0 / sum);
  filter.b0 = static_cast<float>((d + e + e) / sum);
  filter.b1 = static_cast<float>(-e / sum);
  filter.on = true;
}

}  // namespace mixer
