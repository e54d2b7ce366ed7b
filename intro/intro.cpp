#include "intro/intro.h"

#include <string>

#include "gfx/frame.h"
#include "gfx/tables.h"

namespace {

constexpr int32_t kSceneFrames = 400;  // frames between scene triggers
constexpr int32_t kCentreRadius = 50;

bool createSurfaces(Intro& intro, const IntroContent& content) {
  bool ok = intro.frame.create(kFrameWidth, kFrameHeight, 0);
  intro.frame.fill(0, 0, 0, 0);
  ok = loadLogoImage(content.logo, intro.logo) && ok;
  return loadGlyphImages(content.font, intro.glyphImages) && ok;
}

void moveCentrePoint(Intro& intro) {
  intro.centreX = kFrameWidth / 2 + SineTable[intro.centrePhase] * kCentreRadius / 1000;
  intro.centreY = kFrameHeight / 2 +
                  SineTable[(intro.centrePhase + kSineTableSize / 4) % kSineTableSize] * kCentreRadius / 1000;
  intro.centrePhase = (intro.centrePhase + 1) % kSineTableSize;
}

void switchEmitter(Intro& intro, TrailEmitter& emitter) {
  emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
  emitter.setFade(false);
}

void drawScene(Intro& intro) {
  if (intro.sceneMode == EffectMode::kStarfield) {
    projectStars(intro.stars);
    drawStars(intro.stars, intro.frame, 0, 0, kFrameWidth, kFrameHeight);
    moveStars(intro.stars);
    if (intro.pendingMode != intro.sceneMode) {
      intro.sceneMode = intro.pendingMode;
      for (TrailEmitter& emitter : intro.emitters) emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
    }
    return;
  }
  // Every emitter moves in the mode the frame began with, even after an earlier one
  // has ended its fade-out and switched the scene.
  const auto mode = static_cast<int32_t>(intro.sceneMode);
  for (TrailEmitter& emitter : intro.emitters) {
    if (emitter.advance(mode, intro.centreX, intro.centreY)) {
      intro.sceneMode = intro.pendingMode;
      switchEmitter(intro, emitter);
    }
  }
  drawTrails(intro.frame, intro.emitters);
}

// The animations move on after the frame is finished; the frame itself is left alone.
void renderFrame(Intro& intro) {
  moveCentrePoint(intro);
  intro.frame.fill(0, 0, 0, 0);
  drawScene(intro);
  ScrollLayout layout = drawScrollText(intro.frame, intro.scrollLine, intro.glyphImages, intro.scroller);
  drawLogo(intro.frame, intro.logo, layout.phase);
  advanceScroll(intro.scroller, layout.length);
}

void triggerNextScene(Intro& intro) {
  switch (intro.sceneMode) {
    case EffectMode::kLissajousTrails:
      intro.pendingMode = EffectMode::kFlyOutTrails;
      for (TrailEmitter& emitter : intro.emitters) emitter.setFade(true);
      break;
    case EffectMode::kFlyOutTrails:
      intro.pendingMode = EffectMode::kStarfield;
      for (TrailEmitter& emitter : intro.emitters) emitter.setFade(true);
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

bool startIntroPicture(Intro& intro, const IntroContent& content, uint32_t tickCountMs) {
  intro = Intro{};
  if (!checkIntroContent(content)) return false;
  bool ok = createSurfaces(intro, content);
  intro.scrollLine = layOutScrollText(content.scrollText, content.font, intro.glyphImages);
  intro.sceneMode = EffectMode::kLissajousTrails;
  intro.random.randomCursor = static_cast<int32_t>(tickCountMs % kRandomTableSize);
  // No fade: the first scene starts at full colour.
  for (TrailEmitter& emitter : intro.emitters) emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
  buildStarfield(intro.stars, intro.starRandom);
  intro.started = ok;
  return ok;
}

const uint8_t* runFramePass(Intro& intro) {
  if (!intro.started) return nullptr;
  if (intro.sceneFrame == kSceneFrames) triggerNextScene(intro);
  renderFrame(intro);
  advanceWavePhase(intro.scroller);
  intro.sceneFrame += 1;
  return intro.frame.pixels;
}
