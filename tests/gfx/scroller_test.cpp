#include "gfx/scroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "assets/built_in_content.h"
#include "gfx/surface.h"
#include "gfx/tables.h"
#include "tests/assets/tiny_content.h"

namespace {

// Small stand-in glyphs for the built-in font's characters: glyph g is (g + 3) wide, 4 high,
// filled with B = g + 1 and alpha 255, so a drawn glyph names itself; glyph 10 ("A") is 33
// wide with yOffset 12.
class ScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    glyphs.resize(font.glyphs.size());
    for (int g = 0; g < static_cast<int>(glyphs.size()); ++g) {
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
  const assets::FontContent font = assets::builtInContent().font;
  std::vector<gfx::Surface> glyphs;
  gfx::Surface frame;
  gfx::Scroller scroller;
};

TEST_F(ScrollerTest, MapsCharactersToGlyphRows) {
  struct Case {
    char c;
    int32_t glyph;
  };
  for (Case c : {Case{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'!', 36}, {'.', 37}, {',', 38}, {'\'', 39},
                 {'"', 40}, {'?', 41}, {':', 42}, {'(', 43}, {')', 44}, {'/', 45}, {'\\', 46}, {' ', -1},
                 {'\n', -1}, {'a', -1}, {'\x80', -1}, {'\xff', -1}}) {
    EXPECT_EQ(gfx::glyphOfCharacter(font, static_cast<unsigned char>(c.c)), c.glyph) << "char " << int(c.c);
  }
}

// A font with glyphs of its own draws those bytes, a space too when it has a glyph for
// one, and lays out every other byte as the built-in font would.
TEST_F(ScrollerTest, FollowsTheGlyphsOfAnotherFont) {
  assets::FontContent other;
  other.glyphs = {{'a', 0, 1, 5, 4, 0}, {' ', 0, 1, 7, 4, 0}, {'a', 0, 1, 9, 4, 0}};
  EXPECT_EQ(gfx::glyphOfCharacter(other, 'a'), 0);  // the first glyph of a byte wins
  EXPECT_EQ(gfx::glyphOfCharacter(other, ' '), 1);
  EXPECT_EQ(gfx::glyphOfCharacter(other, 'A'), -1);
  std::vector<gfx::Surface> images(3);
  for (int g = 0; g < 3; ++g) ASSERT_TRUE(images[g].create(other.glyphs[g].w, 4, 0));
  const gfx::ScrollLine line = gfx::layOutScrollText("a A\n", other, images);
  ASSERT_EQ(line.glyphs.size(), 2u);
  EXPECT_EQ(line.glyphs[0].glyph, 0);
  EXPECT_EQ(line.glyphs[1].glyph, 1);
  EXPECT_EQ(line.glyphs[1].start, 7);
  EXPECT_EQ(line.length, 7 + 9 + 2 + 152);  // a, space glyph, A as an unknown byte, line feed
  EXPECT_EQ(line.characterCount, 4);
}

TEST_F(ScrollerTest, LaysOutGlyphsSpacesNewlinesAndUnknownBytes) {
  struct Case {
    const char* text;
    int32_t length;
  };
  // A is 33 wide, B (glyph 11) 14; space 20, newline 150, anything else 0; all plus 2.
  for (Case c : {Case{"", 0}, {"a", 2}, {"A", 35}, {"AB", 35 + 16}, {" ", 22}, {"\n", 152}, {"A\xe9 \nB", 35 + 2 + 22 + 152 + 16}}) {
    scroller.wavePhase = 7;
    gfx::ScrollLayout layout = gfx::drawScrollText(frame, gfx::layOutScrollText(c.text, font, glyphs), glyphs, scroller);
    EXPECT_EQ(layout.length, c.length) << '"' << c.text << '"';
    EXPECT_EQ(layout.phase, (7 + 15 * static_cast<int32_t>(std::strlen(c.text))) % 400) << '"' << c.text << '"';
  }
}

TEST_F(ScrollerTest, StartsWithTheTextJustRightOfTheFrame) {
  EXPECT_EQ(scroller.wavePhase, 25);
  EXPECT_EQ(scroller.scrollX, -640);
  gfx::drawScrollText(frame, gfx::layOutScrollText("AB", font, glyphs), glyphs, scroller);
  EXPECT_EQ(countLit(), 0);
}

TEST_F(ScrollerTest, DrawsEachGlyphAtItsLayoutPositionOnTheWave) {
  scroller.scrollX = 0;
  scroller.wavePhase = 100;  // first character at sine 1000, the second 15 steps on
  gfx::drawScrollText(frame, gfx::layOutScrollText("AB", font, glyphs), glyphs, scroller);
  // A: top row 320 + 12 + 120 = 452, columns 0..32.
  EXPECT_EQ(blueAt(0, 452), 11);
  EXPECT_EQ(blueAt(32, 455), 11);
  EXPECT_EQ(blueAt(0, 451), 0);
  // B at layout position 35, phase 115.
  int32_t rowB = 320 + 0 + gfx::SineTable[115] * 120 / 1000;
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
  const gfx::ScrollLine line = gfx::layOutScrollText("A B", font, glyphs);
  for (const Case& c : {Case{-639, {{639, 11}}, {638}},             // A's first column at the right edge
                        Case{32, {{0, 11}, {25, 12}}, {1, 24, 39}},  // A's last column at the left edge
                        Case{33, {{24, 12}, {37, 12}}, {0, 23, 38}},  // A just gone: B alone
                        Case{70, {{0, 12}}, {1}},                     // B's last column
                        Case{71, {}, {0, 1, 639}}}) {                 // the whole text gone
    frame.fill(0, 0, 0, 0);
    scroller.scrollX = c.scrollX;
    scroller.wavePhase = 0;  // A on row 332, B on row 320 + sine of phase 30
    gfx::drawScrollText(frame, line, glyphs, scroller);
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
    gfx::drawScrollText(frame, gfx::layOutScrollText("A", font, glyphs), glyphs, scroller);
    EXPECT_EQ(blueAt(0, c.topRow), 11) << "phase " << c.phase;
    EXPECT_EQ(blueAt(0, c.topRow - 1), 0) << "phase " << c.phase;
  }
}

// A logo of the given size, every pixel (B=200, alpha 255), with its runs.
gfx::LogoImage solidLogo(int32_t width, int32_t height) {
  gfx::LogoImage logo;
  EXPECT_TRUE(logo.image.create(width, height, 0));
  logo.image.fill(0, 0, 200, 255);
  logo.runs = gfx::findVisibleRuns(logo.image);
  return logo;
}

TEST_F(ScrollerTest, LogoBobsWithTheSineOfThePhase) {
  const gfx::LogoImage logo = solidLogo(640, 300);
  struct Case {
    int32_t phase;
    int32_t lastRow;  // 479 - yUp
  };
  // yUp = 200 + sine * 25 / 1000: 225 at 100, 175 at 300, 200 at 399 (-375/1000 is 0).
  for (Case c : {Case{0, 279}, {100, 254}, {300, 304}, {399, 279}}) {
    frame.fill(0, 0, 0, 0);
    gfx::drawLogo(frame, logo, c.phase);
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

// A narrower logo stands in the middle of the frame, the odd pixel to its right, and keeps
// the full-size logo's bottom edge whatever its height.
TEST_F(ScrollerTest, NarrowerLogoIsCentredOnTheSameBottomEdge) {
  struct Case {
    int32_t width, height;
    int32_t left;  // (640 - width) / 2
  };
  for (Case c : {Case{640, 300, 0}, {639, 10, 0}, {638, 1, 1}, {3, 2, 318}, {2, 300, 319}, {1, 50, 319}}) {
    frame.fill(0, 0, 0, 0);
    gfx::drawLogo(frame, solidLogo(c.width, c.height), 0);  // bottom row 279
    const int32_t right = c.left + c.width - 1;
    // The odd last column takes an opaque source as it is; the paired columns 200*255 >> 8.
    const uint8_t rightBlue = c.width % 2 != 0 ? 200 : 199;
    EXPECT_EQ(blueAt(c.left, 279), c.width == 1 ? 200 : 199) << c.width;
    EXPECT_EQ(blueAt(right, 279), rightBlue) << c.width;
    if (c.left > 0) {
      EXPECT_EQ(blueAt(c.left - 1, 279), 0) << c.width;
    }
    if (right < 639) {
      EXPECT_EQ(blueAt(right + 1, 279), 0) << c.width;
    }
    EXPECT_EQ(blueAt(c.left, 280), 0) << c.width;
    const int32_t top = 280 - c.height;  // rows above 0 are clipped
    EXPECT_NE(blueAt(c.left, std::max(top, 0)), 0) << c.width;
    if (top > 0) {
      EXPECT_EQ(blueAt(c.left, top - 1), 0) << c.width;
    }
  }
}

TEST_F(ScrollerTest, ScrollAdvancesThreePixelsAndRestartsPastTheEnd) {
  struct Case {
    int32_t from, length, next;
  };
  for (Case c : {Case{-640, 100, -637}, {97, 100, 100}, {98, 100, -640}, {-3, 0, 0}, {-2, 0, -640}}) {
    scroller.scrollX = c.from;
    gfx::advanceScroll(scroller, c.length);
    EXPECT_EQ(scroller.scrollX, c.next) << "from " << c.from;
  }
}

TEST_F(ScrollerTest, WavePhaseWrapsAfterAFullTurn) {
  scroller.wavePhase = 398;
  gfx::advanceWavePhase(scroller);
  EXPECT_EQ(scroller.wavePhase, 399);
  gfx::advanceWavePhase(scroller);
  EXPECT_EQ(scroller.wavePhase, 0);
}

// A content of two glyphs and a 3x2 logo, decoded, laid out and drawn with nothing of the
// built-in show: each glyph and logo pixel where its own sizes put it.
TEST(TinyContent, DrawsItsOwnGlyphsAndLogo) {
  const assets::IntroContent content = tinyContent();
  std::vector<gfx::Surface> glyphs;
  ASSERT_TRUE(gfx::loadGlyphImages(content.font, glyphs));
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[1].yOffset, 1);
  // H I, a space, two bytes the font lacks, a line feed, I H.
  const gfx::ScrollLine line = gfx::layOutScrollText(content.scrollText, content.font, glyphs);
  EXPECT_EQ(line.length, 4 + 4 + 22 + 2 + 2 + 152 + 4 + 4);
  ASSERT_EQ(line.glyphs.size(), 4u);
  EXPECT_EQ(line.glyphs[2].start, 186);

  gfx::Surface frame;
  ASSERT_TRUE(frame.create(640, 480, 0));
  frame.fill(0, 0, 0, 0);
  gfx::Scroller scroller;
  scroller.scrollX = 0;
  scroller.wavePhase = 100;
  gfx::drawScrollText(frame, line, glyphs, scroller);
  auto bgraAt = [&](int x, int y) {
    const uint8_t* p = frame.pixels + (y * 640 + x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  const std::array<int, 4> ink = {50, 100, 200, 100}, clear = {0, 0, 0, 0};
  EXPECT_EQ(bgraAt(0, 440), ink);  // H's top-left, at the top of the wave
  EXPECT_EQ(bgraAt(1, 442), ink);
  const int32_t rowI = 320 + 1 + gfx::SineTable[115] * 120 / 1000;
  EXPECT_EQ(bgraAt(4, rowI), clear);  // I's top-left is a gap in the sheet
  EXPECT_EQ(bgraAt(5, rowI), ink);
  EXPECT_EQ(bgraAt(4, rowI + 1), ink);

  gfx::LogoImage logo;
  ASSERT_TRUE(gfx::loadLogoImage(content.logo, logo));
  gfx::drawLogo(frame, logo, 0);  // rows 278 and 279, columns 318 to 320, centred
  auto bgrAt = [&](int x, int y) {
    const std::array<int, 4> p = bgraAt(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> colour2 = {40 * 230 / 256, 50 * 230 / 256, 60 * 230 / 256};
  const std::array<int, 3> colour1 = {10 * 230 / 256, 20 * 230 / 256, 30 * 230 / 256};
  const int left = (640 - 3) / 2;
  EXPECT_EQ(bgrAt(left, 278), colour2);  // the logo's top row is stored last
  EXPECT_EQ(bgrAt(left + 1, 278), colour1);
  EXPECT_EQ(bgrAt(left + 2, 278), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(bgrAt(left, 279), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(bgrAt(left + 2, 279), colour2);
  EXPECT_EQ(bgrAt(left, 277), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(bgrAt(left - 1, 278), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(bgrAt(left + 3, 278), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
