// Tables of the picture engine that follow a rule: the sine and colour cycles built
// in, and the starfield's depth shades computed once before the first frame. Written once and only read afterwards, so any number of pictures share them.
#pragma once

#include <array>
#include <cstdint>

namespace gfx {

constexpr int kSineTableSize = 400;  // entries per full turn
constexpr int kSineAmplitude = 1000;
constexpr int kGradientTableSize = 250;
constexpr int kDeepestStar = 200;  // star depths run 1..200, small is near

// Sine of a full turn, amplitude 1000, truncated toward zero. Entry (i + 100) mod 400
// is the cosine of entry i.
extern const std::array<int32_t, kSineTableSize> SineTable;

// Sine of any phase: the index is reduced to 0..399 first (negative phases included).
inline int32_t sineAt(int32_t phase) {
  int32_t i = phase % kSineTableSize;
  return SineTable[i < 0 ? i + kSineTableSize : i];
}

// One colour of the mode-1 trail cycle, stored R, G, B.
struct GradientColour {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};
// Red -> green -> yellow -> blue -> magenta -> red in five runs of 50.
extern const std::array<GradientColour, kGradientTableSize> GradientTable;

// Star colour by depth z (1..200; entry 0 is unused and stays 0): a pixel 0xAARRGGBB
// with R = G = bright, B = blue, A = 0.
extern uint32_t DepthShadeTable[kDeepestStar + 1];

// Fills DepthShadeTable the first time it is called in the process;
// later calls, from any thread, find them built and return at once.
void buildStarfieldTables();

}  // namespace gfx
