#include "assets/show.h"

#include <string>

namespace assets {

using base::refuse;
using base::Status;

namespace {

bool isTrailEffect(SceneEffect effect) {
  return effect == SceneEffect::kLissajousTrails || effect == SceneEffect::kFlyOutTrails;
}

bool isEffect(SceneEffect effect) { return isTrailEffect(effect) || effect == SceneEffect::kStarfield; }

bool isFade(SceneFade fade) {
  return fade == SceneFade::kCut || fade == SceneFade::kBlack || fade == SceneFade::kTrails;
}

bool within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

std::string range(int32_t low, int32_t high) { return std::to_string(low) + ".." + std::to_string(high); }

Status outOfRange(const std::string& field, int32_t value, int32_t low, int32_t high) {
  return refuse(field + " is " + std::to_string(value) + ", outside " + range(low, high));
}

Status checkScene(const ShowContent& show, size_t n) {
  const SceneContent& scene = show.scenes[n];
  const std::string name = "scene " + std::to_string(n + 1);
  if (!isEffect(scene.effect)) return refuse(name + " effect is none of lissajous, flyout, starfield");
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
  return {};
}

Status checkScroller(const ScrollerContent& scroller, size_t n) {
  const std::string name = "scroller " + std::to_string(n + 1);
  if (scroller.text.size() > kMaxScrollTextBytes) {
    return refuse(name + " text is " + std::to_string(scroller.text.size()) + " bytes, over 65536");
  }
  if (scroller.font != 0) return outOfRange(name + " font", scroller.font, 0, 0);
  if (!within(scroller.y, 0, 479)) return outOfRange(name + " y", scroller.y, 0, 479);
  if (!within(scroller.amplitude, 0, 240)) return outOfRange(name + " amplitude", scroller.amplitude, 0, 240);
  if (!within(scroller.phaseStep, 0, 399)) return outOfRange(name + " phase_step", scroller.phaseStep, 0, 399);
  if (!within(scroller.waveSpeed, 0, 399)) return outOfRange(name + " wave_speed", scroller.waveSpeed, 0, 399);
  if (!within(scroller.speed, 1, 32)) return outOfRange(name + " speed", scroller.speed, 1, 32);
  return {};
}

}  // namespace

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
    if (Status s = checkScroller(show.scrollers[n], n); !s) return s;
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
