// A show with every field away from its default, for the tests and seeds of the show's
// travel in a pack: every effect, fade and key, palettes of two to sixteen stops, the logo
// off its centre, four scrollers on three fonts and two pictures, each part unlike the
// others so that a swap or a lost field shows.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/show.h"
#include "tests/assets/tiny_content.h"

inline assets::ShowContent fullShow() {
  using assets::SceneEffect;
  using assets::SceneFade;
  auto scene = [](SceneEffect effect, int32_t frames, SceneFade fade, bool logo, float speed) {
    assets::SceneContent s;
    s.effect = effect;
    s.frames = frames;
    s.fade = fade;
    s.logo = logo;
    s.speed = speed;
    return s;
  };
  assets::ShowContent show;
  show.scenes.push_back(scene(SceneEffect::kLissajousTrails, 400, SceneFade::kTrails, true, 1.0f));
  assets::SceneContent bars = scene(SceneEffect::kRasterBars, 250, SceneFade::kBlack, false, 2.5f);
  bars.palette = {0x102030, 0xfedcba, 0x00ff7f};
  bars.count = 12;
  bars.size = 40;
  show.scenes.push_back(bars);
  assets::SceneContent plasma = scene(SceneEffect::kPlasma, 1, SceneFade::kCut, true, 0.1f);
  for (uint32_t k = 0; k < 16; ++k) plasma.palette.push_back(k * 0x0f0e0d);
  plasma.size = 16;
  show.scenes.push_back(plasma);
  assets::SceneContent balls = scene(SceneEffect::kVectorBalls, 100000, SceneFade::kBlack, true, 10.0f);
  balls.palette = {0xffffff, 0x000001};
  balls.count = 128;
  balls.size = 2;
  show.scenes.push_back(balls);
  assets::SceneContent zoom = scene(SceneEffect::kRotozoom, 77, SceneFade::kCut, false, 0.75f);
  zoom.picture = 2;
  zoom.size = 400;
  show.scenes.push_back(zoom);
  show.scenes.push_back(scene(SceneEffect::kFlyOutTrails, 30, SceneFade::kTrails, true, 3.25f));
  show.scenes.push_back(scene(SceneEffect::kStarfield, 20, SceneFade::kCut, false, 1.5f));

  const char* const texts[] = {"HI IH", "", "H\nI\x01", "HHHH"};
  const int32_t fonts[] = {0, 2, 1, 2};
  for (int32_t n = 0; n < 4; ++n) {
    assets::ScrollerContent scroller;
    scroller.text = texts[n];
    scroller.font = fonts[n];
    scroller.y = 479 - 100 * n;
    scroller.amplitude = 240 - 60 * n;
    scroller.phaseStep = 399 - n;
    scroller.waveSpeed = 7 * n;
    scroller.speed = 32 - 8 * n;
    show.scrollers.push_back(scroller);
  }
  show.logo.x = -640;
  show.logo.bottom = 479;
  show.logo.bob = 200;

  const assets::IntroContent tiny = tinyContent();
  assets::FontContent wide = tiny.font;  // one glyph more, on a sheet a column wider
  wide.sheetWidth = 5;
  wide.sheet = {1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1};
  wide.glyphs.push_back({'\n', 4, 2, 1, 2, 255});
  show.fonts = {tiny.font, wide};
  assets::LogoContent picture;
  picture.width = 2;
  picture.height = 3;
  picture.image = {1, 0, 0, 1, 1, 1};
  picture.palette = {0, 0, 0, 255, 128, 0};
  show.pictures = {tiny.logo, picture};
  return show;
}
