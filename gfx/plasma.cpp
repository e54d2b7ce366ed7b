#include "gfx/plasma.h"

#include <algorithm>
#include <cstring>

#include "gfx/surface.h"

namespace gfx {

namespace {

// Deep blue through violet, rose and amber to a pale gold, and back.
constexpr uint32_t kOwnStops[] = {0x05062a, 0x2a1070, 0x8a1a8a, 0xe83a5a, 0xffa030, 0xfff0a0, 0x30c0c0, 0x0a3a7a};

// Each wave's length in columns (or rows) per unit of scale, and its share of the ramp.
constexpr int32_t kAcrossLength = 50;
constexpr int32_t kDownLength = 45;
constexpr int32_t kDiagonalLength = 70;
constexpr int32_t kBendLength = 60;
constexpr int32_t kWaveHeight = 60;  // entries above and below a wave's middle

// The fine phase from one column to the next of a wave this many columns long.
int32_t phasePerColumn(int32_t length) { return kPhaseTurn / std::max(1, length); }

// A sine's ramp entry: kWaveHeight either side of the middle.
uint8_t waveEntry(int32_t sine) { return static_cast<uint8_t>(kWaveHeight + sine * kWaveHeight / 1000); }

// smoothSine of start, start + step, ... for count phases, handed to take(n, sine): the phase
// steps on within one turn instead of each being reduced anew, for the same values (a step
// is at most a turn).
template <typename Take>
void sineRun(int32_t start, int32_t step, int32_t count, Take take) {
  int32_t p = wrapPhase(start);
  for (int32_t n = 0; n < count; ++n) {
    const int32_t i = p / kPhaseOne;
    const int32_t f = p % kPhaseOne;
    const int32_t s0 = SineTable[i];
    const int32_t s1 = SineTable[i + 1 == kSineTableSize ? 0 : i + 1];
    take(n, s0 + (s1 - s0) * f / kPhaseOne);
    p += step;
    if (p >= kPhaseTurn) p -= kPhaseTurn;
  }
}

}  // namespace

void startPlasma(Plasma& plasma, std::span<const uint32_t> stops, int32_t scale, int32_t phaseStep) {
  plasma.scale = std::clamp(scale, 1, 16);
  plasma.colours = stops.empty() ? makeColourRamp(kOwnStops, true) : makeColourRamp(stops, true);
  plasma.phaseStep = phaseStep;
  plasma.phases = {0, kPhaseTurn / 3, kPhaseTurn / 5, kPhaseTurn / 7};
  plasma.cycle = 0;
}

void drawPlasma(const Plasma& plasma, Surface& frame) {
  if (frame.pixels == nullptr || frame.width != kFrameWidth || frame.height != kFrameHeight) return;
  // The waves of this frame as tables of ramp entries: one row of the across wave with room
  // for its bend, one column of the down wave, one diagonal of the third.
  std::array<uint8_t, kFrameWidth + 2 * kPlasmaBend> across;
  std::array<uint8_t, kFrameHeight> down;
  std::array<uint8_t, kFrameWidth + kFrameHeight> diagonal;
  std::array<int32_t, kFrameHeight> bend;
  const int32_t s = plasma.scale;
  const int32_t acrossStep = phasePerColumn(kAcrossLength * s);
  sineRun(plasma.phases[0] - kPlasmaBend * acrossStep, acrossStep, static_cast<int32_t>(across.size()),
          [&](int32_t x, int32_t sine) { across[static_cast<size_t>(x)] = waveEntry(sine); });
  sineRun(plasma.phases[1], phasePerColumn(kDownLength * s), kFrameHeight,
          [&](int32_t y, int32_t sine) { down[static_cast<size_t>(y)] = waveEntry(sine); });
  sineRun(plasma.phases[3], phasePerColumn(kBendLength * s), kFrameHeight,
          [&](int32_t y, int32_t sine) { bend[static_cast<size_t>(y)] = sine * kPlasmaBend / 1000; });
  sineRun(plasma.phases[2], phasePerColumn(kDiagonalLength * s), static_cast<int32_t>(diagonal.size()),
          [&](int32_t d, int32_t sine) { diagonal[static_cast<size_t>(d)] = waveEntry(sine); });
  const auto turn = static_cast<uint8_t>(plasma.cycle / kPhaseOne);
  ColourTable table;
  prepareColourTable(table, plasma.colours.data());
  const size_t rowBytes = static_cast<size_t>(kFrameWidth) * 4;
  for (int32_t y = 0; y < kFrameHeight; ++y) {
    const uint8_t* a = across.data() + kPlasmaBend + bend[static_cast<size_t>(y)];
    const uint8_t* c = diagonal.data() + y;
    const auto lift = static_cast<uint8_t>(down[static_cast<size_t>(y)] + turn);
    // Sums wrap around the ramp, which is cyclic: that is the plasma's banding.
    lookUpColourSums(table, a, c, lift, frame.pixels + static_cast<size_t>(y) * rowBytes, kFrameWidth);
  }
}

void advancePlasma(Plasma& plasma) {
  const int32_t step = plasma.phaseStep;
  plasma.phases[0] = wrapPhase(plasma.phases[0] + step * 2);
  plasma.phases[1] = wrapPhase(plasma.phases[1] - step * 3 / 2);
  plasma.phases[2] = wrapPhase(plasma.phases[2] + step);
  plasma.phases[3] = wrapPhase(plasma.phases[3] + step * 5 / 4);
  plasma.cycle = (plasma.cycle + step) % (256 * kPhaseOne);
}

}  // namespace gfx
