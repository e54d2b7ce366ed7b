// Vector balls: shaded balls on a torus knot turning in three dimensions, seen in
// perspective (nearer balls larger and brighter) and drawn back to front, so the near ones
// cover the far ones. Each ball is a shaded disc lit from the upper left through the scene's
// colours, darkest first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/effect_tables.h"

namespace gfx {

class Surface;

constexpr int32_t kMaxVectorBalls = 128;
constexpr int32_t kMaxBallRadius = 32;

// One ball's picture at one radius: a disc of ramp entries, row by row.
struct BallSprite {
  int32_t radius = 0;
  std::vector<int32_t> halfWidths;  // per row (2 * radius + 1 rows): columns either side of the middle
  std::vector<uint8_t> shades;      // (2 * radius + 1) squared, 1..255 inside the disc
};

struct VectorBalls {
  int32_t count = 64;
  int32_t radius = 8;
  ColourRamp colours{};  // open: entry 0 the unlit side, 255 the highlight
  std::vector<std::array<int32_t, 3>> points;  // the object, at most 820 units from its middle
  int32_t phaseStep = kPhaseOne;
  std::array<int32_t, 3> angles{};  // about the x, y and z axes
};

// The ball's pictures for every radius perspective gives a ball of this radius, by projected
// radius from 1. A ball's picture depends on its projected radius alone, so the pictures made
// for the largest radius serve every smaller one too: made once before the first frame, as
// the larger radii take milliseconds.
std::vector<BallSprite> makeBallSprites(int32_t radius);

// Sets the balls up for a scene: stops as 0xRRGGBB (empty for their own colours), count
// and radius within their ranges, and the fine phase step of the scene's pace; shapes the
// object.
void startVectorBalls(VectorBalls& balls, std::span<const uint32_t> stops, int32_t count, int32_t radius,
                      int32_t phaseStep);
// Draws the balls with sprites from makeBallSprites (a ball larger than the last is drawn
// with the last); nothing without sprites.
void drawVectorBalls(const VectorBalls& balls, std::span<const BallSprite> sprites, Surface& frame);
void advanceVectorBalls(VectorBalls& balls);

}  // namespace gfx
