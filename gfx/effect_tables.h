// What the palette effects (raster bars, plasma, vector balls) and the rotozoom share: a
// sine read between the SineTable's entries, so that motion stays smooth at any pace; the
// scene's pace as a whole-number step; a 256-colour ramp through a scene's gradient stops;
// and an exact integer square root. All integer, so every machine draws the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/tables.h"

namespace gfx {

// Phases of the effects count 1/256 of a SineTable step: a full turn is 400 * 256.
constexpr int32_t kPhaseOne = 256;
constexpr int32_t kPhaseTurn = kSineTableSize * kPhaseOne;

// Sine of a fine phase, amplitude 1000, read linearly between the two table entries around it.
inline int32_t smoothSine(int32_t phase) {
  int32_t p = phase % kPhaseTurn;
  if (p < 0) p += kPhaseTurn;
  const int32_t i = p / kPhaseOne;
  const int32_t f = p % kPhaseOne;
  const int32_t s0 = SineTable[i];
  const int32_t s1 = SineTable[(i + 1) % kSineTableSize];
  return s0 + (s1 - s0) * f / kPhaseOne;
}
inline int32_t smoothCosine(int32_t phase) { return smoothSine(phase + kPhaseTurn / 4); }

// Keeps an accumulated phase within one turn.
inline int32_t wrapPhase(int32_t phase) {
  int32_t p = phase % kPhaseTurn;
  return p < 0 ? p + kPhaseTurn : p;
}

// A scene's pace (0.1..10) as fine phase per frame: 256 at pace 1, one SineTable step. Taken
// once when the scene starts; every frame after that only adds whole numbers.
int32_t phaseStepOf(float speed);

// 256 pixels (B, G, R, A = 0 in memory, as the frame holds them) running through gradient
// stops given as 0xRRGGBB. A cyclic ramp runs from the last stop back to the first, so an
// index that wraps around stays smooth; an open one ends on the last stop.
using ColourRamp = std::array<uint32_t, 256>;
ColourRamp makeColourRamp(std::span<const uint32_t> stops, bool cyclic);

// 256 colours made ready for lookUpColours: the pixels themselves, and their bytes as four
// planes (B, G, R, A) of 256 entries, which the fast ways read.
struct ColourTable {
  alignas(64) std::array<std::array<uint8_t, 256>, 4> planes{};
  std::array<uint32_t, 256> colours{};
};
void prepareColourTable(ColourTable& table, const uint32_t* colours);

// The colours of count entries, one pixel of 4 bytes each: entry i is first[i] + second[i] +
// lift, wrapping around the table (the plasma's waves summed). The ways this machine can run
// it (portable, AVX-512 byte permutes, chosen when the program runs), slowest first;
// lookUpColourSums uses the last. All give the same bytes.
struct ColourLookup {
  const char* name;
  void (*lookUpSums)(const ColourTable& table, const uint8_t* first, const uint8_t* second, uint8_t lift,
                     uint8_t* pixels, int32_t count);
};
std::vector<ColourLookup> colourLookups();
void lookUpColourSums(const ColourTable& table, const uint8_t* first, const uint8_t* second, uint8_t lift,
                      uint8_t* pixels, int32_t count);

// The largest r with r * r <= n.
uint32_t integerSquareRoot(uint32_t n);

// FNV-1a over a table's bytes, for the tests that pin what a table holds.
uint64_t tableHash(const void* data, size_t bytes);

}  // namespace gfx
