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

uint8_t waveEntry(int32_t phase) { return static_cast<uint8_t>(kWaveHeight + smoothSine(phase) * kWaveHeight / 1000); }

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
  for (int32_t x = 0; x < static_cast<int32_t>(across.size()); ++x) {
    across[static_cast<size_t>(x)] = waveEntry(plasma.phases[0] + (x - kPlasmaBend) * acrossStep);
  }
  const int32_t downStep = phasePerColumn(kDownLength * s);
  const int32_t bendStep = phasePerColumn(kBendLength * s);
  for (int32_t y = 0; y < kFrameHeight; ++y) {
    down[static_cast<size_t>(y)] = waveEntry(plasma.phases[1] + y * downStep);
    bend[static_cast<size_t>(y)] = smoothSine(plasma.phases[3] + y * bendStep) * kPlasmaBend / 1000;
  }
  const int32_t diagonalStep = phasePerColumn(kDiagonalLength * s);
  for (int32_t d = 0; d < static_cast<int32_t>(diagonal.size()); ++d) {
    diagonal[static_cast<size_t>(d)] = waveEntry(plasma.phases[2] + d * diagonalStep);
  }
  const auto turn = static_cast<uint8_t>(plasma.cycle / kPhaseOne);
  std::array<uint8_t, kFrameWidth> entries;
  const size_t rowBytes = static_cast<size_t>(kFrameWidth) * 4;
  for (int32_t y = 0; y < kFrameHeight; ++y) {
    const uint8_t* a = across.data() + kPlasmaBend + bend[static_cast<size_t>(y)];
    const uint8_t* c = diagonal.data() + y;
    const auto lift = static_cast<uint8_t>(down[static_cast<size_t>(y)] + turn);
    // Sums wrap around the ramp, which is cyclic: that is the plasma's banding.
    for (int32_t x = 0; x < kFrameWidth; ++x) entries[static_cast<size_t>(x)] = static_cast<uint8_t>(a[x] + c[x] + lift);
    uint8_t* row = frame.pixels + static_cast<size_t>(y) * rowBytes;
    // Two pixels a store.
    const uint32_t* colours = plasma.colours.data();
    for (int32_t x = 0; x < kFrameWidth; x += 2) {
      const uint64_t pair = colours[entries[static_cast<size_t>(x)]] | (uint64_t{colours[entries[static_cast<size_t>(x) + 1]]} << 32);
      std::memcpy(row + x * 4, &pair, 8);
    }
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
