#include "gfx/starfield.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gfx/random.h"
#include "gfx/surface.h"
#include "gfx/tables.h"

namespace {

class StarfieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::buildStarfieldTables();
    ASSERT_TRUE(frame.create(640, 480, 0));
    frame.fill(0, 0, 0, 0);
  }
  uint32_t pixel(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, frame.pixels + (y * 640 + x) * 4, 4);
    return v;
  }
  gfx::Surface frame;
};

TEST_F(StarfieldTest, ProjectsWithTruncatingPerspectiveDivision) {
  struct Case {
    int32_t x, y, z, screenX, screenY;
  };
  for (Case c : {Case{10, -5, 200, 326, 237}, {2, 1, 1, 576, 368}, {3, -1, 1, 704, 112}, {-240, -240, 1, -30400, -30480},
                 {399, 239, 200, 575, 392}}) {
    std::array<gfx::Star, 1> stars{gfx::Star{c.x, c.y, c.z, 0, 0}};
    gfx::projectStars(stars);
    EXPECT_EQ(stars[0].screenX, c.screenX) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(stars[0].screenY, c.screenY) << c.x << "," << c.y << "," << c.z;
  }
}

TEST_F(StarfieldTest, DrawsTwoByTwoBlocksOnlyInsideTheBounds) {
  struct Case {
    int32_t screenX, screenY;
    bool drawn;
  };
  for (Case c : {Case{0, 100, false}, {1, 100, true}, {638, 100, true}, {639, 100, false}, {100, 0, true},
                 {100, 478, true}, {100, 479, false}, {100, -1, false}, {-5, 10, false}, {704, 368, false}}) {
    frame.fill(0, 0, 0, 0);
    std::array<gfx::Star, 1> stars{gfx::Star{1, 1, 200, c.screenX, c.screenY}};
    gfx::drawStars(stars, frame, 0, 0, 640, 480);
    uint32_t colour = gfx::DepthShadeTable[200];
    EXPECT_EQ(colour, 0x010101u);
    int lit = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) lit += pixel(x, y) != 0;
    }
    EXPECT_EQ(lit, c.drawn ? 4 : 0) << c.screenX << "," << c.screenY;
    if (c.drawn) {
      EXPECT_EQ(pixel(c.screenX, c.screenY), colour);
      EXPECT_EQ(pixel(c.screenX + 1, c.screenY + 1), colour);
    }
  }
}

TEST_F(StarfieldTest, ShadesByDepthAndLaterStarsCoverEarlierOnes) {
  std::array<gfx::Star, 2> stars{gfx::Star{0, 0, 1, 10, 10}, gfx::Star{0, 0, 100, 11, 11}};
  gfx::drawStars(stars, frame, 0, 0, 640, 480);
  EXPECT_EQ(pixel(10, 10), gfx::DepthShadeTable[1]);
  EXPECT_EQ(pixel(11, 11), gfx::DepthShadeTable[100]);
  EXPECT_EQ(pixel(11, 10), gfx::DepthShadeTable[1]);
}

// A frame of another width steps its own rows: the block lands on the star's row and the
// next, nowhere else.
TEST(StarfieldDraw, StepsRowsOfTheFramesOwnWidth) {
  gfx::buildStarfieldTables();
  gfx::Surface narrow;
  ASSERT_TRUE(narrow.create(33, 7, 0));
  narrow.fill(0, 0, 0, 0);
  std::array<gfx::Star, 1> stars{gfx::Star{0, 0, 1, 5, 4}};
  gfx::drawStars(stars, narrow, 0, 0, 33, 7);
  auto* pixels = reinterpret_cast<const uint32_t*>(narrow.pixels);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 33; ++x) {
      const bool inBlock = (x == 5 || x == 6) && (y == 4 || y == 5);
      EXPECT_EQ(pixels[y * 33 + x], inBlock ? gfx::DepthShadeTable[1] : 0u) << x << "," << y;
    }
  }
}

TEST_F(StarfieldTest, BoundsBeyondTheFrameAreCutToIt) {
  std::array<gfx::Star, 2> stars{gfx::Star{0, 0, 1, 639, 479}, gfx::Star{0, 0, 1, 700, 10}};
  gfx::drawStars(stars, frame, -100, -100, 10000, 10000);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, y), 0u);
  }
}

TEST(StarMotion, ComesTwoUnitsNearerAndRestartsFarAway) {
  struct Case {
    int32_t z, next;
  };
  for (Case c : {Case{3, 1}, {2, 200}, {1, 200}, {200, 198}, {4, 2}}) {
    std::array<gfx::Star, 1> stars{gfx::Star{1, 1, c.z, 0, 0}};
    gfx::moveStars(stars);
    EXPECT_EQ(stars[0].z, c.next) << "from " << c.z;
  }
}

TEST(StarfieldBuild, PlacesStarsOffTheAxesWithDepthsInStarOrder) {
  std::array<gfx::Star, gfx::kStarCount> stars;
  gfx::RuntimeRandom random;
  gfx::buildStarfield(stars, random);
  // The unseeded rand() starts 41, 18467: the first star is (41 - 240, 18467 mod 480 - 240).
  EXPECT_EQ(stars[0].x, -199);
  EXPECT_EQ(stars[0].y, -13);
  for (int i = 0; i < gfx::kStarCount; ++i) {
    EXPECT_EQ(stars[i].z, i + 1);
    EXPECT_NE(stars[i].x, 0);
    EXPECT_NE(stars[i].y, 0);
    EXPECT_GE(stars[i].x, -240);
    EXPECT_LE(stars[i].x, 399);
    EXPECT_GE(stars[i].y, -240);
    EXPECT_LE(stars[i].y, 239);
  }
  // The shades come with the stars.
  EXPECT_EQ(gfx::DepthShadeTable[100], 0x808080u);
}

TEST(StarfieldBuild, DiscardsADrawOnAnAxisAndKeepsTheDepth) {
  // Find where the generator first yields a draw with x or y on an axis, and check the
  // star placed there took the next draw instead.
  gfx::RuntimeRandom draws;
  int drawsBefore = -1;
  int32_t nextX = 0, nextY = 0;
  for (int star = 0; star < 20000 && drawsBefore < 0; ++star) {
    int32_t x = gfx::randomMod(draws, 640) - 240;
    int32_t y = gfx::randomMod(draws, 480) - 240;
    if (x == 0 || y == 0) {
      drawsBefore = star;
      nextX = gfx::randomMod(draws, 640) - 240;
      nextY = gfx::randomMod(draws, 480) - 240;
    }
  }
  ASSERT_GE(drawsBefore, 0);
  ASSERT_TRUE(nextX != 0 && nextY != 0);
  std::vector<gfx::Star> stars(drawsBefore + 1);
  gfx::RuntimeRandom random;
  gfx::buildStarfield(stars, random);
  EXPECT_EQ(stars[drawsBefore].x, nextX);
  EXPECT_EQ(stars[drawsBefore].y, nextY);
  EXPECT_EQ(stars[drawsBefore].z, drawsBefore % gfx::kDeepestStar + 1);
}

}  // namespace
