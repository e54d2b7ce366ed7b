#include "gfx/trails.h"

#include <algorithm>

#include "gfx/frame.h"
#include "gfx/random.h"
#include "gfx/surface.h"
#include "gfx/tables.h"

namespace gfx {

namespace {

constexpr int kFlightSteps = 100;  // mode 2: steps from the centre point to the edge point
constexpr int32_t kEdgeRight = kFrameWidth;    // mode 2's right and bottom edge points lie on
constexpr int32_t kEdgeBottom = kFrameHeight;  // the first column and row past the frame
// Mode 1 swings about the middle of the frame's columns 0..638 and rows 0..478.
constexpr int32_t kLissajousHalfWidth = kFrameWidth / 2 - 1;
constexpr int32_t kLissajousHalfHeight = kFrameHeight / 2 - 1;

constexpr uint8_t scaleChannel(uint8_t c, int32_t k, int32_t d) {
  return static_cast<uint8_t>(c * (d - k) / d);
}

// One step of a distance toward zero, so the flight ends one pixel short of its edge point.
int32_t shortenByOne(int32_t delta) { return delta >= 0 ? delta - 1 : delta + 1; }

// Darkening a point by its place in the trail, c * (20 - n) / 20 for every place n and
// colour value c, worked out once: the trails darken a thousand points a frame.
struct TrailShades {
  uint8_t at[kTrailLength][256];
};

constexpr TrailShades makeTrailShades() {
  TrailShades shades{};
  for (int n = 0; n < kTrailLength; ++n)
    for (int c = 0; c < 256; ++c) shades.at[n][c] = scaleChannel(static_cast<uint8_t>(c), n, kTrailLength);
  return shades;
}

constexpr TrailShades kTrailShades = makeTrailShades();

}  // namespace

void TrailPoint::scale(int32_t k, int32_t d) {
  if (d == 0) return;
  r = scaleChannel(r, k, d);
  g = scaleChannel(g, k, d);
  b = scaleChannel(b, k, d);
}

void TrailEmitter::init(int32_t mode, TableRandom& random) {
  if (mode == 1) {
    speedX = tableRandom(random, 2) + 1;
    speedY = tableRandom(random, 2) + 1;
    phaseX = tableRandom(random, kSineTableSize);
    phaseY = tableRandom(random, kSineTableSize);
    colourIndex = tableRandom(random, kGradientTableSize);
  } else if (mode == 2) {
    if (tableRandom(random, 2) != 0) {  // left or right edge
      speedX = tableRandom(random, 2) != 0 ? 0 : kEdgeRight;
      speedY = tableRandom(random, kEdgeBottom);
    } else {  // top or bottom edge
      speedY = tableRandom(random, 2) != 0 ? 0 : kEdgeBottom;
      speedX = tableRandom(random, kEdgeRight);
    }
    phaseX = tableRandom(random, kFlightSteps);
  }
}

void TrailEmitter::setFade(bool fadeOut) {
  fadeCount = 0;
  fadingOut = fadeOut;
  fadingIn = !fadeOut;
}

void TrailEmitter::push(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  for (int n = kTrailLength - 1; n >= 1; --n) {
    const TrailPoint& newer = points[n - 1];
    const uint8_t* shade = kTrailShades.at[n];
    points[n] = TrailPoint{newer.x, newer.y, shade[newer.r], shade[newer.g], shade[newer.b]};
  }
  points[0] = TrailPoint{x, y, r, g, b};
}

bool TrailEmitter::advance(int32_t mode, int32_t cx, int32_t cy, int32_t steps) {
  for (int32_t step = 0; step < steps; ++step) move(mode, cx, cy);
  if (fadingOut) {
    points[0].scale(fadeCount, kFadeFrames);
    fadeCount += 1;
    if (fadeCount >= kFadeFrames) return true;
  }
  if (fadingIn) {
    points[0].scale(kFadeFrames - fadeCount, kFadeFrames);
    fadeCount += 1;
    if (fadeCount >= kFadeFrames) fadingIn = false;
  }
  return false;
}

void TrailEmitter::move(int32_t mode, int32_t cx, int32_t cy) {
  if (mode == 1) {
    phaseX += speedX;
    phaseY += speedY;
    colourIndex += 1;
    if (phaseX >= kSineTableSize) phaseX -= kSineTableSize;
    if (phaseY >= kSineTableSize) phaseY -= kSineTableSize;
    if (colourIndex >= kGradientTableSize || colourIndex < 0) colourIndex = 0;
    const GradientColour& colour = GradientTable[colourIndex];
    int32_t x = kLissajousHalfWidth + sineAt(phaseX) * kLissajousHalfWidth / 1000;
    int32_t y = kLissajousHalfHeight + sineAt(phaseY) * kLissajousHalfHeight / 1000;
    push(x, y, colour.r, colour.g, colour.b);
  } else if (mode == 2) {
    int32_t dx = shortenByOne(speedX - cx);
    int32_t dy = shortenByOne(speedY - cy);
    // Cosine easing: 1000 at step 0 (on the centre point) down to 15 at step 99.
    int64_t d = sineAt(kSineTableSize / 4 - phaseX);
    auto x = static_cast<int32_t>(cx + dx - d * dx / 1000);
    auto y = static_cast<int32_t>(cy + dy - d * dy / 1000);
    push(x, y, 255, 255, 255);
    phaseX += 1;
    if (phaseX >= kFlightSteps) phaseX = 0;
  }
}

void drawTrails(Surface& frame, std::span<TrailEmitter> emitters) {
  if (frame.pixels == nullptr) return;
  const int32_t lastColumn = frame.width - 1;
  const int32_t lastRow = frame.height - 1;
  for (TrailEmitter& emitter : emitters) {
    for (int n = kTrailLength - 1; n >= 0; --n) {
      TrailPoint& point = emitter.points[n];
      point.x = std::clamp(point.x, 0, lastColumn);
      point.y = std::clamp(point.y, 0, lastRow);
      uint8_t* pixel = frame.pixels + (static_cast<size_t>(point.y) * frame.width + point.x) * 4;
      pixel[0] = point.b;
      pixel[1] = point.g;
      pixel[2] = point.r;
    }
  }
}

}  // namespace gfx
