// The intro driver's picture side: start-up of the surfaces, emitters and stars, and
// one pass of the endless frame loop. Entry points (Windows, SDL, the capture tool)
// own the loop itself and where the frame goes.
#pragma once

#include <cstdint>

class Surface;

// Where a finished 640x480 frame goes: the display, or a capture.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // pixels: 640x480 B,G,R,A pixels, top row first. The result is ignored by the loop.
  virtual bool presentFrame(const uint8_t* pixels) = 0;
};

// Start-up steps after the display and the music: surfaces, glyphs, first scene, random
// cursor (tickCountMs mod 500), emitters, starfield.
void startIntroPicture(uint32_t tickCountMs);

// One pass of the frame loop: scene trigger, render and present, advance the animations.
void runFramePass(FrameSink& sink);

// The frame surface, for tools that look at what was rendered.
const Surface& introFrame();
