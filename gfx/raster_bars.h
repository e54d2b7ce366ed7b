// Copper-style raster bars: horizontal bars the frame's width, each a gradient from dark
// edges to a bright, whitening middle, swinging up and down on two sines as if they ran
// around a drum: the ones at the back are dimmer and drawn first, so the front ones cover them.
#pragma once

#include <cstdint>
#include <span>

#include "gfx/effect_tables.h"

namespace gfx {

class Surface;

constexpr int32_t kMaxRasterBars = 32;
constexpr int32_t kMaxRasterBarRows = 120;

struct RasterBars {
  int32_t count = 6;      // bars, 1..32
  int32_t rows = 32;      // rows per bar, 4..120
  ColourRamp colours{};   // cyclic: bar k takes entry k * 256 / count
  int32_t phaseStep = kPhaseOne;
  int32_t swingPhase = 0;  // the drum's turn
  int32_t wobblePhase = 0;  // a second, slower sine over it
};

// Sets the bars up for a scene: stops as 0xRRGGBB (empty for the bars' own colours), count
// and rows already within their ranges, and the fine phase step of the scene's pace.
void startRasterBars(RasterBars& bars, std::span<const uint32_t> stops, int32_t count, int32_t rows,
                     int32_t phaseStep);
// Draws the bars over the frame as it stands (the frame pass clears it first).
void drawRasterBars(const RasterBars& bars, Surface& frame);
void advanceRasterBars(RasterBars& bars);

}  // namespace gfx
