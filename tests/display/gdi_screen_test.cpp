// The GDI window's rules: where the picture goes in a client area of any size, and when the
// screen saver's mouse has moved far enough to end it.
#include "display/gdi_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(PicturePlaceTest, FitsCentredOrByWholeFactors) {
  struct Case {
    const char* name;
    int32_t roomWidth, roomHeight;
    bool wholeFactor;
    display::PicturePlace expected;
  };
  const Case cases[] = {
      {"same size", 640, 480, false, {0, 0, 640, 480}},
      {"wider room: bars left and right", 1920, 1080, false, {240, 0, 1440, 1080}},
      {"taller room: bars above and below", 640, 1000, false, {0, 260, 640, 480}},
      {"the settings' little screen", 152, 112, false, {1, 0, 149, 112}},
      {"whole factor 2 in a 1920x1080 room", 1920, 1080, true, {320, 60, 1280, 960}},
      {"whole factor just short of 3", 1919, 1439, true, {319, 239, 1280, 960}},
      {"whole factor never below 1: hangs over alike", 320, 240, true, {-160, -120, 640, 480}},
      {"empty room", 0, 480, false, {0, 0, 0, 0}},
      {"negative room", -5, -5, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const display::PicturePlace place = display::placePicture(640, 480, c.roomWidth, c.roomHeight, c.wholeFactor);
    EXPECT_EQ(place.x, c.expected.x);
    EXPECT_EQ(place.y, c.expected.y);
    EXPECT_EQ(place.width, c.expected.width);
    EXPECT_EQ(place.height, c.expected.height);
  }
}

TEST(PicturePlaceTest, HugeRoomsDoNotOverflow) {
  const display::PicturePlace place = display::placePicture(640, 480, 2'000'000'000, 1'500'000'000, false);
  EXPECT_EQ(place.width, 2'000'000'000);
  EXPECT_EQ(place.height, 1'500'000'000);
  EXPECT_EQ(display::wholeScaleThatFits(0, 480, 100, 100), 1);
}

// The first position only places the pointer; moves within the slack on both axes keep the
// saver, one pixel beyond it on either axis ends it, measured from the first position.
TEST(SaverMouseTest, FirstMessagePlacesLaterOnesEndBeyondTheSlack) {
  display::SaverMouse mouse;
  EXPECT_FALSE(mouse.movedFar(500, 300)) << "the first message ends nothing, wherever it is";
  EXPECT_FALSE(mouse.movedFar(500 + display::SaverMouse::kSlackPixels, 300 - display::SaverMouse::kSlackPixels));
  EXPECT_FALSE(mouse.movedFar(500 - display::SaverMouse::kSlackPixels, 300));
  EXPECT_TRUE(mouse.movedFar(500, 300 + display::SaverMouse::kSlackPixels + 1));
  EXPECT_TRUE(mouse.movedFar(500 - display::SaverMouse::kSlackPixels - 1, 300));
  EXPECT_FALSE(mouse.movedFar(501, 301)) << "the rest stays where the first message put it";

  display::SaverMouse extreme;
  EXPECT_FALSE(extreme.movedFar(INT32_MIN, INT32_MIN));
  EXPECT_TRUE(extreme.movedFar(INT32_MAX, INT32_MIN));
}

}  // namespace
