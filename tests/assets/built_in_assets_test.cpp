// Shapes and invariants of the built-in content's artwork, text and song, as the
// picture engine and the replayer rely on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/built_in_content.h"

namespace {

const assets::IntroContent& builtIn() {
  static const assets::IntroContent content = assets::builtInContent();
  return content;
}

bool isBlack(const uint8_t* bgr) { return bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0; }

// Sheet index of glyph pixel (column j, row i from the glyph's top), addressed
// the way the glyph loader reads the bottom-first sheet.
uint8_t glyphPixel(const assets::GlyphRect& g, int j, int i) {
  const assets::FontContent& font = builtIn().font;
  return font.sheet[(font.sheetHeight - g.y - i) * font.sheetWidth + g.x + j];
}

TEST(BuiltInContent, PassesItsOwnChecks) {
  const base::Status checked = assets::checkIntroContent(builtIn());
  EXPECT_TRUE(checked) << checked.reason();
}

TEST(FontSheet, UsesOnlyTheTenFontColours) {
  const assets::FontContent& font = builtIn().font;
  ASSERT_EQ(font.sheetWidth, 320);
  ASSERT_EQ(font.sheetHeight, 256);
  EXPECT_TRUE(std::all_of(font.sheet.begin(), font.sheet.end(), [](uint8_t v) { return v < 10; }));
  const std::vector<uint8_t> expected = {0, 0,  0,   198, 0, 0, 198, 0,   99, 0, 198, 0, 0, 206, 206,
                                         0, 99, 198, 0,   0, 198, 0, 189, 16, 0, 189, 8, 0, 198, 8};
  EXPECT_EQ(font.palette, expected);
}

TEST(GlyphTable, KeepsTheFontsLayout) {
  struct Row {
    int glyph, x, y, w, h, yOffset;
  };
  const std::vector<assets::GlyphRect>& glyphs = builtIn().font.glyphs;
  ASSERT_EQ(glyphs.size(), 47u);
  // Samples across the table: first and last, the tallest, the odd offsets and
  // the apostrophe sharing the double quote's origin.
  const Row rows[] = {{0, 0, 1, 31, 40, 0},     {10, 0, 56, 33, 28, 12},   {19, 265, 44, 17, 54, 0},
                      {35, 235, 147, 32, 29, 11}, {37, 11, 211, 10, 9, 31}, {39, 33, 180, 10, 12, 0},
                      {40, 33, 180, 22, 12, 0},   {42, 83, 186, 10, 28, 6},  {46, 157, 180, 30, 40, 0}};
  for (const Row& r : rows) {
    const assets::GlyphRect& g = glyphs[r.glyph];
    EXPECT_EQ(g.x, r.x) << "glyph " << r.glyph;
    EXPECT_EQ(g.y, r.y) << "glyph " << r.glyph;
    EXPECT_EQ(g.w, r.w) << "glyph " << r.glyph;
    EXPECT_EQ(g.h, r.h) << "glyph " << r.glyph;
    EXPECT_EQ(g.yOffset, r.yOffset) << "glyph " << r.glyph;
  }
}

// Every rectangle lies inside the sheet, and its glyph fills it: ink reaches to
// within one pixel of each edge. A glyph drawn one row off, or in the wrong
// place, fails here.
TEST(GlyphTable, EveryGlyphFillsItsRectangleInsideTheSheet) {
  const assets::FontContent& font = builtIn().font;
  for (size_t n = 0; n < font.glyphs.size(); ++n) {
    const assets::GlyphRect& g = font.glyphs[n];
    ASSERT_GT(g.w, 0) << "glyph " << n;
    ASSERT_GT(g.h, 0) << "glyph " << n;
    ASSERT_GE(g.y, 1) << "glyph " << n;
    ASSERT_LE(g.y + g.h - 1, font.sheetHeight) << "glyph " << n;
    ASSERT_LE(g.x + g.w, font.sheetWidth) << "glyph " << n;

    int left = g.w, right = -1, top = g.h, bottom = -1;
    for (int i = 0; i < g.h; ++i) {
      for (int j = 0; j < g.w; ++j) {
        if (glyphPixel(g, j, i) == 0) continue;
        left = std::min(left, j);
        right = std::max(right, j);
        top = std::min(top, i);
        bottom = std::max(bottom, i);
      }
    }
    EXPECT_LE(left, 1) << "glyph " << n;
    EXPECT_GE(right, g.w - 2) << "glyph " << n;
    EXPECT_LE(top, 1) << "glyph " << n;
    EXPECT_GE(bottom, g.h - 2) << "glyph " << n;
  }
}

// Each glyph draws the character it shows: digits, capitals, then the punctuation.
TEST(GlyphTable, GivesEachGlyphItsCharacter) {
  std::string characters;
  for (const assets::GlyphRect& g : builtIn().font.glyphs) characters += static_cast<char>(g.character);
  EXPECT_EQ(characters, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!.,'\"?:()/\\");
}

TEST(Logo, UsesEveryIndexUpTo254OverATransparentBackground) {
  const assets::LogoContent& logo = builtIn().logo;
  ASSERT_EQ(logo.width, 640);
  ASSERT_EQ(logo.height, 300);
  ASSERT_EQ(logo.palette.size(), 256u * 3);
  std::vector<int> count(256, 0);
  for (uint8_t v : logo.image) ++count[v];
  EXPECT_EQ(count[255], 0);
  for (int k = 0; k < 255; ++k) EXPECT_GT(count[k], 0) << "index " << k;

  EXPECT_TRUE(isBlack(&logo.palette[0]));
  EXPECT_TRUE(isBlack(&logo.palette[255 * 3]));
  // A black colour inside the image would punch a transparent hole in it.
  for (int k = 1; k < 255; ++k) EXPECT_FALSE(isBlack(&logo.palette[k * 3])) << "entry " << k;
}

TEST(ScrollText, HasTheBuiltInLengthAndCharacterSet) {
  const std::string& text = builtIn().scrollText;
  EXPECT_EQ(text.size(), 5412u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 53);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(" \n!\"'(),.:?\\", c);
    EXPECT_TRUE(ok) << "character " << static_cast<int>(static_cast<unsigned char>(c)) << " at " << i;
  }
}

// The song is the module file byte for byte; without a module file it is empty.
TEST(Song, IsTheModuleFile) {
  std::ifstream file(std::string(QUORREL_SOURCE_DIR) + "/assets/song.xm", std::ios::binary);
  const std::vector<uint8_t> module = file ? std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})
                                           : std::vector<uint8_t>();
  EXPECT_EQ(builtIn().song, module);
}

}  // namespace
