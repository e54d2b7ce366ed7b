#include "gfx/starfield.h"

#include <algorithm>
#include <cstring>

#include "gfx/frame.h"
#include "gfx/random.h"
#include "gfx/surface.h"
#include "gfx/tables.h"

namespace gfx {

namespace {

constexpr int32_t kFocalLength = 128;
constexpr int32_t kCentreX = kFrameWidth / 2;
constexpr int32_t kCentreY = kFrameHeight / 2;
// Stars are placed across a frame's width and height of positions, both starting half a
// frame height off the centre: x runs -240..399, not centred, as the effect always had it.
constexpr int32_t kPlacementStart = -kFrameHeight / 2;

}  // namespace

void buildStarfield(std::span<Star> stars, RuntimeRandom& random) {
  buildStarfieldTables();
  for (size_t i = 0; i < stars.size(); ++i) {
    Star& star = stars[i];
    // A star on an axis would fly along it; such a draw is thrown away whole.
    do {
      star.x = randomMod(random, kFrameWidth) + kPlacementStart;
      star.y = randomMod(random, kFrameHeight) + kPlacementStart;
    } while (star.x == 0 || star.y == 0);
    star.z = static_cast<int32_t>(i % kDeepestStar) + 1;
  }
}

void projectStars(std::span<Star> stars) {
  for (Star& star : stars) {
    // Depth is 1..200 by construction; a star set up with another depth is kept off the
    // division by zero by treating it as the nearest.
    int32_t z = star.z >= 1 ? star.z : 1;
    star.screenX = star.x * kFocalLength / z + kCentreX;
    star.screenY = star.y * kFocalLength / z + kCentreY;
  }
}

void drawStars(std::span<const Star> stars, Surface& frame, int32_t minX, int32_t minY, int32_t maxX,
               int32_t maxY) {
  if (frame.pixels == nullptr) return;
  // The bounds may not reach beyond the frame.
  maxX = std::min(maxX, frame.width);
  maxY = std::min(maxY, frame.height);
  minX = std::max(minX, -1);
  minY = std::max(minY, 0);
  const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
  auto* pixels = reinterpret_cast<unsigned char*>(frame.pixels);
  for (const Star& star : stars) {
    int32_t sx = star.screenX;
    int32_t sy = star.screenY;
    if (!(minX < sx && sx < maxX - 1 && minY <= sy && sy < maxY - 1)) continue;
    int32_t z = std::clamp(star.z, 1, kDeepestStar);
    uint32_t colour = DepthShadeTable[z];
    uint32_t block[2] = {colour, colour};
    unsigned char* top = pixels + static_cast<size_t>(sy) * rowBytes + static_cast<size_t>(sx) * 4;
    std::memcpy(top, block, sizeof block);
    std::memcpy(top + rowBytes, block, sizeof block);
  }
}

void moveStars(std::span<Star> stars, int32_t depthStep) {
  for (Star& star : stars) {
    star.z -= depthStep;
    if (star.z < 1) star.z = kDeepestStar;
  }
}

}  // namespace gfx
