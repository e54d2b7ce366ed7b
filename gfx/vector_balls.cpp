#include "gfx/vector_balls.h"

#include <algorithm>
#include <cstring>

#include "gfx/frame.h"
#include "gfx/surface.h"

namespace gfx {

namespace {

// Midnight blue to sky blue to white.
constexpr uint32_t kOwnStops[] = {0x02040e, 0x0a1e5a, 0x1f5ad0, 0x58a8ff, 0xc8ecff, 0xffffff};

// The knot winds twice around the torus's hole and three times through it.
constexpr int32_t kTurnsAround = 2;
constexpr int32_t kTurnsThrough = 3;
constexpr int32_t kRingRadius = 560;  // units from the torus's middle to its tube's
constexpr int32_t kTubeRadius = 260;
constexpr int32_t kViewerDistance = 2200;  // units from the viewer to the object's middle
constexpr int32_t kFocalLength = 330;      // pixels per 1000 units at the viewer distance
constexpr int32_t kNearest = kViewerDistance - kRingRadius - kTubeRadius;

int32_t projectedRadius(int32_t radius, int32_t depth) {
  return std::max(1, (radius * kViewerDistance + depth / 2) / std::max(depth, 1));
}

// Light from the upper left and in front, of length 1000 with the disc's normal: (-1, -1, 2)/sqrt(6).
BallSprite makeSprite(int32_t radius) {
  BallSprite sprite;
  sprite.radius = radius;
  const int32_t side = 2 * radius + 1;
  sprite.halfWidths.resize(static_cast<size_t>(side));
  sprite.shades.assign(static_cast<size_t>(side * side), 0);
  // radius^2 + radius keeps the disc's edge round at small sizes.
  const int32_t edge = radius * radius + radius;
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    const auto half = static_cast<int32_t>(integerSquareRoot(static_cast<uint32_t>(edge - dy * dy)));
    sprite.halfWidths[static_cast<size_t>(dy + radius)] = std::min(half, radius);
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      const int32_t d2 = dx * dx + dy * dy;
      if (d2 > edge) continue;
      // The normal's depth, in 1/1000 of the radius.
      const int32_t nz = static_cast<int32_t>(integerSquareRoot(static_cast<uint32_t>(std::max(0, radius * radius - d2)) * 1000000u /
                                                               static_cast<uint32_t>(radius * radius)));
      const int32_t nx = dx * 1000 / radius;
      const int32_t ny = dy * 1000 / radius;
      constexpr int32_t kRootSix = 2449;  // sqrt(6) * 1000
      const int32_t diffuse = std::clamp((-nx - ny + 2 * nz) * 1000 / kRootSix, 0, 1000);
      const int32_t gloss = diffuse * diffuse / 1000 * diffuse / 1000 * diffuse / 1000;  // a tight highlight
      const int32_t light = 60 + diffuse * 700 / 1000 + gloss * 240 / 1000;
      sprite.shades[static_cast<size_t>((dy + radius) * side + dx + radius)] = static_cast<uint8_t>(std::clamp(light * 255 / 1000, 1, 255));
    }
  }
  return sprite;
}

}  // namespace

void startVectorBalls(VectorBalls& balls, std::span<const uint32_t> stops, int32_t count, int32_t radius,
                      int32_t phaseStep) {
  balls.count = std::clamp(count, 1, kMaxVectorBalls);
  balls.radius = std::clamp(radius, 1, kMaxBallRadius);
  balls.colours = stops.empty() ? makeColourRamp(kOwnStops, false) : makeColourRamp(stops, false);
  balls.phaseStep = phaseStep;
  balls.angles = {0, 0, 0};
  balls.points.clear();
  for (int32_t k = 0; k < balls.count; ++k) {
    const int32_t t = kPhaseTurn / balls.count * k;
    const int32_t ring = kRingRadius + smoothCosine(t * kTurnsThrough) * kTubeRadius / 1000;
    balls.points.push_back({smoothCosine(t * kTurnsAround) * ring / 1000, smoothSine(t * kTurnsAround) * ring / 1000,
                            smoothSine(t * kTurnsThrough) * kTubeRadius / 1000});
  }
}

std::vector<BallSprite> makeBallSprites(int32_t radius) {
  const int32_t largest = projectedRadius(std::clamp(radius, 1, kMaxBallRadius), kNearest);
  std::vector<BallSprite> sprites;
  for (int32_t r = 1; r <= largest; ++r) sprites.push_back(makeSprite(r));
  return sprites;
}

void drawVectorBalls(const VectorBalls& balls, std::span<const BallSprite> sprites, Surface& frame) {
  if (frame.pixels == nullptr || sprites.empty()) return;
  struct Placed {
    int32_t depth;  // units from the viewer
    int32_t x;
    int32_t y;
  };
  std::array<Placed, kMaxVectorBalls> placed{};
  const int32_t sx = smoothSine(balls.angles[0]), cx = smoothCosine(balls.angles[0]);
  const int32_t sy = smoothSine(balls.angles[1]), cy = smoothCosine(balls.angles[1]);
  const int32_t sz = smoothSine(balls.angles[2]), cz = smoothCosine(balls.angles[2]);
  const auto count = static_cast<int32_t>(balls.points.size());
  for (int32_t k = 0; k < count; ++k) {
    const auto& p = balls.points[static_cast<size_t>(k)];
    // About z, then x, then y; every product stays within 32 bits.
    const int32_t x1 = (p[0] * cz - p[1] * sz) / 1000;
    const int32_t y1 = (p[0] * sz + p[1] * cz) / 1000;
    const int32_t y2 = (y1 * cx - p[2] * sx) / 1000;
    const int32_t z2 = (y1 * sx + p[2] * cx) / 1000;
    const int32_t x3 = (x1 * cy + z2 * sy) / 1000;
    const int32_t z3 = (z2 * cy - x1 * sy) / 1000;
    const int32_t depth = std::max(kViewerDistance + z3, 1);
    placed[static_cast<size_t>(k)] = {depth, frame.width / 2 + x3 * kFocalLength / 1000 * kViewerDistance / depth,
                                      frame.height / 2 + y2 * kFocalLength / 1000 * kViewerDistance / depth};
  }
  // Far to near; a stable sort, so balls at one depth keep the object's order.
  std::stable_sort(placed.begin(), placed.begin() + count, [](const Placed& a, const Placed& b) { return a.depth > b.depth; });
  const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
  const auto largest = static_cast<int32_t>(sprites.size());
  const uint32_t* colours = balls.colours.data();
  for (int32_t k = 0; k < count; ++k) {
    const Placed& ball = placed[static_cast<size_t>(k)];
    const BallSprite& sprite = sprites[static_cast<size_t>(std::clamp(projectedRadius(balls.radius, ball.depth), 1, largest) - 1)];
    // Far balls dim to 40% of their light.
    const int32_t dim = std::clamp(256 - (ball.depth - kNearest) * 154 / (2 * (kRingRadius + kTubeRadius)), 102, 256);
    const int32_t r = sprite.radius;
    const int32_t side = 2 * r + 1;
    for (int32_t dy = -r; dy <= r; ++dy) {
      const int32_t y = ball.y + dy;
      if (y < 0 || y >= frame.height) continue;
      const int32_t half = sprite.halfWidths[static_cast<size_t>(dy + r)];
      const int32_t left = std::max(ball.x - half, 0);
      const int32_t right = std::min(ball.x + half, frame.width - 1);
      // The sprite's row from its middle column, read at -half..half. Locals only in the loop:
      // its byte stores could alias anything else, which would be read anew at every pixel.
      const int32_t n = right - left + 1;
      if (n <= 0) continue;
      const uint8_t* shades = sprite.shades.data() + static_cast<size_t>((dy + r) * side + r + left - ball.x);
      uint8_t* out = frame.pixels + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(left) * 4;
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t colour = colours[static_cast<size_t>(shades[i] * dim >> 8)];
        std::memcpy(out + static_cast<size_t>(i) * 4, &colour, 4);
      }
    }
  }
}

void advanceVectorBalls(VectorBalls& balls) {
  const int32_t step = balls.phaseStep;
  balls.angles[0] = wrapPhase(balls.angles[0] + step * 3 / 4);
  balls.angles[1] = wrapPhase(balls.angles[1] + step);
  balls.angles[2] = wrapPhase(balls.angles[2] + step / 2);
}

}  // namespace gfx
