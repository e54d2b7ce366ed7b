#include "assets/show.h"

#include <string>

namespace assets {

using base::refuse;
using base::Status;

namespace {

bool isTrailEffect(SceneEffect effect) {
  return effect == SceneEffect::kLissajousTrails || effect == SceneEffect::kFlyOutTrails;
}

bool isEffect(SceneEffect effect) { return static_cast<uint8_t>(effect) <= static_cast<uint8_t>(SceneEffect::kRotozoom); }

bool isFade(SceneFade fade) {
  return fade == SceneFade::kCut || fade == SceneFade::kBlack || fade == SceneFade::kTrails;
}

bool within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

std::string range(int32_t low, int32_t high) { return std::to_string(low) + ".." + std::to_string(high); }

Status outOfRange(const std::string& field, int32_t value, int32_t low, int32_t high) {
  return refuse(field + " is " + std::to_string(value) + ", outside " + range(low, high));
}

// 0 always passes (the effect's own value); any other value must lie in the effect's range,
// and an effect without the key takes only 0.
Status checkKey(const std::string& field, int32_t value, const std::optional<EffectKeyRange>& keyRange) {
  if (value == 0) return {};
  if (!keyRange) return refuse(field + " is " + std::to_string(value) + ", which its effect does not take");
  return within(value, keyRange->low, keyRange->high) ? Status{} : outOfRange(field, value, keyRange->low, keyRange->high);
}

Status checkScene(const ShowContent& show, size_t n) {
  const SceneContent& scene = show.scenes[n];
  const std::string name = "scene " + std::to_string(n + 1);
  if (!isEffect(scene.effect)) {
    return refuse(name + " effect is none of lissajous, flyout, starfield, rasterbars, plasma, vectorballs, rotozoom");
  }
  if (!isFade(scene.fade)) return refuse(name + " fade is none of cut, black, trails");
  if (!within(scene.frames, 1, kMaxSceneFrames)) return outOfRange(name + " frames", scene.frames, 1, kMaxSceneFrames);
  if (scene.fade == SceneFade::kTrails && !isTrailEffect(scene.effect)) {
    return refuse(name + " fade is trails, which only a trail scene has");
  }
  const SceneContent& previous = show.scenes[(n + show.scenes.size() - 1) % show.scenes.size()];
  if (previous.fade == SceneFade::kTrails && scene.frames < kSceneFadeFrames) {
    return refuse(name + " frames is " + std::to_string(scene.frames) +
                  ", under the 20 the trails fade before it takes (" + range(kSceneFadeFrames, kMaxSceneFrames) + ")");
  }
  // Written so that a NaN is refused too.
  if (!(scene.speed >= 0.1f && scene.speed <= 10.0f)) {
    return refuse(name + " speed is " + std::to_string(scene.speed) + ", outside 0.1..10");
  }
  if (!scene.palette.empty()) {
    if (!takesPalette(scene.effect)) return refuse(name + " has a palette, which its effect does not take");
    if (scene.palette.size() < kMinPaletteStops || scene.palette.size() > kMaxPaletteStops) {
      return refuse(name + " palette has " + std::to_string(scene.palette.size()) + " stops, outside 2..16");
    }
    for (uint32_t stop : scene.palette) {
      if (stop > 0xffffff) return refuse(name + " palette holds a colour past #ffffff");
    }
  }
  if (Status s = checkKey(name + " count", scene.count, countRangeOf(scene.effect)); !s) return s;
  if (Status s = checkKey(name + " size", scene.size, sizeRangeOf(scene.effect)); !s) return s;
  if (scene.effect == SceneEffect::kRotozoom) {
    if (!within(scene.picture, 0, static_cast<int32_t>(show.pictures.size()))) {
      return outOfRange(name + " picture", scene.picture, 0, static_cast<int32_t>(show.pictures.size()));
    }
  } else if (scene.picture != 0) {
    return refuse(name + " has a picture, which only the rotozoom takes");
  }
  return {};
}

Status checkScroller(const ShowContent& show, const ScrollerContent& scroller, size_t n) {
  const std::string name = "scroller " + std::to_string(n + 1);
  if (scroller.text.size() > kMaxScrollTextBytes) {
    return refuse(name + " text is " + std::to_string(scroller.text.size()) + " bytes, over 65536");
  }
  if (!within(scroller.font, 0, static_cast<int32_t>(show.fonts.size()))) {
    return outOfRange(name + " font", scroller.font, 0, static_cast<int32_t>(show.fonts.size()));
  }
  if (!within(scroller.y, 0, 479)) return outOfRange(name + " y", scroller.y, 0, 479);
  if (!within(scroller.amplitude, 0, 240)) return outOfRange(name + " amplitude", scroller.amplitude, 0, 240);
  if (!within(scroller.phaseStep, 0, 399)) return outOfRange(name + " phase_step", scroller.phaseStep, 0, 399);
  if (!within(scroller.waveSpeed, 0, 399)) return outOfRange(name + " wave_speed", scroller.waveSpeed, 0, 399);
  if (!within(scroller.speed, 1, 32)) return outOfRange(name + " speed", scroller.speed, 1, 32);
  return {};
}

}  // namespace

std::optional<EffectKeyRange> countRangeOf(SceneEffect effect) {
  switch (effect) {
    case SceneEffect::kRasterBars:
      return EffectKeyRange{1, 32, 6};  // bars
    case SceneEffect::kVectorBalls:
      return EffectKeyRange{4, 128, 64};  // balls
    default:
      return std::nullopt;
  }
}

std::optional<EffectKeyRange> sizeRangeOf(SceneEffect effect) {
  switch (effect) {
    case SceneEffect::kRasterBars:
      return EffectKeyRange{4, 120, 32};  // a bar's rows
    case SceneEffect::kPlasma:
      return EffectKeyRange{1, 16, 4};  // the pattern's scale: larger is broader
    case SceneEffect::kVectorBalls:
      return EffectKeyRange{2, 32, 8};  // a ball's radius in pixels
    case SceneEffect::kRotozoom:
      return EffectKeyRange{10, 400, 100};  // the zoom at its widest, in percent
    default:
      return std::nullopt;
  }
}

bool takesPalette(SceneEffect effect) {
  return effect == SceneEffect::kRasterBars || effect == SceneEffect::kPlasma || effect == SceneEffect::kVectorBalls;
}

SceneFade defaultFadeOf(SceneEffect effect) { return isTrailEffect(effect) ? SceneFade::kTrails : SceneFade::kCut; }

Status checkShowContent(const ShowContent& show) {
  if (show.scenes.empty() || show.scenes.size() > kMaxScenes) {
    return refuse("show has " + std::to_string(show.scenes.size()) + " scenes, outside 1..256");
  }
  for (size_t n = 0; n < show.scenes.size(); ++n) {
    if (Status s = checkScene(show, n); !s) return s;
  }
  if (show.scrollers.size() > kMaxScrollers) {
    return refuse("show has " + std::to_string(show.scrollers.size()) + " scrollers, outside 0..4");
  }
  for (size_t n = 0; n < show.scrollers.size(); ++n) {
    if (Status s = checkScroller(show, show.scrollers[n], n); !s) return s;
  }
  if (show.fonts.size() > kMaxShowFonts) {
    return refuse("show has " + std::to_string(show.fonts.size()) + " further fonts, outside 0..4");
  }
  for (size_t n = 0; n < show.fonts.size(); ++n) {
    if (Status s = checkFontContent(show.fonts[n]); !s) return refuse("show font " + std::to_string(n + 1) + ": " + s.reason());
  }
  if (show.pictures.size() > kMaxShowPictures) {
    return refuse("show has " + std::to_string(show.pictures.size()) + " pictures, outside 0..4");
  }
  for (size_t n = 0; n < show.pictures.size(); ++n) {
    if (Status s = checkLogoContent(show.pictures[n]); !s) {
      return refuse("show picture " + std::to_string(n + 1) + ": " + s.reason());
    }
  }
  const LogoPlacement& logo = show.logo;
  if (logo.x && !within(*logo.x, -640, 639)) return outOfRange("logo x", *logo.x, -640, 639);
  if (!within(logo.bottom, 0, 479)) return outOfRange("logo bottom", logo.bottom, 0, 479);
  if (!within(logo.bob, 0, 200)) return outOfRange("logo bob", logo.bob, 0, 200);
  return {};
}

ShowContent builtInShow(const IntroContent& content) {
  ShowContent show;
  for (SceneEffect effect : {SceneEffect::kLissajousTrails, SceneEffect::kFlyOutTrails, SceneEffect::kStarfield}) {
    SceneContent scene;
    scene.effect = effect;
    scene.fade = defaultFadeOf(effect);
    show.scenes.push_back(scene);
  }
  ScrollerContent scroller;
  scroller.text = content.scrollText;
  show.scrollers.push_back(scroller);
  return show;
}

}  // namespace assets
