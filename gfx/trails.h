// The trail effect of scenes 1 and 2: each emitter moves one bright point per frame
// and keeps its last 20 positions as a trail that darkens toward the tail.
#pragma once

#include <cstdint>
#include <span>

namespace gfx {

class Surface;
struct TableRandom;

constexpr int kTrailLength = 20;
constexpr int kEmitterCount = 50;
constexpr int kFadeFrames = 20;

struct TrailPoint {
  int32_t x = 0;  // column
  int32_t y = 0;  // row, from the top
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  // Each of r, g, b becomes c * (d - k) / d, truncated: keeps (d - k)/d of the colour.
  void scale(int32_t k, int32_t d);
};

class TrailEmitter {
 public:
  // Sets the motion fields for mode 1 (Lissajous, five draws) or 2 (fly-out, four draws)
  // from the random table; leaves the points and the fade alone. Other modes change nothing.
  void init(int32_t mode, TableRandom& random);
  // Starts a fade-out (true) or a fade-in (false) of the newest point, 20 frames long.
  void setFade(bool fadeOut);
  // Moves `steps` steps (one a frame at the scene's own pace) in the given mode
  // toward/around the centre point (cx, cy), then runs the fade one frame on; true when
  // this call ended a fade-out.
  bool advance(int32_t mode, int32_t cx, int32_t cy, int32_t steps = 1);
  // Shifts the trail one place toward the tail, darkening each point by its new place,
  // and stores the new newest point.
  void push(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);

  TrailPoint points[kTrailLength];  // point 0 is the newest, 19 the oldest
  int32_t phaseX = 0;       // mode 1: SineTable index of x, 0..399; mode 2: flight step 0..99
  int32_t phaseY = 150;     // mode 1: SineTable index of y, 0..399
  int32_t speedX = 1;       // mode 1: phaseX step per frame, 1 or 2; mode 2: x of the edge point
  int32_t speedY = 1;       // mode 1: phaseY step per frame, 1 or 2; mode 2: y of the edge point
  int32_t colourIndex = 0;  // mode 1: GradientTable index, 0..249
  int32_t fadeCount = 0;    // frames of the running fade, 0..20
  bool fadingOut = false;
  bool fadingIn = false;

 private:
  // One step of the motion: a new newest point.
  void move(int32_t mode, int32_t cx, int32_t cy);
};

// Writes every point of every emitter into frame, oldest first so newer points lie on
// top; points off the frame are clamped onto its edge (and keep the clamped position).
// Only B, G and R are written; the alpha byte is left as it is.
void drawTrails(Surface& frame, std::span<TrailEmitter> emitters);

}  // namespace gfx
