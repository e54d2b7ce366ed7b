#include "app/intro.h"

#include <array>

#include "gfx/assets.h"
#include "gfx/scroller.h"
#include "gfx/starfield.h"
#include "gfx/surface.h"
#include "gfx/tables.h"
#include "gfx/trails.h"

namespace {

constexpr int32_t kFrameWidth = 640;
constexpr int32_t kFrameHeight = 480;
constexpr int32_t kSceneFrames = 400;  // frames between scene triggers
constexpr int32_t kCentreRadius = 50;

enum EffectMode : int32_t {
  kLissajousTrails = 1,
  kFlyOutTrails = 2,
  kStarfield = 3,
};

// Everything the picture side of the driver owns for the whole run.
struct IntroState {
  Surface frame;
  Surface logo;
  std::array<Surface, kGlyphCount> glyphImages;
  std::array<TrailEmitter, kEmitterCount> emitters;
  std::array<Star, kStarCount> stars;
  int32_t sceneMode = 0;
  int32_t pendingMode = 0;
  int32_t sceneFrame = 0;
  int32_t centrePhase = 0;  // SineTable index of the centre point, 0..399
  int32_t centreX = 0;
  int32_t centreY = 0;
  bool started = false;
};

IntroState& state() {
  static IntroState* intro = new IntroState();  // lives until the process ends
  return *intro;
}

bool createSurfaces(IntroState& s) {
  bool ok = s.frame.create(kFrameWidth, kFrameHeight, 0);
  s.frame.fill(0, 0, 0, 0);
  ok = s.logo.create(kLogoWidth, kLogoHeight, 0) && ok;
  s.logo.loadLogo();
  return loadGlyphImages(s.glyphImages) && ok;
}

void moveCentrePoint(IntroState& s) {
  s.centreX = kFrameWidth / 2 + SineTable[s.centrePhase] * kCentreRadius / 1000;
  s.centreY = kFrameHeight / 2 +
              SineTable[(s.centrePhase + kSineTableSize / 4) % kSineTableSize] * kCentreRadius / 1000;
  s.centrePhase = (s.centrePhase + 1) % kSineTableSize;
}

void switchEmitter(IntroState& s, TrailEmitter& emitter) {
  emitter.init(s.sceneMode);
  emitter.setFade(false);
}

void drawScene(IntroState& s) {
  if (s.sceneMode == kStarfield) {
    projectStars(s.stars);
    drawStars(s.stars, s.frame, 0, 0, kFrameWidth, kFrameHeight);
    moveStars(s.stars);
    if (s.pendingMode != s.sceneMode) {
      s.sceneMode = s.pendingMode;
      for (TrailEmitter& emitter : s.emitters) switchEmitter(s, emitter);
    }
    return;
  }
  // Every emitter moves in the mode the frame began with, even after an earlier one
  // has ended its fade-out and switched the scene.
  const int32_t mode = s.sceneMode;
  for (TrailEmitter& emitter : s.emitters) {
    if (emitter.advance(mode, s.centreX, s.centreY)) {
      s.sceneMode = s.pendingMode;
      switchEmitter(s, emitter);
    }
  }
  drawTrails(s.frame, s.emitters);
}

void renderFrame(IntroState& s, const char* text, FrameSink& sink) {
  moveCentrePoint(s);
  s.frame.fill(0, 0, 0, 0);
  drawScene(s);
  ScrollLayout layout = drawScrollText(s.frame, text, s.glyphImages);
  drawLogo(s.frame, s.logo, layout.phase);
  sink.presentFrame(s.frame.pixels);
  advanceScroll(layout.length);
}

void triggerNextScene(IntroState& s) {
  switch (s.sceneMode) {
    case kLissajousTrails:
      s.pendingMode = kFlyOutTrails;
      for (TrailEmitter& emitter : s.emitters) emitter.setFade(true);
      break;
    case kFlyOutTrails:
      s.pendingMode = kStarfield;
      for (TrailEmitter& emitter : s.emitters) emitter.setFade(true);
      break;
    case kStarfield:
      s.pendingMode = kLissajousTrails;  // the starfield ends without a fade
      break;
    default:
      break;
  }
  s.sceneFrame = 0;
}

}  // namespace

bool startIntroPicture(uint32_t tickCountMs) {
  IntroState& s = state();
  s = IntroState();
  resetScroller();
  resetRandomMod();
  bool ok = createSurfaces(s);
  s.sceneMode = kLissajousTrails;
  randomCursor = static_cast<int32_t>(tickCountMs % kRandomTableSize);
  for (TrailEmitter& emitter : s.emitters) emitter.init(kLissajousTrails);  // no fade: full colour at once
  buildStarfield(s.stars);
  s.started = ok;
  return ok;
}

void runFramePass(FrameSink& sink) {
  IntroState& s = state();
  if (!s.started) {
    // Without its surfaces the picture cannot run, but presenting still pumps the
    // window's messages, so Escape and close keep working for a caller that carries on.
    static uint8_t blackFrame[kFrameWidth * kFrameHeight * 4];
    sink.presentFrame(blackFrame);
    return;
  }
  if (s.sceneFrame == kSceneFrames) triggerNextScene(s);
  renderFrame(s, ScrollText, sink);
  advanceWavePhase();
  s.sceneFrame += 1;
}

const Surface& introFrame() { return state().frame; }

IntroScene introScene() {
  const IntroState& s = state();
  return {s.sceneMode, s.pendingMode, s.sceneFrame, s.centreX, s.centreY};
}

std::span<const TrailEmitter> introEmitters() { return state().emitters; }

std::span<const Star> introStars() { return state().stars; }
