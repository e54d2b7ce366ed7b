// The intro driver's picture side: the Intro record that owns every surface and
// animation value of one running picture, its start-up, and one pass of the endless frame
// loop, which hands back the frame it finished. Entry points (Windows, SDL, the page, the
// capture tool) own the Intro, the loop itself and where the frame goes; nothing here is
// shared between two Intros.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/content.h"
#include "gfx/random.h"
#include "gfx/scroller.h"
#include "gfx/starfield.h"
#include "gfx/surface.h"
#include "gfx/trails.h"

namespace intro {

// The scenes, by their numbers (the trail emitters take the number of the scene they move in).
enum class EffectMode : int32_t {
  kNone = 0,  // before start-up, and no scene pending before the first trigger
  kLissajousTrails = 1,
  kFlyOutTrails = 2,
  kStarfield = 3,
};

// Everything one running picture owns, from start-up for the whole run.
struct Intro {
  gfx::Surface frame;                                     // kFrameWidth x kFrameHeight, drawn every pass
  gfx::LogoImage logo;                                    // the content's logo, blended over every frame
  std::vector<gfx::Surface> glyphImages;                  // one per glyph of the content's font, same order
  gfx::ScrollLine scrollLine;                             // the scroll text laid out with those glyphs
  std::array<gfx::TrailEmitter, gfx::kEmitterCount> emitters;  // scenes 1 and 2
  std::array<gfx::Star, gfx::kStarCount> stars;                // scene 3

  // Scene timeline.
  EffectMode sceneMode = EffectMode::kNone;    // the scene now running
  EffectMode pendingMode = EffectMode::kNone;  // the scene after the current one, set at each trigger
  int32_t sceneFrame = 0;   // frames since the last scene trigger, 0..400

  // The centre point the fly-out trails leave from, circling the frame's centre.
  int32_t centrePhase = 0;  // SineTable index, 0..399; one step per frame
  int32_t centreX = 0;      // where it stands in the current frame
  int32_t centreY = 0;

  gfx::Scroller scroller;         // the text's wave phase and scroll position; the logo bobs with them
  gfx::TableRandom random;        // the emitters' draws from the random table
  gfx::RuntimeRandom starRandom;  // the rand() draws that place the stars
  bool started = false;      // start-up succeeded: the passes draw
};

// Start-up steps after the display and the music: surfaces, glyphs, first scene, random
// cursor (tickCountMs mod 500), emitters, starfield. Starts the picture afresh, as at
// program start, whatever intro held. The logo, the glyphs and the laid-out text are decoded
// from content here, so content is read only during the call and need not outlive the
// Intro. False when content fails checkIntroContent or a surface cannot be allocated: the
// caller gives up as for any other start-up failure.
bool startIntroPicture(Intro& intro, const assets::IntroContent& content, uint32_t tickCountMs);

// One pass of the frame loop: scene trigger, render, advance the animations. Returns the
// finished frame, kFrameWidth x kFrameHeight B,G,R,A pixels, top row first, which stays as
// it is until the next pass; null when start-up has not succeeded and nothing was drawn
// (a display still takes the user's doings then, so Escape and close keep working).
const uint8_t* runFramePass(Intro& intro);

}  // namespace intro
