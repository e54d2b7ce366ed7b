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
#include "assets/show.h"
#include "gfx/plasma.h"
#include "gfx/random.h"
#include "gfx/raster_bars.h"
#include "gfx/rotozoom.h"
#include "gfx/scroller.h"
#include "gfx/starfield.h"
#include "gfx/surface.h"
#include "gfx/trails.h"
#include "gfx/vector_balls.h"

namespace intro {

// The scenes, by their numbers (the trail emitters take the number of the scene they move in).
enum class EffectMode : int32_t {
  kNone = 0,  // before start-up, and no scene pending before the first trigger
  kLissajousTrails = 1,
  kFlyOutTrails = 2,
  kStarfield = 3,
  kRasterBars = 4,
  kPlasma = 5,
  kVectorBalls = 6,
  kRotozoom = 7,
};

// One scroller of the show: its text laid out once, and where it stands.
struct ScrollerRun {
  gfx::ScrollLine line;
  gfx::Scroller scroller;
  int32_t font = 0;  // 0 the content's font, n the show's font n
};

// Everything one running picture owns, from start-up for the whole run.
struct Intro {
  gfx::Surface frame;                                     // kFrameWidth x kFrameHeight, drawn every pass
  gfx::LogoImage logo;                                    // the content's logo, blended over every frame
  std::vector<gfx::Surface> glyphImages;                  // one per glyph of the content's font, same order
  std::vector<std::vector<gfx::Surface>> showFontGlyphs;  // the same for each of the show's further fonts
  std::vector<ScrollerRun> scrollers;                     // the show's, in drawing order
  std::array<gfx::TrailEmitter, gfx::kEmitterCount> emitters;  // scenes 1 and 2
  std::array<gfx::Star, gfx::kStarCount> stars;                // scene 3
  // The other effects, each set up afresh from its scene when the scene starts.
  gfx::RasterBars rasterBars;
  gfx::Plasma plasma;
  gfx::VectorBalls vectorBalls;
  std::vector<gfx::BallSprite> ballSprites;  // made at start-up for the show's largest balls
  gfx::Rotozoom rotozoom;
  // The rotozoom's planes by picture number (0 the logo, n the show's picture n), made at
  // start-up for the pictures some scene turns; empty for the others.
  std::vector<gfx::RotozoomTile> rotozoomTiles;

  // Scene timeline: the show's scenes, and the scene drawn, which lags behind the
  // timeline while a scene fades out after its trigger.
  std::vector<assets::SceneContent> scenes;
  size_t timelineScene = 0;  // the scene whose trigger came last (scene 0 from start-up)
  size_t drawnScene = 0;     // the scene whose effect is drawn
  EffectMode sceneMode = EffectMode::kNone;    // the effect now drawn
  EffectMode pendingMode = EffectMode::kNone;  // the effect after the current one, set at each trigger
  bool switchPending = false;                  // a trigger came and its scene has not started yet
  assets::SceneFade switchFade = assets::SceneFade::kCut;  // how the scene before it hands over
  int32_t sceneFrame = 0;
  // The trails' and the stars' pace: 256ths of their own step a frame, and what is carried
  // to the next frame; 256 (one step a frame) is the scene's own pace.
  int32_t motionStep = 256;
  int32_t motionCarry = 0;   // frames since the last scene trigger, 0..the scene's frames

  // The centre point the fly-out trails leave from, circling the frame's centre.
  int32_t centrePhase = 0;  // SineTable index, 0..399; one step per frame
  int32_t centreX = 0;      // where it stands in the current frame
  int32_t centreY = 0;

  gfx::LogoPlace logoPlace;        // where the logo stands; it bobs with the first scroller's wave
  int32_t logoPhase = gfx::kWavePhaseStart;  // its wave of its own when the show has no scroller
  gfx::TableRandom random;        // the emitters' draws from the random table
  gfx::RuntimeRandom starRandom;  // the rand() draws that place the stars
  bool started = false;      // start-up succeeded: the passes draw
};

// Start-up steps after the display and the music: surfaces, glyphs, first scene, random
// cursor (tickCountMs mod 500), emitters, starfield. Starts the picture afresh, as at
// program start, whatever intro held, to draw show over content. The logo, the glyphs and
// the laid-out texts are decoded here and the show copied, so neither value is read after
// the call. False when content fails checkIntroContent, show fails checkShowContent or a
// surface cannot be allocated: the caller gives up as for any other start-up failure.
bool startIntroPicture(Intro& intro, const assets::IntroContent& content, const assets::ShowContent& show,
                       uint32_t tickCountMs);
// The same with the built-in choreography over content's scroll text (assets::builtInShow).
bool startIntroPicture(Intro& intro, const assets::IntroContent& content, uint32_t tickCountMs);

// One pass of the frame loop: scene trigger, render, advance the animations. Returns the
// finished frame, kFrameWidth x kFrameHeight B,G,R,A pixels, top row first, which stays as
// it is until the next pass; null when start-up has not succeeded and nothing was drawn
// (a display still takes the user's doings then, so Escape and close keep working).
const uint8_t* runFramePass(Intro& intro);

}  // namespace intro
