#include "intro/show_flashes.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/built_in_content.h"
#include "assets/show.h"

namespace {

const assets::IntroContent& builtIn() {
  static const assets::IntroContent content = assets::builtInContent();
  return content;
}

TEST(ShowFlashes, TheBuiltInShowPassesOverItsWholeRound) {
  const base::Result<int64_t> checked =
      intro::checkShowFlashes(builtIn(), assets::builtInShow(builtIn()));
  ASSERT_TRUE(checked) << checked.reason();
  EXPECT_EQ(*checked, 1200);
}

TEST(ShowFlashes, ChecksOneRoundOfScenesOrTenMinutes) {
  struct Case {
    int32_t scenes;
    int32_t frames;
    int64_t checked;
  };
  for (const Case c : {Case{1, 1, 1}, {3, 400, 1200}, {36, 1000, 36000}, {200, 1000, 36000}}) {
    assets::ShowContent show;
    assets::SceneContent scene;
    scene.frames = c.frames;
    show.scenes.assign(static_cast<size_t>(c.scenes), scene);
    EXPECT_EQ(intro::flashCheckFrames(show), c.checked) << c.scenes << " scenes of " << c.frames;
  }
}

TEST(ShowFlashes, NamesTheSecondAndFrameOfTheFirstFlashTooMany) {
  // A white logo filling the top of the screen over the starfield, shown and hidden every
  // third frame: a flash twice every 12 frames.
  assets::IntroContent content = builtIn();
  content.logo.width = 640;
  content.logo.height = 300;
  content.logo.image.assign(640 * 300, 1);
  content.logo.palette = {0, 0, 0, 255, 255, 255};
  assets::ShowContent show = assets::builtInShow(content);
  show.scenes.clear();
  for (int scene = 0; scene < 40; ++scene) {
    assets::SceneContent shown;
    shown.effect = assets::SceneEffect::kStarfield;
    shown.frames = 3;
    shown.fade = assets::SceneFade::kCut;
    shown.logo = scene % 2 == 1;
    show.scenes.push_back(shown);
  }
  const base::Result<int64_t> checked = intro::checkShowFlashes(content, show);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.reason(),
            "flashes more than 3 times a second at 0.41 s (frame 25): brightness flashes in the "
            "213x160 area at 0,0");
}

TEST(ShowFlashes, RefusesWhatThePictureCannotDrawWithItsReason) {
  assets::ShowContent show = assets::builtInShow(builtIn());
  show.scenes.clear();
  const base::Result<int64_t> noScenes = intro::checkShowFlashes(builtIn(), show);
  ASSERT_FALSE(noScenes);
  EXPECT_EQ(noScenes.reason(), assets::checkShowContent(show).reason());

  assets::IntroContent content = builtIn();
  content.logo.width = 0;
  const base::Result<int64_t> noLogo =
      intro::checkShowFlashes(content, assets::builtInShow(builtIn()));
  ASSERT_FALSE(noLogo);
  EXPECT_EQ(noLogo.reason(), assets::checkIntroContent(content).reason());
}

}  // namespace
