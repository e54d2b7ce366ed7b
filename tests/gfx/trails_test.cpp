#include "gfx/trails.h"

#include <gtest/gtest.h>

#include <array>

#include "gfx/random.h"
#include "gfx/surface.h"
#include "gfx/tables.h"

namespace {

TEST(TrailPush, DarkensEachPointByItsPlaceInTheTrail) {
  gfx::TrailEmitter e;
  e.push(1, 2, 255, 100, 20);
  // The point pushed first, seen at places 1, 2 and 3 of the trail.
  uint8_t expected[] = {255, 242, 217, 184};
  for (int place = 1; place < 4; ++place) {
    e.push(0, 0, 0, 0, 0);
    EXPECT_EQ(e.points[place].r, expected[place]) << "place " << place;
    EXPECT_EQ(e.points[place].x, 1);
    EXPECT_EQ(e.points[place].y, 2);
  }
  EXPECT_EQ(e.points[3].g, 100 * 19 / 20 * 18 / 20 * 17 / 20);
  EXPECT_EQ(e.points[3].b, 20 * 19 / 20 * 18 / 20 * 17 / 20);
  EXPECT_EQ(e.points[0].r, 0);
}

TEST(TrailAdvance, FlyOutStartsOnTheCentrePointInWhite) {
  gfx::TrailEmitter e;
  e.phaseX = 0;
  e.speedX = 640;
  e.speedY = 17;
  EXPECT_FALSE(e.advance(2, 320, 240));
  EXPECT_EQ(e.points[0].x, 320);
  EXPECT_EQ(e.points[0].y, 240);
  EXPECT_EQ(e.points[0].r, 255);
  EXPECT_EQ(e.points[0].g, 255);
  EXPECT_EQ(e.points[0].b, 255);
  EXPECT_EQ(e.phaseX, 1);
}

TEST(TrailAdvance, FlyOutEndsOnePixelShortOfTheEdgeAndStartsAgain) {
  struct Case {
    int32_t edgeX;
    int32_t lastX;
  };
  for (Case c : {Case{640, 635}, {0, 5}, {320, 319}}) {
    gfx::TrailEmitter e;
    e.phaseX = 99;
    e.speedX = c.edgeX;
    e.speedY = 240;
    e.advance(2, 320, 240);
    EXPECT_EQ(e.points[0].x, c.lastX) << "edge " << c.edgeX;
    EXPECT_EQ(e.phaseX, 0);
  }
}

TEST(TrailAdvance, LissajousSpansTheWholeFrame) {
  gfx::TrailEmitter e;
  e.speedX = 1;
  e.speedY = 1;
  e.phaseX = 99;   // steps to 100: sine 1000
  e.phaseY = 299;  // steps to 300: sine -1000
  e.colourIndex = 249;
  e.advance(1, 0, 0);
  EXPECT_EQ(e.points[0].x, 638);
  EXPECT_EQ(e.points[0].y, 0);
  EXPECT_EQ(e.colourIndex, 0);  // the colour cycle wraps
  EXPECT_EQ(e.points[0].r, gfx::GradientTable[0].r);
  e.speedX = 2;
  e.speedY = 2;
  e.phaseX = 298;
  e.phaseY = 398;  // steps to 400, which wraps to 0, then on to 100
  e.advance(1, 0, 0);
  EXPECT_EQ(e.points[0].x, 0);
  EXPECT_EQ(e.phaseY, 0);
  EXPECT_EQ(e.points[0].y, 239);
  e.phaseY = 98;
  e.advance(1, 0, 0);
  EXPECT_EQ(e.points[0].y, 478);
}

TEST(TrailAdvance, OtherModesNeitherMoveNorPush) {
  gfx::TrailEmitter e;
  e.push(5, 6, 7, 8, 9);
  e.advance(3, 320, 240);
  EXPECT_EQ(e.points[0].x, 5);
  EXPECT_EQ(e.points[1].x, 0);
}

// A fade dims (out) or brightens (in) the newest point, a twentieth of its colour a frame.
// The fly-out's point is white, so each fade's colour is its level in all three channels.
TEST(TrailFade, FadesTheNewestPointOverTwentyFrames) {
  struct Case {
    const char* name;
    bool fadeOut;
    uint8_t levels[gfx::kFadeFrames];  // the newest point's level at each frame of the fade
    bool endsOnItsLastFrame;      // whether the twentieth advance reports the end
    bool stillFading;             // the fade's flag after its twentieth frame
    uint8_t afterwards;           // the newest point's level on the frame after the fade
  };
  const Case cases[] = {
      // 255 x 20/20, x 19/20, ... x 1/20; it stays set (and black) until the driver starts
      // the next fade.
      {"fade out", true, {255, 242, 229, 216, 204, 191, 178, 165, 153, 140,
                          127, 114, 102, 89,  76,  63,  51,  38,  25,  12}, true, true, 0},
      // 255 x 0/20, x 1/20, ... x 19/20, then idle again: full colour.
      {"fade in", false, {0,   12,  25,  38,  51,  63,  76,  89,  102, 114,
                          127, 140, 153, 165, 178, 191, 204, 216, 229, 242}, false, false, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::TrailEmitter e;
    gfx::TableRandom random;
    e.init(2, random);
    e.setFade(c.fadeOut);
    for (int step = 0; step < gfx::kFadeFrames; ++step) {
      const bool ended = e.advance(2, 320, 240);
      const gfx::TrailPoint& p = e.points[0];
      EXPECT_EQ(p.r, c.levels[step]) << "step " << step;
      EXPECT_EQ(p.g, c.levels[step]) << "step " << step;
      EXPECT_EQ(p.b, c.levels[step]) << "step " << step;
      EXPECT_EQ(ended, c.endsOnItsLastFrame && step == gfx::kFadeFrames - 1) << "step " << step;
      EXPECT_EQ(c.fadeOut ? e.fadingOut : e.fadingIn, c.stillFading || step < gfx::kFadeFrames - 1)
          << "step " << step;
    }
    e.advance(2, 320, 240);
    EXPECT_EQ(e.points[0].r, c.afterwards);
  }
}

TEST(TrailInit, TakesFiveRandomEntriesForLissajousFourForFlyOutNoneOtherwise) {
  for (int seed : {0, 123, 497, 499}) {
    gfx::TrailEmitter e;
    gfx::TableRandom random{seed};
    e.init(1, random);
    EXPECT_EQ(random.randomCursor, (seed + 5) % gfx::kRandomTableSize);
    auto entry = [&](int k) { return gfx::RandomTable[(seed + k) % gfx::kRandomTableSize]; };
    EXPECT_EQ(e.speedX, 2 * entry(1) / 1000 + 1);
    EXPECT_EQ(e.speedY, 2 * entry(2) / 1000 + 1);
    EXPECT_EQ(e.phaseX, 400 * entry(3) / 1000);
    EXPECT_EQ(e.phaseY, 400 * entry(4) / 1000);
    EXPECT_EQ(e.colourIndex, 250 * entry(5) / 1000);

    random.randomCursor = seed;
    e.init(2, random);
    EXPECT_EQ(random.randomCursor, (seed + 4) % gfx::kRandomTableSize);
    bool sideEdge = entry(1) >= 500;
    bool nearEdge = entry(2) >= 500;  // left or top
    if (sideEdge) {
      EXPECT_EQ(e.speedX, nearEdge ? 0 : 640);
      EXPECT_EQ(e.speedY, 480 * entry(3) / 1000);
    } else {
      EXPECT_EQ(e.speedY, nearEdge ? 0 : 480);
      EXPECT_EQ(e.speedX, 640 * entry(3) / 1000);
    }
    EXPECT_EQ(e.phaseX, 100 * entry(4) / 1000);

    random.randomCursor = seed;
    e.init(3, random);
    EXPECT_EQ(random.randomCursor, seed);
  }
}

TEST(TrailInit, LeavesPointsAndFadeAlone) {
  gfx::TrailEmitter e;
  e.push(3, 4, 5, 6, 7);
  e.setFade(true);
  e.fadeCount = 7;
  gfx::TableRandom random;
  e.init(1, random);
  EXPECT_EQ(e.points[0].x, 3);
  EXPECT_EQ(e.fadeCount, 7);
  EXPECT_TRUE(e.fadingOut);
}

struct Frame {
  gfx::Surface surface;
  Frame() {
    surface.create(640, 480, 0);
    surface.fill(0, 0, 0, 77);
  }
  const uint8_t* at(int x, int y) const { return surface.pixels + (y * 640 + x) * 4; }
};

TEST(DrawTrails, ClampsPointsOntoTheFrameAndKeepsTheClampedPosition) {
  Frame frame;
  std::array<gfx::TrailEmitter, 1> emitters;
  emitters[0].points[0] = gfx::TrailPoint{700, -3, 10, 20, 30};
  emitters[0].points[1] = gfx::TrailPoint{-1, 480, 40, 50, 60};
  gfx::drawTrails(frame.surface, emitters);
  EXPECT_EQ(emitters[0].points[0].x, 639);
  EXPECT_EQ(emitters[0].points[0].y, 0);
  EXPECT_EQ(emitters[0].points[1].x, 0);
  EXPECT_EQ(emitters[0].points[1].y, 479);
  const uint8_t* p = frame.at(639, 0);
  EXPECT_EQ(p[0], 30);  // B
  EXPECT_EQ(p[1], 20);  // G
  EXPECT_EQ(p[2], 10);  // R
  EXPECT_EQ(p[3], 77);  // alpha left as it was
  EXPECT_EQ(frame.at(0, 479)[2], 40);
}

TEST(DrawTrails, NewerPointsAndLaterEmittersLieOnTop) {
  Frame frame;
  std::array<gfx::TrailEmitter, 2> emitters;
  // Every point of both emitters at (0, 0) in the reset state; only the last drawn counts.
  emitters[0].points[0] = gfx::TrailPoint{5, 5, 1, 1, 1};
  emitters[0].points[19] = gfx::TrailPoint{5, 5, 2, 2, 2};
  emitters[0].points[3] = gfx::TrailPoint{6, 6, 3, 3, 3};
  emitters[1].points[19] = gfx::TrailPoint{6, 6, 4, 4, 4};
  emitters[1].points[0] = gfx::TrailPoint{100, 100, 9, 9, 9};
  gfx::drawTrails(frame.surface, emitters);
  EXPECT_EQ(frame.at(5, 5)[0], 1);  // point 0 over point 19
  EXPECT_EQ(frame.at(6, 6)[0], 4);  // second emitter over the first
  EXPECT_EQ(frame.at(0, 0)[0], 0);  // reset points write black
  EXPECT_EQ(frame.at(100, 100)[0], 9);
}

}  // namespace
