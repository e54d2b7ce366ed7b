// The resonant filter an Impulse Tracker voice may play through: a two-pole low-pass per
// voice, y = a0 x + b1 y2 + b0 y1 in float, worked out in that order so that every build
// (x86 with SSE, ARM, wasm) gives the same bytes. Its coefficients come from a cutoff and a
// resonance through tables filled once, by our own power of two, so no library's pow can
// move them either.
#pragma once

#include <cstdint>

namespace mixer {

// A voice's filter: off (the mixer takes its plain paths), or its coefficients and the last
// two output values.
struct VoiceFilter {
  bool on;
  float a0, b0, b1;
  float y1, y2;
};

// The highest cutoff and resonance IT sets (Zxx, an instrument's initial values), and the
// filter envelope's factor that leaves the cutoff as set.
constexpr int32_t kMaxCutoff = 127;
constexpr int32_t kMaxResonance = 127;
constexpr int32_t kFullCutoffFactor = 512;

// Fills `filter`'s coefficients for `cutoff` 0..127 scaled by `factor` 0..512 (a filter
// envelope's reach; kFullCutoffFactor without one) and `resonance` 0..127 at `rate` frames
// per second; values outside are held to those ranges. The output values are left as they
// are.
void setFilter(VoiceFilter& filter, int32_t cutoff, int32_t factor, int32_t resonance,
               int32_t rate);

// One value through the filter. The last output comes in last, so that from one value to the
// next the filter waits on one product and one sum only.
inline float filterValue(VoiceFilter& filter, float x) {
  float y = filter.a0 * x;
  y += filter.b1 * filter.y2;
  y += filter.b0 * filter.y1;
  filter.y2 = filter.y1;
  filter.y1 = y;
  return y;
}

}  // namespace mixer
