// The plasma: every pixel the sum of three sine waves (across, down and on the diagonal, the
// across wave bent row by row on a fourth), read through a cyclic ramp of the scene's
// colours that turns as the waves drift. It covers the whole frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gfx/effect_tables.h"
#include "gfx/frame.h"

namespace gfx {

class Surface;

constexpr int32_t kPlasmaBend = 48;  // columns the across wave is bent left or right at most

struct Plasma {
  int32_t scale = 4;  // 1..16: the waves are 50 to 800 columns long
  ColourRamp colours{};
  int32_t phaseStep = kPhaseOne;
  std::array<int32_t, 4> phases{};  // across, down, diagonal, bend
  int32_t cycle = 0;  // the ramp's turn, in 1/256 of an entry
};

// Sets the plasma up for a scene: stops as 0xRRGGBB (empty for its own colours), its scale
// within range, and the fine phase step of the scene's pace.
void startPlasma(Plasma& plasma, std::span<const uint32_t> stops, int32_t scale, int32_t phaseStep);
// Writes every pixel of the frame (alpha 0): nothing needs clearing first.
void drawPlasma(const Plasma& plasma, Surface& frame);
void advancePlasma(Plasma& plasma);

}  // namespace gfx
