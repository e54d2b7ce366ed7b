#include "gfx/scroller.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gfx/assets.h"
#include "gfx/surface.h"
#include "gfx/tables.h"

namespace {

// Small stand-in glyphs: glyph g is (g + 3) wide, 4 high, filled with B = g + 1 and
// alpha 255, so a drawn glyph names itself; glyph 10 ("A") is 33 wide with yOffset 12.
class ScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int g = 0; g < kGlyphCount; ++g) {
      int width = g == 10 ? 33 : g + 3;
      uint8_t offset = g == 10 ? 12 : 0;
      ASSERT_TRUE(glyphs[g].create(width, 4, offset));
      glyphs[g].fill(0, 0, static_cast<uint8_t>(g + 1), 255);
    }
    ASSERT_TRUE(frame.create(640, 480, 0));
    frame.fill(0, 0, 0, 0);
  }
  uint8_t blueAt(int x, int y) const { return frame.pixels[(y * 640 + x) * 4]; }
  int countLit() const {
    int lit = 0;
    for (int i = 0; i < 640 * 480; ++i) lit += frame.pixels[i * 4] != 0;
    return lit;
  }
  std::array<Surface, kGlyphCount> glyphs;
  Surface frame;
  Scroller scroller;
};

TEST_F(ScrollerTest, MapsCharactersToGlyphRows) {
  struct Case {
    char c;
    int32_t glyph;
  };
  for (Case c : {Case{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'!', 36}, {'.', 37}, {',', 38}, {'\'', 39},
                 {'"', 40}, {'?', 41}, {':', 42}, {'(', 43}, {')', 44}, {'/', 45}, {'\\', 46}, {' ', -1},
                 {'\n', -1}, {'a', -1}, {'\x80', -1}, {'\xff', -1}}) {
    EXPECT_EQ(glyphOfCharacter(static_cast<unsigned char>(c.c)), c.glyph) << "char " << int(c.c);
  }
}

TEST_F(ScrollerTest, LaysOutGlyphsSpacesNewlinesAndUnknownBytes) {
  struct Case {
    const char* text;
    int32_t length;
  };
  // A is 33 wide, B (glyph 11) 14; space 20, newline 150, anything else 0; all plus 2.
  for (Case c : {Case{"", 0}, {"a", 2}, {"A", 35}, {"AB", 35 + 16}, {" ", 22}, {"\n", 152}, {"A\xe9 \nB", 35 + 2 + 22 + 152 + 16}}) {
    scroller.wavePhase = 7;
    ScrollLayout layout = drawScrollText(frame, layOutScrollText(c.text, glyphs), glyphs, scroller);
    EXPECT_EQ(layout.length, c.length) << '"' << c.text << '"';
    EXPECT_EQ(layout.phase, (7 + 15 * static_cast<int32_t>(std::strlen(c.text))) % 400) << '"' << c.text << '"';
  }
}

TEST_F(ScrollerTest, StartsWithTheTextJustRightOfTheFrame) {
  EXPECT_EQ(scroller.wavePhase, 25);
  EXPECT_EQ(scroller.scrollX, -640);
  drawScrollText(frame, layOutScrollText("AB", glyphs), glyphs, scroller);
  EXPECT_EQ(countLit(), 0);
}

TEST_F(ScrollerTest, DrawsEachGlyphAtItsLayoutPositionOnTheWave) {
  scroller.scrollX = 0;
  scroller.wavePhase = 100;  // first character at sine 1000, the second 15 steps on
  drawScrollText(frame, layOutScrollText("AB", glyphs), glyphs, scroller);
  // A: top row 320 + 12 + 120 = 452, columns 0..32.
  EXPECT_EQ(blueAt(0, 452), 11);
  EXPECT_EQ(blueAt(32, 455), 11);
  EXPECT_EQ(blueAt(0, 451), 0);
  // B at layout position 35, phase 115.
  int32_t rowB = 320 + 0 + SineTable[115] * 120 / 1000;
  EXPECT_EQ(blueAt(35, rowB), 12);
  EXPECT_EQ(blueAt(34, rowB), 0);
  EXPECT_EQ(blueAt(48, rowB + 3), 12);
}

// Only the glyphs that reach into the frame are drawn, so the ones cut by either edge
// must still be found: A is columns 0..32 of the layout, a space, then B at 57..70.
TEST_F(ScrollerTest, DrawsTheGlyphsCutByTheFrameEdges) {
  struct Case {
    int32_t scrollX;
    std::vector<std::array<int32_t, 2>> lit;  // a column and the glyph's blue there
    std::vector<int32_t> dark;                // columns with nothing
  };
  const ScrollLine line = layOutScrollText("A B", glyphs);
  for (const Case& c : {Case{-639, {{639, 11}}, {638}},             // A's first column at the right edge
                        Case{32, {{0, 11}, {25, 12}}, {1, 24, 39}},  // A's last column at the left edge
                        Case{33, {{24, 12}, {37, 12}}, {0, 23, 38}},  // A just gone: B alone
                        Case{70, {{0, 12}}, {1}},                     // B's last column
                        Case{71, {}, {0, 1, 639}}}) {                 // the whole text gone
    frame.fill(0, 0, 0, 0);
    scroller.scrollX = c.scrollX;
    scroller.wavePhase = 0;  // A on row 332, B on row 320 + sine of phase 30
    drawScrollText(frame, line, glyphs, scroller);
    auto litIn = [&](int32_t x) {
      for (int32_t y = 0; y < 480; ++y)
        if (blueAt(x, y) != 0) return blueAt(x, y);
      return uint8_t{0};
    };
    for (const auto& [x, blue] : c.lit) EXPECT_EQ(litIn(x), blue) << "scroll " << c.scrollX << " column " << x;
    for (int32_t x : c.dark) EXPECT_EQ(litIn(x), 0) << "scroll " << c.scrollX << " column " << x;
  }
}

TEST_F(ScrollerTest, WaveRowsTruncateTowardZero) {
  struct Case {
    int32_t phase;
    int32_t topRow;
  };
  // 300: sine -1000 gives 320 + 12 - 120; 399: sine -15 gives -1800/1000 = -1 row.
  for (Case c : {Case{300, 212}, {399, 331}, {0, 332}}) {
    frame.fill(0, 0, 0, 0);
    scroller.scrollX = 0;
    scroller.wavePhase = c.phase;
    drawScrollText(frame, layOutScrollText("A", glyphs), glyphs, scroller);
    EXPECT_EQ(blueAt(0, c.topRow), 11) << "phase " << c.phase;
    EXPECT_EQ(blueAt(0, c.topRow - 1), 0) << "phase " << c.phase;
  }
}

TEST_F(ScrollerTest, LogoBobsWithTheSineOfThePhase) {
  Surface logo;
  ASSERT_TRUE(logo.create(2, 300, 0));
  logo.fill(0, 0, 200, 255);
  struct Case {
    int32_t phase;
    int32_t lastRow;  // 479 - yUp
  };
  // yUp = 200 + sine * 25 / 1000: 225 at 100, 175 at 300, 200 at 399 (-375/1000 is 0).
  for (Case c : {Case{0, 279}, {100, 254}, {300, 304}, {399, 279}}) {
    frame.fill(0, 0, 0, 0);
    drawLogo(frame, logo, c.phase);
    EXPECT_EQ(blueAt(0, c.lastRow), 199) << "phase " << c.phase;
    EXPECT_EQ(blueAt(0, c.lastRow + 1), 0) << "phase " << c.phase;
    int32_t topRow = c.lastRow - 299;
    if (topRow > 0) {
      EXPECT_EQ(blueAt(0, topRow), 199) << "phase " << c.phase;
      EXPECT_EQ(blueAt(0, topRow - 1), 0) << "phase " << c.phase;
    } else {
      EXPECT_EQ(blueAt(0, 0), 199) << "phase " << c.phase;
    }
  }
}

TEST_F(ScrollerTest, ScrollAdvancesThreePixelsAndRestartsPastTheEnd) {
  struct Case {
    int32_t from, length, next;
  };
  for (Case c : {Case{-640, 100, -637}, {97, 100, 100}, {98, 100, -640}, {-3, 0, 0}, {-2, 0, -640}}) {
    scroller.scrollX = c.from;
    advanceScroll(scroller, c.length);
    EXPECT_EQ(scroller.scrollX, c.next) << "from " << c.from;
  }
}

TEST_F(ScrollerTest, WavePhaseWrapsAfterAFullTurn) {
  scroller.wavePhase = 398;
  advanceWavePhase(scroller);
  EXPECT_EQ(scroller.wavePhase, 399);
  advanceWavePhase(scroller);
  EXPECT_EQ(scroller.wavePhase, 0);
}

}  // namespace
