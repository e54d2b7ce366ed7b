#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/content.h"
#include "gfx/effect_tables.h"
#include "gfx/plasma.h"
#include "gfx/raster_bars.h"
#include "gfx/rotozoom.h"
#include "gfx/surface.h"
#include "gfx/tables.h"
#include "gfx/vector_balls.h"

namespace {

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.create(640, 480, 0));
    frame.fill(0, 0, 0, 0);
  }
  uint32_t pixel(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, frame.pixels + (y * 640 + x) * 4, 4);
    return v;
  }
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> all(640 * 480);
    std::memcpy(all.data(), frame.pixels, all.size() * 4);
    return all;
  }
  gfx::Surface frame;
};

TEST(SmoothSine, MeetsTheTableOnWholeStepsAndRunsStraightBetween) {
  for (int i = 0; i < gfx::kSineTableSize; ++i) {
    ASSERT_EQ(gfx::smoothSine(i * gfx::kPhaseOne), gfx::SineTable[i]) << "step " << i;
    ASSERT_EQ(gfx::smoothSine(i * gfx::kPhaseOne - gfx::kPhaseTurn), gfx::SineTable[i]) << "step " << i << " a turn back";
  }
  // Half way from entry 1 (15) to 2 (31), and from 399 (-15) across the turn to 0.
  EXPECT_EQ(gfx::smoothSine(gfx::kPhaseOne + 128), 23);
  EXPECT_EQ(gfx::smoothSine(gfx::kPhaseTurn - 128), -8);
  EXPECT_EQ(gfx::smoothCosine(0), 1000);
  EXPECT_EQ(gfx::wrapPhase(-1), gfx::kPhaseTurn - 1);
}

TEST(PhaseStep, RoundsThePaceToWholeFinePhase) {
  struct Case {
    float speed;
    int32_t step;
  };
  for (Case c : {Case{0.1f, 26}, {0.5f, 128}, {1.0f, 256}, {1.7f, 435}, {10.0f, 2560}}) {
    EXPECT_EQ(gfx::phaseStepOf(c.speed), c.step) << c.speed;
  }
}

TEST(IntegerSquareRoot, IsTheLargestRootNotAboveTheNumber) {
  for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 15u, 16u, 17u, 999999u, 1000000u, 1024u * 1024u - 1, 4294967295u}) {
    const uint64_t r = gfx::integerSquareRoot(n);
    EXPECT_LE(r * r, n) << n;
    EXPECT_GT((r + 1) * (r + 1), n) << n;
  }
}

TEST(ColourRamp, RunsThroughTheStopsOpenOrAroundTheCycle) {
  const uint32_t stops[] = {0xff0000, 0x00ff00, 0x0000ff};
  const gfx::ColourRamp open = gfx::makeColourRamp(stops, false);
  EXPECT_EQ(open[0], 0xff0000u);
  EXPECT_EQ(open[255], 0x0000ffu);
  EXPECT_EQ(open[128] & 0xff00ff, 0u);  // the middle stop, green alone, near entry 128
  EXPECT_GE((open[128] >> 8) & 0xff, 0xfcu);
  const gfx::ColourRamp cyclic = gfx::makeColourRamp(stops, true);
  EXPECT_EQ(cyclic[0], 0xff0000u);
  // Past the last stop the cycle heads back to the first: blue fades as red returns.
  EXPECT_GT(cyclic[250] >> 16, 0xe0u);
  EXPECT_LT(cyclic[250] & 0xff, 0x20u);
  for (uint32_t colour : cyclic) EXPECT_EQ(colour >> 24, 0u);  // alpha 0, as the frame's clear
}

// Every way of looking colours up gives the bytes of colours[first + second + lift], at every
// count around its steps, and writes nothing past the count.
TEST(ColourLookup, EveryWayGivesTheTablesColoursOfTheSums) {
  std::vector<uint32_t> colours(256);
  for (uint32_t e = 0; e < 256; ++e) colours[e] = (e * 2654435761u) ^ (e << 24);  // every byte of each differs
  gfx::ColourTable table;
  gfx::prepareColourTable(table, colours.data());
  std::vector<uint8_t> first(700), second(700);
  for (size_t i = 0; i < first.size(); ++i) {
    first[i] = static_cast<uint8_t>(i * 37 + 11);
    second[i] = static_cast<uint8_t>(i * i + 5);
  }
  const std::vector<gfx::ColourLookup> ways = gfx::colourLookups();
  ASSERT_STREQ(ways.front().name, "portable");
  for (const gfx::ColourLookup& way : ways) {
    for (int32_t count : {0, 1, 7, 8, 9, 63, 64, 65, 127, 130, 640, 700}) {
      for (uint8_t lift : {0, 200}) {
        std::vector<uint32_t> pixels(static_cast<size_t>(count) + 1, 0xdeadbeefu);
        way.lookUpSums(table, first.data(), second.data(), lift, reinterpret_cast<uint8_t*>(pixels.data()), count);
        for (int32_t i = 0; i < count; ++i) {
          const auto entry = static_cast<uint8_t>(first[static_cast<size_t>(i)] + second[static_cast<size_t>(i)] + lift);
          ASSERT_EQ(pixels[static_cast<size_t>(i)], colours[entry]) << way.name << ": count " << count << " pixel " << i;
        }
        ASSERT_EQ(pixels.back(), 0xdeadbeefu) << way.name << ": count " << count;
      }
    }
  }
}

// What the effects build before their first frame, pinned: the ramps of their own colours,
// the balls' object and pictures, and the rotozoom's plane of the built-in logo. Every
// machine must make the same bytes, since every frame is drawn from them.
TEST(EffectTables, HoldThePinnedBytes) {
  gfx::RasterBars bars;
  gfx::startRasterBars(bars, {}, 6, 32, 256);
  gfx::Plasma plasma;
  gfx::startPlasma(plasma, {}, 4, 256);
  gfx::VectorBalls balls;
  gfx::startVectorBalls(balls, {}, 128, 32, 256);
  const std::vector<gfx::BallSprite> ballSprites = gfx::makeBallSprites(32);
  std::vector<uint8_t> sprites;
  for (const gfx::BallSprite& s : ballSprites) {
    sprites.insert(sprites.end(), s.shades.begin(), s.shades.end());
    for (int32_t half : s.halfWidths) sprites.push_back(static_cast<uint8_t>(half));
  }
  const gfx::RotozoomTile tile = gfx::makeRotozoomTile(assets::builtInContent().logo);
  struct Case {
    const char* table;
    const void* data;
    size_t bytes;
    uint64_t pinned;
  };
  const Case cases[] = {
      {"raster bars' colours", bars.colours.data(), sizeof bars.colours, 0xf6f88731ff2b2855ull},
      {"plasma's colours", plasma.colours.data(), sizeof plasma.colours, 0x60cb13f3e72b5b11ull},
      {"vector balls' colours", balls.colours.data(), sizeof balls.colours, 0x69dc43b199e657a8ull},
      {"vector balls' object", balls.points.data(), balls.points.size() * sizeof balls.points[0], 0x58dbffad1f790f7dull},
      {"vector balls' pictures", sprites.data(), sprites.size(), 0x8da382775f9fc410ull},
      {"rotozoom's plane of the logo", tile.texels.data(), tile.texels.size() * 4, 0x31fbabc8960199d1ull},
  };
  for (const Case& c : cases) {
    const uint64_t hash = gfx::tableHash(c.data, c.bytes);
    EXPECT_EQ(hash, c.pinned) << c.table << " hashes to 0x" << std::hex << hash;
  }
  EXPECT_EQ(ballSprites.size(), 51u);  // radius 32 seen at the nearest depth
}

// Every lit row is one colour across the frame, and the bars never leave it, at any count
// and height over a whole turn of their swing.
TEST_F(EffectTest, RasterBarsFillWholeRowsInsideTheFrame) {
  struct Case {
    int32_t count, rows;
  };
  for (Case c : {Case{1, 4}, {6, 32}, {32, 120}, {7, 5}}) {
    gfx::RasterBars bars;
    gfx::startRasterBars(bars, {}, c.count, c.rows, 2560);
    for (int n = 0; n < 50; ++n) {
      frame.fill(0, 0, 0, 0);
      gfx::drawRasterBars(bars, frame);
      gfx::advanceRasterBars(bars);
      int lit = 0;
      for (int y = 0; y < 480; ++y) {
        const uint32_t first = pixel(0, y);
        for (int x = 1; x < 640; x += 37) ASSERT_EQ(pixel(x, y), first) << "row " << y;
        lit += first != 0 ? 1 : 0;
      }
      EXPECT_GT(lit, 0) << c.count << " bars of " << c.rows;
      EXPECT_LE(lit, c.count * c.rows) << c.count << " bars of " << c.rows;
    }
  }
}

// The effects draw through the scene's colours: red to blue stops give no green, but where
// the bars whiten toward their middle, and there never more than their red or blue.
TEST_F(EffectTest, PaletteEffectsDrawOnlyTheScenesColours) {
  const std::vector<uint32_t> stops = {0xff0000, 0x0000ff};
  gfx::RasterBars bars;
  gfx::startRasterBars(bars, stops, 8, 40, 256);
  gfx::drawRasterBars(bars, frame);
  gfx::Plasma plasma;
  gfx::startPlasma(plasma, stops, 3, 256);
  std::vector<uint32_t> barPixels = pixels();
  gfx::drawPlasma(plasma, frame);
  std::vector<uint32_t> plasmaPixels = pixels();
  frame.fill(0, 0, 0, 0);
  gfx::VectorBalls balls;
  gfx::startVectorBalls(balls, stops, 40, 12, 256);
  gfx::drawVectorBalls(balls, gfx::makeBallSprites(12), frame);
  for (uint32_t p : barPixels) {
    const uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
    ASSERT_LE(g, std::max(r, b));
    ASSERT_EQ(p >> 24, 0u);
  }
  EXPECT_TRUE(std::any_of(barPixels.begin(), barPixels.end(), [](uint32_t p) { return (p >> 8 & 0xff) == 0 && p != 0; }));
  for (uint32_t p : plasmaPixels) ASSERT_EQ(p & 0xff00ff00u, 0u);
  const std::set<uint32_t> ramp(plasma.colours.begin(), plasma.colours.end());
  for (uint32_t p : plasmaPixels) ASSERT_TRUE(ramp.count(p) != 0);  // every pixel written, from the ramp
  size_t lit = 0;
  const gfx::ColourRamp open = gfx::makeColourRamp(stops, false);
  const std::set<uint32_t> shades(open.begin(), open.end());
  for (uint32_t p : pixels()) {
    if (p == 0) continue;
    ++lit;
    ASSERT_TRUE(shades.count(p) != 0);
  }
  EXPECT_GT(lit, 40u * 100);  // forty balls of radius 12 or so, some hidden behind others
}

// Every pixel of the plasma is its ramp's entry for the sum of the waves at that pixel: the
// across wave at the column moved by the row's bend, the down wave at the row, the diagonal
// at column plus row, and the ramp's turn; at any scale and phase, near a turn's end too.
TEST_F(EffectTest, PlasmaSumsItsWavesAtEveryPixel) {
  struct Case {
    int32_t scale;
    std::array<int32_t, 4> phases;
    int32_t cycle;
  };
  const Case cases[] = {{4, {0, gfx::kPhaseTurn / 3, gfx::kPhaseTurn / 5, gfx::kPhaseTurn / 7}, 0},
                        {1, {gfx::kPhaseTurn - 1, 77, gfx::kPhaseTurn - 300, 12345}, 255 * 256 + 255},
                        {16, {5000, gfx::kPhaseTurn - 2, 0, gfx::kPhaseTurn - 1}, 300}};
  const auto entry = [](int32_t phase) { return static_cast<uint8_t>(60 + gfx::smoothSine(phase) * 60 / 1000); };
  for (const Case& c : cases) {
    gfx::Plasma plasma;
    gfx::startPlasma(plasma, {}, c.scale, 256);
    plasma.phases = c.phases;
    plasma.cycle = c.cycle;
    gfx::drawPlasma(plasma, frame);
    const int32_t across = gfx::kPhaseTurn / (50 * c.scale), down = gfx::kPhaseTurn / (45 * c.scale);
    const int32_t diagonal = gfx::kPhaseTurn / (70 * c.scale), bendStep = gfx::kPhaseTurn / (60 * c.scale);
    for (int32_t y = 0; y < 480; ++y) {
      const int32_t bend = gfx::smoothSine(c.phases[3] + y * bendStep) * gfx::kPlasmaBend / 1000;
      const int32_t row = entry(c.phases[1] + y * down) + c.cycle / 256;
      for (int32_t x = 0; x < 640; ++x) {
        const auto e = static_cast<uint8_t>(entry(c.phases[0] + (x + bend) * across) + entry(c.phases[2] + (x + y) * diagonal) + row);
        ASSERT_EQ(pixel(x, y), plasma.colours[e]) << "scale " << c.scale << " at " << x << "," << y;
      }
    }
  }
}

// The plasma's motion scales with the pace: ten frames at twice the pace are twenty at once.
TEST_F(EffectTest, PlasmaMovesWithThePace) {
  gfx::Plasma slow, fast;
  gfx::startPlasma(slow, {}, 4, gfx::phaseStepOf(1.0f));
  gfx::startPlasma(fast, {}, 4, gfx::phaseStepOf(2.0f));
  for (int n = 0; n < 20; ++n) gfx::advancePlasma(slow);
  for (int n = 0; n < 10; ++n) gfx::advancePlasma(fast);
  gfx::drawPlasma(slow, frame);
  const std::vector<uint32_t> a = pixels();
  gfx::drawPlasma(fast, frame);
  EXPECT_EQ(pixels(), a);
  gfx::advancePlasma(fast);
  gfx::drawPlasma(fast, frame);
  EXPECT_NE(pixels(), a);
}

// At every count and radius the object shows and turns, and the nearest, largest balls
// stay within the pictures made for them (which the sanitizers hold to).
TEST_F(EffectTest, VectorBallsStayDrawableAtEveryCountAndRadius) {
  struct Case {
    int32_t count, radius;
  };
  for (Case c : {Case{4, 2}, {5, 3}, {64, 8}, {128, 32}}) {
    gfx::VectorBalls balls;
    gfx::startVectorBalls(balls, {}, c.count, c.radius, 2560);
    const std::vector<gfx::BallSprite> sprites = gfx::makeBallSprites(c.radius);
    ASSERT_EQ(balls.points.size(), static_cast<size_t>(c.count));
    std::set<std::vector<uint32_t>> seen;
    for (int n = 0; n < 40; ++n) {
      frame.fill(0, 0, 0, 0);
      gfx::drawVectorBalls(balls, sprites, frame);
      gfx::advanceVectorBalls(balls);
      std::vector<uint32_t> all = pixels();
      EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](uint32_t p) { return p != 0; })) << c.count << " balls";
      seen.insert(std::move(all));
    }
    EXPECT_EQ(seen.size(), 40u) << c.count << " balls of radius " << c.radius << " stood still";
  }
}

// The plane's tile holds the picture in its middle over the checkerboard, each side a power
// of two; the rotozoom draws every pixel from it, at every zoom the range allows.
TEST_F(EffectTest, RotozoomTilesThePictureAndCoversTheFrame) {
  assets::LogoContent picture;
  picture.width = 3;
  picture.height = 2;
  picture.image = {0, 1, 2, 2, 1, 0};  // bottom row first
  picture.palette = {0, 0, 0, 10, 20, 30, 40, 50, 60};
  const gfx::RotozoomTile tile = gfx::makeRotozoomTile(picture);
  ASSERT_EQ(tile.widthBits, 7);  // 3 + 64 columns round up to 128
  ASSERT_EQ(tile.heightBits, 7);
  const auto at = [&](int x, int y) { return tile.texels[static_cast<size_t>(y * 128 + x)]; };
  // The top row is stored last: 2 1 0, then 0 1 2; colour 1 is B,G,R 10,20,30.
  EXPECT_EQ(at(62, 63), 0x3c3228u);
  EXPECT_EQ(at(63, 63), 0x1e140au);
  EXPECT_EQ(at(63, 64), 0x1e140au);
  EXPECT_EQ(at(64, 64), 0x3c3228u);
  // Black shows the board: 32-pixel squares, light where the square's column and row differ in parity.
  EXPECT_EQ(at(64, 63), at(32, 0));
  EXPECT_EQ(at(62, 64), at(32, 0));
  EXPECT_NE(at(0, 0), at(32, 0));
  EXPECT_EQ(at(0, 0), at(32, 32));

  EXPECT_TRUE(gfx::makeRotozoomTile(assets::LogoContent{}).texels.empty());
  const std::set<uint32_t> texels(tile.texels.begin(), tile.texels.end());
  for (int32_t widest : {10, 100, 400}) {
    gfx::Rotozoom rotozoom;
    gfx::startRotozoom(rotozoom, widest, 2560);
    for (int n = 0; n < 12; ++n) {
      frame.fill(1, 2, 3, 4);  // nothing of it may be left
      gfx::drawRotozoom(rotozoom, tile, frame);
      gfx::advanceRotozoom(rotozoom);
      for (uint32_t p : pixels()) ASSERT_TRUE(texels.count(p) != 0) << "zoom " << widest;
    }
  }
}

// Every pixel of the rotozoom, whatever the frame's size, turn, zoom and drift, is the texel
// under its own place in the plane: the middle's place plus its offset from the frame's
// middle, turned and scaled, all in wrapping 16.16 texels.
TEST(Rotozoom, DrawsEveryPixelFromItsOwnPlaceInThePlane) {
  // The logo's plane is read as entries of its colours; a picture of all 256 colours and the
  // board has too many for that and is read as texels.
  assets::LogoContent rainbow;
  rainbow.width = 64;
  rainbow.height = 4;
  for (int i = 0; i < 256; ++i) {
    rainbow.image.push_back(static_cast<uint8_t>(i));
    for (int c = 0; c < 3; ++c) rainbow.palette.push_back(static_cast<uint8_t>(i + c * 85 + 1));
  }
  const gfx::RotozoomTile logoTile = gfx::makeRotozoomTile(assets::builtInContent().logo);
  const gfx::RotozoomTile rainbowTile = gfx::makeRotozoomTile(rainbow);
  ASSERT_FALSE(logoTile.entries.empty());
  ASSERT_TRUE(rainbowTile.entries.empty());
  for (size_t i = 0; i < logoTile.texels.size(); ++i) ASSERT_EQ(logoTile.colours[logoTile.entries[i]], logoTile.texels[i]);
  struct Case {
    int32_t width, height, widest, turn, zoom, drift;
  };
  const Case cases[] = {
      {640, 480, 100, 0, gfx::kPhaseTurn / 4, 0},           // no turn, at the widest
      {640, 480, 10, 31 * 256 + 17, 5000, 777},             // the smallest zoom, turned a little
      {640, 480, 400, gfx::kPhaseTurn / 3, 88000, 50000},   // past a quarter turn, steep
      {640, 480, 150, gfx::kPhaseTurn / 2 + 99, 0, 12345},  // upside down
      {101, 37, 250, 70000, 30000, 90000},                   // blocks cut short on both edges
      {1, 1, 100, 0, 0, 0},
  };
  for (const Case& c : cases) for (const gfx::RotozoomTile* plane : {&logoTile, &rainbowTile}) {
    const gfx::RotozoomTile& tile = *plane;
    gfx::Surface frame;
    ASSERT_TRUE(frame.create(c.width, c.height, 0));
    frame.fill(1, 2, 3, 4);
    gfx::Rotozoom rotozoom;
    gfx::startRotozoom(rotozoom, c.widest, 256);
    rotozoom.turnPhase = c.turn;
    rotozoom.zoomPhase = c.zoom;
    rotozoom.driftPhase = c.drift;
    gfx::drawRotozoom(rotozoom, tile, frame);
    const int64_t zoom = int64_t{c.widest} * (2000 + gfx::smoothSine(c.zoom)) / 3;
    const int64_t step = int64_t{65536} * 100 * 1000 / zoom;
    const auto du = static_cast<uint32_t>(static_cast<int32_t>(step * gfx::smoothCosine(c.turn) / 1000));
    const auto dv = static_cast<uint32_t>(static_cast<int32_t>(step * gfx::smoothSine(c.turn) / 1000));
    const int64_t tw = int64_t{1} << tile.widthBits, th = int64_t{1} << tile.heightBits;
    const auto cu = static_cast<uint32_t>(tw * 65536 / 2 + gfx::smoothSine(c.drift) * tw * 65536 / 4000);
    const auto cv = static_cast<uint32_t>(th * 65536 / 2 + gfx::smoothSine(c.drift * 2 + gfx::kPhaseTurn / 8) * th * 65536 / 4000);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const auto across = static_cast<uint32_t>(x - c.width / 2);
        const auto down = static_cast<uint32_t>(y - c.height / 2);
        const uint32_t u = (cu + across * du - down * dv) >> 16 & static_cast<uint32_t>(tw - 1);
        const uint32_t v = (cv + across * dv + down * du) >> 16 & static_cast<uint32_t>(th - 1);
        uint32_t p;
        std::memcpy(&p, frame.pixels + (static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)) * 4, 4);
        ASSERT_EQ(p, tile.texels[(v << tile.widthBits) | u]) << c.width << "x" << c.height << " turn " << c.turn << " at " << x << "," << y;
      }
    }
  }
}

// A quarter turn and no turn are the same picture turned about the frame's middle, pixel for
// pixel.
TEST_F(EffectTest, RotozoomTurnedAQuarterIsTheSamePlaneTurned) {
  const gfx::RotozoomTile tile = gfx::makeRotozoomTile(assets::builtInContent().logo);
  gfx::Rotozoom rotozoom;
  gfx::startRotozoom(rotozoom, 150, 256);
  rotozoom.driftPhase = 12345;
  gfx::drawRotozoom(rotozoom, tile, frame);
  const std::vector<uint32_t> straight = pixels();
  rotozoom.turnPhase = gfx::kPhaseTurn / 4;
  gfx::drawRotozoom(rotozoom, tile, frame);
  // Column x, row y of the turned frame shows what column 320 - (y - 240), row 240 + (x - 320) showed.
  for (int y = 0; y < 480; ++y) {
    for (int x = 80; x < 560; ++x) {
      ASSERT_EQ(pixel(x, y), straight[static_cast<size_t>((x - 80) * 640 + 560 - y)]) << x << "," << y;
    }
  }
}

}  // namespace
