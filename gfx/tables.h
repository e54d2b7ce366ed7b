// Tables of the picture engine that follow a rule: the sine and colour cycles built
// in, the starfield's row offsets and depth shades computed once before the first
// frame, and the two random sources (the fixed table and the C runtime's rand()).
#pragma once

#include <array>
#include <cstdint>

constexpr int kSineTableSize = 400;  // entries per full turn
constexpr int kSineAmplitude = 1000;
constexpr int kGradientTableSize = 250;
constexpr int kRowOffsetRows = 650;
constexpr int kRowOffsetColumns = 490;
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

// Entry [r][k] = r * k. The starfield reads row 640: the pixel offset of frame row k.
extern int32_t RowOffsetTable[kRowOffsetRows][kRowOffsetColumns];
// Star colour by depth z (1..200; entry 0 is unused and stays 0): a pixel 0xAARRGGBB
// with R = G = bright, B = blue, A = 0.
extern uint32_t DepthShadeTable[kDeepestStar + 1];

void buildRowOffsetTable();
void buildDepthShadeTable();

// Index of the last RandomTable entry read, 0..499; seeded from the start-up tick count.
extern int32_t randomCursor;

// Next RandomTable value scaled to 0..n-1 (n >= 1). The cursor moves before the read,
// so the first value used is the entry after the seed.
int32_t tableRandom(int32_t n);

// rand() of the Windows C runtime reduced mod n (n >= 1): one process-wide generator,
// never seeded by the program, so the stars it places are the same in every run.
int32_t randomMod(int32_t n);
// Puts the rand() generator back to its unseeded start, so a run can be repeated.
void resetRandomMod();
