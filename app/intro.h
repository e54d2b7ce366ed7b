// The intro driver's picture side: start-up of the surfaces, emitters and stars, and
// one pass of the endless frame loop. Entry points (Windows, SDL, the capture tool)
// own the loop itself and where the frame goes.
#pragma once

#include <cstdint>
#include <span>

class Surface;
class TrailEmitter;
struct Star;

// Where a finished 640x480 frame goes: the display, or a capture.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // pixels: 640x480 B,G,R,A pixels, top row first. The result is ignored by the loop.
  virtual bool presentFrame(const uint8_t* pixels) = 0;
};

// Start-up steps after the display and the music: surfaces, glyphs, first scene, random
// cursor (tickCountMs mod 500), emitters, starfield. Every call starts the picture
// afresh, as at program start. False when a surface cannot be allocated: the caller
// gives up as for any other start-up failure.
bool startIntroPicture(uint32_t tickCountMs);

// One pass of the frame loop: scene trigger, render and present, advance the animations.
// Until startIntroPicture has succeeded it only presents a black frame.
void runFramePass(FrameSink& sink);

// The frame surface, for tools that look at what was rendered.
const Surface& introFrame();

// The scene timeline as the last pass left it, for tests and tools.
struct IntroScene {
  int32_t sceneMode;    // EffectMode now running: 1, 2 or 3
  int32_t pendingMode;  // the scene that follows the current one
  int32_t sceneFrame;   // frames since the last scene trigger
  int32_t centreX;      // centre point of the last frame
  int32_t centreY;
};
IntroScene introScene();
std::span<const TrailEmitter> introEmitters();
std::span<const Star> introStars();
