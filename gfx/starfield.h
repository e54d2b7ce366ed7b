// Scene 3: 200 stars on fixed lines of flight coming two depth units nearer per frame (at
// the scene's own pace),
// projected with a perspective division and drawn as 2x2 blocks shaded by depth.
#pragma once

#include <cstdint>
#include <span>

namespace gfx {

class Surface;
struct RuntimeRandom;

constexpr int kStarCount = 200;

struct Star {
  int32_t x = 0;        // -240..399, never 0 (the range is not centred on purpose)
  int32_t y = 0;        // -240..239, never 0
  int32_t z = 1;        // depth 1..200; small is near
  int32_t screenX = 0;  // projected column of the current frame
  int32_t screenY = 0;  // projected row of the current frame
};

// Makes sure DepthShadeTable is built, then places the stars with
// random's rand() draws, depths 1, 2, 3, ... in star order.
void buildStarfield(std::span<Star> stars, RuntimeRandom& random);
// Perspective projection of every star around the frame's centre (320, 240).
void projectStars(std::span<Star> stars);
// Draws each star whose 2x2 block lies inside the bounds: minX < screenX < maxX - 1
// and minY <= screenY < maxY - 1 (so column minX is never drawn). Bounds beyond the
// frame are cut to it.
void drawStars(std::span<const Star> stars, Surface& frame, int32_t minX, int32_t minY, int32_t maxX,
               int32_t maxY);
constexpr int32_t kStarDepthStep = 2;  // depth units a frame at the scene's own pace
// Every star depthStep units nearer; one that passes the viewer starts again at depth 200.
void moveStars(std::span<Star> stars, int32_t depthStep = kStarDepthStep);

}  // namespace gfx
