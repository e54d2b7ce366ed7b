// The checks a show must pass before the frame pass draws it.
#include "assets/show.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/assets/tiny_content.h"

namespace {

assets::ShowContent tinyShow() { return assets::builtInShow(tinyContent()); }

// A show at every limit passes: the most scenes and scrollers, each field at an end of its range.
TEST(ShowCheck, PassesTheBuiltInShowAndOneAtItsLimits) {
  base::Status checked = assets::checkShowContent(tinyShow());
  EXPECT_TRUE(checked) << checked.reason();

  assets::ShowContent show;
  assets::SceneContent last;
  last.effect = assets::SceneEffect::kStarfield;
  last.fade = assets::SceneFade::kBlack;
  last.frames = 20;  // the shortest a scene after a trails fade may be
  last.speed = 10.0f;
  last.logo = false;
  show.scenes.assign(assets::kMaxScenes - 1, assets::SceneContent{});
  show.scenes.front().frames = 1;  // after the black one at the end
  show.scenes[1].frames = 20;
  show.scenes[2].frames = assets::kMaxSceneFrames;
  show.scenes[2].speed = 0.1f;
  show.scenes.push_back(last);
  assets::ScrollerContent scroller;
  scroller.text.assign(assets::kMaxScrollTextBytes, 'a');
  scroller.y = 479;
  scroller.amplitude = 240;
  scroller.phaseStep = 399;
  scroller.waveSpeed = 0;
  scroller.speed = 32;
  show.scrollers.assign(assets::kMaxScrollers, scroller);
  show.logo.x = -640;
  show.logo.bottom = 479;
  show.logo.bob = 200;
  checked = assets::checkShowContent(show);
  EXPECT_TRUE(checked) << checked.reason();
}

// Each case spoils one field of the built-in show; the check must refuse it, naming the field.
TEST(ShowCheck, RefusesEachFieldOutsideItsRange) {
  struct Case {
    std::function<void(assets::ShowContent&)> spoil;
    const char* reason;  // part of the reason given
  };
  const Case cases[] = {
      {[](assets::ShowContent& s) { s.scenes.clear(); }, "show has 0 scenes, outside 1..256"},
      {[](assets::ShowContent& s) { s.scenes.resize(257, s.scenes[2]); }, "257 scenes"},
      {[](assets::ShowContent& s) { s.scenes[1].frames = 0; }, "scene 2 frames is 0, outside 1..100000"},
      {[](assets::ShowContent& s) { s.scenes[2].frames = 100001; }, "scene 3 frames is 100001"},
      {[](assets::ShowContent& s) { s.scenes[0].effect = static_cast<assets::SceneEffect>(7); }, "scene 1 effect"},
      {[](assets::ShowContent& s) { s.scenes[0].fade = static_cast<assets::SceneFade>(7); }, "scene 1 fade is none"},
      {[](assets::ShowContent& s) { s.scenes[2].fade = assets::SceneFade::kTrails; },
       "scene 3 fade is trails, which only a trail scene has"},
      // Scene 2 comes after scene 1's trails fade, which lasts 20 frames into it.
      {[](assets::ShowContent& s) { s.scenes[1].frames = 19; }, "scene 2 frames is 19, under the 20"},
      {[](assets::ShowContent& s) { s.scenes[2].speed = 0.05f; }, "scene 3 speed"},
      {[](assets::ShowContent& s) { s.scenes[0].speed = 10.5f; }, "scene 1 speed"},
      {[](assets::ShowContent& s) { s.scenes[0].speed = std::nanf(""); }, "scene 1 speed"},
      {[](assets::ShowContent& s) { s.scrollers.resize(5); }, "show has 5 scrollers, outside 0..4"},
      {[](assets::ShowContent& s) { s.scrollers[0].text.assign(65537, 'a'); }, "scroller 1 text is 65537 bytes"},
      {[](assets::ShowContent& s) { s.scrollers[0].font = 1; }, "scroller 1 font is 1, outside 0..0"},
      {[](assets::ShowContent& s) { s.fonts.resize(5); }, "show has 5 further fonts, outside 0..4"},
      {[](assets::ShowContent& s) { s.scrollers[0].y = -1; }, "scroller 1 y is -1, outside 0..479"},
      {[](assets::ShowContent& s) { s.scrollers[0].amplitude = 241; }, "scroller 1 amplitude is 241"},
      {[](assets::ShowContent& s) { s.scrollers[0].phaseStep = 400; }, "scroller 1 phase_step is 400"},
      {[](assets::ShowContent& s) { s.scrollers[0].waveSpeed = -1; }, "scroller 1 wave_speed is -1"},
      {[](assets::ShowContent& s) { s.scrollers[0].speed = 0; }, "scroller 1 speed is 0, outside 1..32"},
      {[](assets::ShowContent& s) { s.scrollers[0].speed = 33; }, "scroller 1 speed is 33"},
      {[](assets::ShowContent& s) { s.logo.x = 640; }, "logo x is 640, outside -640..639"},
      {[](assets::ShowContent& s) { s.logo.bottom = 480; }, "logo bottom is 480, outside 0..479"},
      {[](assets::ShowContent& s) { s.logo.bob = 201; }, "logo bob is 201, outside 0..200"},
      // The effects' own keys: scene 3 becomes each effect in turn.
      {[](assets::ShowContent& s) { s.scenes[2].palette = {0x102040}; }, "scene 3 has a palette, which its effect"},
      {[](assets::ShowContent& s) {
         s.scenes[2].effect = assets::SceneEffect::kPlasma;
         s.scenes[2].palette = {0x102040};
       },
       "scene 3 palette has 1 stops, outside 2..16"},
      {[](assets::ShowContent& s) {
         s.scenes[2].effect = assets::SceneEffect::kPlasma;
         s.scenes[2].palette.assign(17, 0);
       },
       "scene 3 palette has 17 stops"},
      {[](assets::ShowContent& s) {
         s.scenes[2].effect = assets::SceneEffect::kRasterBars;
         s.scenes[2].palette = {0, 0x1000000};
       },
       "scene 3 palette holds a colour past #ffffff"},
      {[](assets::ShowContent& s) {
         s.scenes[2].effect = assets::SceneEffect::kRasterBars;
         s.scenes[2].count = 33;
       },
       "scene 3 count is 33, outside 1..32"},
      {[](assets::ShowContent& s) { s.scenes[2].count = 5; }, "scene 3 count is 5, which its effect does not take"},
      {[](assets::ShowContent& s) {
         s.scenes[2].effect = assets::SceneEffect::kVectorBalls;
         s.scenes[2].size = 1;
       },
       "scene 3 size is 1, outside 2..32"},
      {[](assets::ShowContent& s) {
         s.scenes[2].effect = assets::SceneEffect::kRotozoom;
         s.scenes[2].picture = 1;
       },
       "scene 3 picture is 1, outside 0..0"},
      {[](assets::ShowContent& s) { s.scenes[2].picture = 1; }, "scene 3 has a picture, which only the rotozoom"},
      {[](assets::ShowContent& s) { s.fonts.resize(1); }, "show font 1: font sheet must be"},
      {[](assets::ShowContent& s) { s.pictures.resize(5); }, "show has 5 pictures, outside 0..4"},
      {[](assets::ShowContent& s) { s.pictures.resize(1); }, "show picture 1: logo must be"},
  };
  for (const Case& c : cases) {
    assets::ShowContent show = tinyShow();
    c.spoil(show);
    const base::Status checked = assets::checkShowContent(show);
    ASSERT_FALSE(checked) << c.reason;
    EXPECT_NE(checked.reason().find(c.reason), std::string::npos) << checked.reason();
    EXPECT_EQ(checked.reason().find('\n'), std::string::npos) << checked.reason();
  }
}

}  // namespace
