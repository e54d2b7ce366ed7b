#include "intro/intro.h"

#include <string>

#include "gfx/frame.h"
#include "gfx/tables.h"

namespace intro {

namespace {

constexpr int32_t kSceneFrames = 400;  // frames between scene triggers
constexpr int32_t kCentreRadius = 50;

bool createSurfaces(Intro& intro, const assets::IntroContent& content) {
  bool ok = intro.frame.create(gfx::kFrameWidth, gfx::kFrameHeight, 0);
  intro.frame.fill(0, 0, 0, 0);
  ok = gfx::loadLogoImage(content.logo, intro.logo) && ok;
  return gfx::loadGlyphImages(content.font, intro.glyphImages) && ok;
}

void moveCentrePoint(Intro& intro) {
  intro.centreX = gfx::kFrameWidth / 2 + gfx::SineTable[intro.centrePhase] * kCentreRadius / 1000;
  intro.centreY = gfx::kFrameHeight / 2 +
                  gfx::SineTable[(intro.centrePhase + gfx::kSineTableSize / 4) % gfx::kSineTableSize] * kCentreRadius / 1000;
  intro.centrePhase = (intro.centrePhase + 1) % gfx::kSineTableSize;
}

void switchEmitter(Intro& intro, gfx::TrailEmitter& emitter) {
  emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
  emitter.setFade(false);
}

void drawScene(Intro& intro) {
  if (intro.sceneMode == EffectMode::kStarfield) {
    gfx::projectStars(intro.stars);
    gfx::drawStars(intro.stars, intro.frame, 0, 0, gfx::kFrameWidth, gfx::kFrameHeight);
    gfx::moveStars(intro.stars);
    if (intro.pendingMode != intro.sceneMode) {
      intro.sceneMode = intro.pendingMode;
      for (gfx::TrailEmitter& emitter : intro.emitters) emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
    }
    return;
  }
  // Every emitter moves in the mode the frame began with, even after an earlier one
  // has ended its fade-out and switched the scene.
  const auto mode = static_cast<int32_t>(intro.sceneMode);
  for (gfx::TrailEmitter& emitter : intro.emitters) {
    if (emitter.advance(mode, intro.centreX, intro.centreY)) {
      intro.sceneMode = intro.pendingMode;
      switchEmitter(intro, emitter);
    }
  }
  gfx::drawTrails(intro.frame, intro.emitters);
}

// The animations move on after the frame is finished; the frame itself is left alone.
void renderFrame(Intro& intro) {
  moveCentrePoint(intro);
  intro.frame.fill(0, 0, 0, 0);
  drawScene(intro);
  gfx::ScrollLayout layout = gfx::drawScrollText(intro.frame, intro.scrollLine, intro.glyphImages, intro.scroller);
  gfx::drawLogo(intro.frame, intro.logo, layout.phase);
  gfx::advanceScroll(intro.scroller, layout.length);
}

void triggerNextScene(Intro& intro) {
  switch (intro.sceneMode) {
    case EffectMode::kLissajousTrails:
      intro.pendingMode = EffectMode::kFlyOutTrails;
      for (gfx::TrailEmitter& emitter : intro.emitters) emitter.setFade(true);
      break;
    case EffectMode::kFlyOutTrails:
      intro.pendingMode = EffectMode::kStarfield;
      for (gfx::TrailEmitter& emitter : intro.emitters) emitter.setFade(true);
      break;
    case EffectMode::kStarfield:
      intro.pendingMode = EffectMode::kLissajousTrails;  // the starfield ends without a fade
      break;
    default:
      break;
  }
  intro.sceneFrame = 0;
}

}  // namespace

bool startIntroPicture(Intro& intro, const assets::IntroContent& content, uint32_t tickCountMs) {
  intro = Intro{};
  if (!assets::checkIntroContent(content)) return false;
  bool ok = createSurfaces(intro, content);
  intro.scrollLine = gfx::layOutScrollText(content.scrollText, content.font, intro.glyphImages);
  intro.sceneMode = EffectMode::kLissajousTrails;
  intro.random.randomCursor = static_cast<int32_t>(tickCountMs % gfx::kRandomTableSize);
  // No fade: the first scene starts at full colour.
  for (gfx::TrailEmitter& emitter : intro.emitters) emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
  gfx::buildStarfield(intro.stars, intro.starRandom);
  intro.started = ok;
  return ok;
}

const uint8_t* runFramePass(Intro& intro) {
  if (!intro.started) return nullptr;
  if (intro.sceneFrame == kSceneFrames) triggerNextScene(intro);
  renderFrame(intro);
  gfx::advanceWavePhase(intro.scroller);
  intro.sceneFrame += 1;
  return intro.frame.pixels;
}

}  // namespace intro
