#include "intro/intro.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "gfx/effect_tables.h"
#include "gfx/frame.h"
#include "gfx/tables.h"

namespace intro {

namespace {

constexpr int32_t kCentreRadius = 50;

EffectMode modeOf(assets::SceneEffect effect) {
  switch (effect) {
    case assets::SceneEffect::kLissajousTrails:
      return EffectMode::kLissajousTrails;
    case assets::SceneEffect::kFlyOutTrails:
      return EffectMode::kFlyOutTrails;
    case assets::SceneEffect::kRasterBars:
      return EffectMode::kRasterBars;
    case assets::SceneEffect::kPlasma:
      return EffectMode::kPlasma;
    case assets::SceneEffect::kVectorBalls:
      return EffectMode::kVectorBalls;
    case assets::SceneEffect::kRotozoom:
      return EffectMode::kRotozoom;
    default:
      break;
  }
  return EffectMode::kStarfield;
}

// A scene's count or size, or its effect's own when the scene leaves it at 0.
int32_t keyOf(int32_t value, const std::optional<assets::EffectKeyRange>& range) {
  return value != 0 || !range ? value : range->fallback;
}

// The planes of the pictures the show's rotozoom scenes turn, made once before the first frame.
void makeRotozoomTiles(Intro& intro, const assets::IntroContent& content, const assets::ShowContent& show) {
  intro.rotozoomTiles.resize(show.pictures.size() + 1);
  for (const assets::SceneContent& scene : show.scenes) {
    if (scene.effect != assets::SceneEffect::kRotozoom) continue;
    const auto n = static_cast<size_t>(scene.picture);
    if (!intro.rotozoomTiles[n].texels.empty()) continue;
    intro.rotozoomTiles[n] = gfx::makeRotozoomTile(n == 0 ? content.logo : show.pictures[n - 1]);
  }
}

// The balls' pictures for the largest balls of any scene, made once before the first frame.
void makeBallSprites(Intro& intro, const assets::ShowContent& show) {
  int32_t largest = 0;
  for (const assets::SceneContent& scene : show.scenes) {
    if (scene.effect != assets::SceneEffect::kVectorBalls) continue;
    largest = std::max(largest, keyOf(scene.size, assets::sizeRangeOf(scene.effect)));
  }
  if (largest > 0) intro.ballSprites = gfx::makeBallSprites(largest);
}

// The drawn scene's effect starts afresh with the scene's keys; its pace becomes a whole
// number of fine phase steps here, once.
void startSceneEffect(Intro& intro) {
  const assets::SceneContent& scene = intro.scenes[intro.drawnScene];
  const int32_t step = gfx::phaseStepOf(scene.speed);
  intro.motionStep = step;
  intro.motionCarry = 0;
  const int32_t count = keyOf(scene.count, assets::countRangeOf(scene.effect));
  const int32_t size = keyOf(scene.size, assets::sizeRangeOf(scene.effect));
  switch (intro.sceneMode) {
    case EffectMode::kRasterBars:
      gfx::startRasterBars(intro.rasterBars, scene.palette, count, size, step);
      break;
    case EffectMode::kPlasma:
      gfx::startPlasma(intro.plasma, scene.palette, size, step);
      break;
    case EffectMode::kVectorBalls:
      gfx::startVectorBalls(intro.vectorBalls, scene.palette, count, size, step);
      break;
    case EffectMode::kRotozoom:
      gfx::startRotozoom(intro.rotozoom, size, step);
      break;
    default:
      break;
  }
}

const gfx::RotozoomTile& drawnRotozoomTile(const Intro& intro) {
  return intro.rotozoomTiles[static_cast<size_t>(intro.scenes[intro.drawnScene].picture)];
}

// The effects drawn over the whole frame rather than on black.
bool fillsFrame(EffectMode mode) {
  return mode == EffectMode::kRasterBars || mode == EffectMode::kPlasma || mode == EffectMode::kVectorBalls ||
         mode == EffectMode::kRotozoom;
}

// Whether the effect drawn writes every pixel of the frame, which then needs no clearing.
bool coversFrame(const Intro& intro) {
  return intro.sceneMode == EffectMode::kPlasma ||
         (intro.sceneMode == EffectMode::kRotozoom && !drawnRotozoomTile(intro).texels.empty());
}

bool createSurfaces(Intro& intro, const assets::IntroContent& content) {
  bool ok = intro.frame.create(gfx::kFrameWidth, gfx::kFrameHeight, 0);
  intro.frame.fill(0, 0, 0, 0);
  ok = gfx::loadLogoImage(content.logo, intro.logo) && ok;
  return gfx::loadGlyphImages(content.font, intro.glyphImages) && ok;
}

// The glyph images a scroller draws with: the content's font's, or the show's font n's.
const std::vector<gfx::Surface>& glyphsOf(const Intro& intro, int32_t font) {
  return font == 0 ? intro.glyphImages : intro.showFontGlyphs[static_cast<size_t>(font - 1)];
}

bool loadShowFonts(Intro& intro, const assets::ShowContent& show) {
  bool ok = true;
  intro.showFontGlyphs.clear();
  intro.showFontGlyphs.resize(show.fonts.size());
  for (size_t n = 0; n < show.fonts.size(); ++n) ok = gfx::loadGlyphImages(show.fonts[n], intro.showFontGlyphs[n]) && ok;
  return ok;
}

void layOutScrollers(Intro& intro, const assets::IntroContent& content, const assets::ShowContent& show) {
  for (const assets::ScrollerContent& scroller : show.scrollers) {
    ScrollerRun run;
    run.font = scroller.font;
    const assets::FontContent& font = scroller.font == 0 ? content.font : show.fonts[static_cast<size_t>(scroller.font - 1)];
    run.line = gfx::layOutScrollText(scroller.text, font, glyphsOf(intro, scroller.font));
    run.scroller.baseRow = scroller.y;
    run.scroller.swing = scroller.amplitude;
    run.scroller.phasePerCharacter = scroller.phaseStep;
    run.scroller.waveStep = scroller.waveSpeed;
    run.scroller.scrollStep = scroller.speed;
    intro.scrollers.push_back(std::move(run));
  }
}

gfx::LogoPlace placeOf(const assets::LogoPlacement& logo) {
  gfx::LogoPlace place;
  place.centred = !logo.x.has_value();
  place.left = logo.x.value_or(0);
  place.lift = logo.bottom;
  place.swing = logo.bob;
  return place;
}

void moveCentrePoint(Intro& intro) {
  intro.centreX = gfx::kFrameWidth / 2 + gfx::SineTable[intro.centrePhase] * kCentreRadius / 1000;
  intro.centreY = gfx::kFrameHeight / 2 +
                  gfx::SineTable[(intro.centrePhase + gfx::kSineTableSize / 4) % gfx::kSineTableSize] * kCentreRadius / 1000;
  intro.centrePhase = (intro.centrePhase + 1) % gfx::kSineTableSize;
}

// The scene the last trigger named starts being drawn.
void startPendingScene(Intro& intro) {
  intro.sceneMode = intro.pendingMode;
  intro.drawnScene = intro.timelineScene;
  intro.switchPending = false;
  startSceneEffect(intro);
}

void switchEmitter(Intro& intro, gfx::TrailEmitter& emitter) {
  emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
  emitter.setFade(false);
}

// This frame's share of `units` a frame at the scene's pace, whole, the rest carried.
int32_t takeMotion(Intro& intro, int32_t units) {
  intro.motionCarry += intro.motionStep * units;
  const int32_t whole = intro.motionCarry >> 8;
  intro.motionCarry &= 255;
  return whole;
}

void drawScene(Intro& intro) {
  if (intro.sceneMode == EffectMode::kStarfield) {
    gfx::projectStars(intro.stars);
    gfx::drawStars(intro.stars, intro.frame, 0, 0, gfx::kFrameWidth, gfx::kFrameHeight);
    // Depth units, not whole steps, so a slow starfield still moves every frame.
    gfx::moveStars(intro.stars, takeMotion(intro, gfx::kStarDepthStep));
  } else if (intro.sceneMode == EffectMode::kRasterBars) {
    gfx::drawRasterBars(intro.rasterBars, intro.frame);
    gfx::advanceRasterBars(intro.rasterBars);
  } else if (intro.sceneMode == EffectMode::kPlasma) {
    gfx::drawPlasma(intro.plasma, intro.frame);
    gfx::advancePlasma(intro.plasma);
  } else if (intro.sceneMode == EffectMode::kVectorBalls) {
    gfx::drawVectorBalls(intro.vectorBalls, intro.ballSprites, intro.frame);
    gfx::advanceVectorBalls(intro.vectorBalls);
  } else if (intro.sceneMode == EffectMode::kRotozoom) {
    gfx::drawRotozoom(intro.rotozoom, drawnRotozoomTile(intro), intro.frame);
    gfx::advanceRotozoom(intro.rotozoom);
  } else {
    // Every emitter moves in the mode the frame began with, even after an earlier one
    // has ended its fade-out and switched the scene.
    const auto mode = static_cast<int32_t>(intro.sceneMode);
    const int32_t steps = takeMotion(intro, 1);
    for (gfx::TrailEmitter& emitter : intro.emitters) {
      if (emitter.advance(mode, intro.centreX, intro.centreY, steps)) {
        startPendingScene(intro);
        switchEmitter(intro, emitter);
      }
    }
    gfx::drawTrails(intro.frame, intro.emitters);
  }
  // A cut (or the end of a fade through black) changes the scene once the trigger frame is
  // drawn; trails coming in take fresh motion and keep their fade as it stands.
  if (intro.switchPending && intro.switchFade != assets::SceneFade::kTrails) {
    startPendingScene(intro);
    for (gfx::TrailEmitter& emitter : intro.emitters) emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
  }
}

// Steps into a fade through black this frame is, 1..20 (20 is black: the trigger frame), or
// 0 outside one. Read before the scene is drawn, which may start the next one.
int32_t blackStepOf(const Intro& intro) {
  if (intro.switchPending && intro.switchFade == assets::SceneFade::kBlack) return assets::kSceneFadeFrames;
  const assets::SceneContent& scene = intro.scenes[intro.timelineScene];
  if (scene.fade != assets::SceneFade::kBlack) return 0;
  const int32_t left = scene.frames - intro.sceneFrame;  // frames before the trigger, 1..frames
  return left < assets::kSceneFadeFrames ? assets::kSceneFadeFrames - left : 0;
}

// Keeps (20 - step)/20 of every colour byte of the frame; alpha stays as it is.
void darkenFrame(gfx::Surface& frame, int32_t step) {
  const int32_t keep = assets::kSceneFadeFrames - step;
  uint8_t* p = frame.pixels;
  const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  for (size_t i = 0; i < pixels; ++i, p += 4) {
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * keep / assets::kSceneFadeFrames);
  }
}

// The animations move on after the frame is finished; the frame itself is left alone.
void renderFrame(Intro& intro) {
  moveCentrePoint(intro);
  if (!coversFrame(intro)) intro.frame.fill(0, 0, 0, 0);
  const bool showLogo = intro.scenes[intro.drawnScene].logo;
  const int32_t blackStep = blackStepOf(intro);
  drawScene(intro);
  if (blackStep > 0 && intro.frame.pixels != nullptr) darkenFrame(intro.frame, blackStep);
  int32_t phase = intro.logoPhase;
  // Over the trails and the stars a glyph's black box hides next to nothing, and those
  // scenes keep the pixels they always had; over the effects that fill the frame the
  // effect shows through it.
  const gfx::GlyphGround glyphGround = fillsFrame(intro.sceneMode) ? gfx::GlyphGround::kSeeThrough : gfx::GlyphGround::kOpaque;
  for (size_t k = 0; k < intro.scrollers.size(); ++k) {
    ScrollerRun& run = intro.scrollers[k];
    gfx::ScrollLayout layout =
        gfx::drawScrollText(intro.frame, run.line, glyphsOf(intro, run.font), run.scroller, glyphGround);
    if (k == 0) phase = layout.phase;
    gfx::advanceScroll(run.scroller, layout.length);
  }
  if (showLogo) gfx::drawLogo(intro.frame, intro.logo, phase, intro.logoPlace);
}

void triggerNextScene(Intro& intro) {
  const assets::SceneContent& ending = intro.scenes[intro.timelineScene];
  intro.timelineScene = (intro.timelineScene + 1) % intro.scenes.size();
  intro.pendingMode = modeOf(intro.scenes[intro.timelineScene].effect);
  intro.switchFade = ending.fade;
  intro.switchPending = true;
  if (ending.fade == assets::SceneFade::kTrails) {
    for (gfx::TrailEmitter& emitter : intro.emitters) emitter.setFade(true);
  }
  intro.sceneFrame = 0;
}

}  // namespace

bool startIntroPicture(Intro& intro, const assets::IntroContent& content, const assets::ShowContent& show,
                       uint32_t tickCountMs) {
  intro = Intro{};
  if (!assets::checkIntroContent(content) || !assets::checkShowContent(show)) return false;
  bool ok = createSurfaces(intro, content);
  ok = loadShowFonts(intro, show) && ok;
  layOutScrollers(intro, content, show);
  intro.scenes = show.scenes;
  intro.logoPlace = placeOf(show.logo);
  intro.sceneMode = modeOf(show.scenes.front().effect);
  makeRotozoomTiles(intro, content, show);
  makeBallSprites(intro, show);
  startSceneEffect(intro);
  intro.random.randomCursor = static_cast<int32_t>(tickCountMs % gfx::kRandomTableSize);
  // No fade: the first scene starts at full colour.
  for (gfx::TrailEmitter& emitter : intro.emitters) emitter.init(static_cast<int32_t>(intro.sceneMode), intro.random);
  gfx::buildStarfield(intro.stars, intro.starRandom);
  intro.started = ok;
  return ok;
}

bool startIntroPicture(Intro& intro, const assets::IntroContent& content, uint32_t tickCountMs) {
  return startIntroPicture(intro, content, assets::builtInShow(content), tickCountMs);
}

const uint8_t* runFramePass(Intro& intro) {
  if (!intro.started) return nullptr;
  if (intro.sceneFrame == intro.scenes[intro.timelineScene].frames) triggerNextScene(intro);
  renderFrame(intro);
  for (ScrollerRun& run : intro.scrollers) gfx::advanceWavePhase(run.scroller);
  intro.logoPhase = (intro.logoPhase + 1) % gfx::kSineTableSize;
  intro.sceneFrame += 1;
  return intro.frame.pixels;
}

}  // namespace intro
