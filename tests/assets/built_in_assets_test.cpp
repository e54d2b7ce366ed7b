// Shapes and invariants of the built-in artwork, tables, text and song image,
// as the picture engine and the replayer rely on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/song_image.h"
#include "gfx/assets.h"

namespace {

bool isBlack(const uint8_t* bgr) { return bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0; }

// Sheet index of glyph pixel (column j, row i from the glyph's top), addressed
// the way the glyph loader reads the bottom-first sheet.
uint8_t glyphPixel(const GlyphRect& g, int j, int i) {
  return FontSheet[(kFontSheetHeight - g.y - i) * kFontSheetWidth + g.x + j];
}

TEST(FontSheet, UsesOnlyTheTenFontColours) {
  EXPECT_TRUE(std::all_of(std::begin(FontSheet), std::end(FontSheet), [](uint8_t v) { return v < kFontPaletteSize; }));
  const uint8_t expected[kFontPaletteSize * 3] = {0, 0,   0,   198, 0,   0, 198, 0,   99, 0,   198, 0,   0, 206, 206,
                                                  0, 99,  198, 0,   0,   198, 0, 189, 16, 0,   189, 8,   0, 198, 8};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), FontPalette));
}

TEST(GlyphTable, KeepsTheFontsLayout) {
  struct Row {
    int glyph, x, y, w, h, yOffset;
  };
  // Samples across the table: first and last, the tallest, the odd offsets and
  // the apostrophe sharing the double quote's origin.
  const Row rows[] = {{0, 0, 1, 31, 40, 0},     {10, 0, 56, 33, 28, 12},   {19, 265, 44, 17, 54, 0},
                      {35, 235, 147, 32, 29, 11}, {37, 11, 211, 10, 9, 31}, {39, 33, 180, 10, 12, 0},
                      {40, 33, 180, 22, 12, 0},   {42, 83, 186, 10, 28, 6},  {46, 157, 180, 30, 40, 0}};
  for (const Row& r : rows) {
    const GlyphRect& g = GlyphTable[r.glyph];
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
  for (int n = 0; n < kGlyphCount; ++n) {
    const GlyphRect& g = GlyphTable[n];
    ASSERT_GT(g.w, 0) << "glyph " << n;
    ASSERT_GT(g.h, 0) << "glyph " << n;
    ASSERT_GE(g.y, 1) << "glyph " << n;
    ASSERT_LE(g.y + g.h - 1, kFontSheetHeight) << "glyph " << n;
    ASSERT_LE(g.x + g.w, kFontSheetWidth) << "glyph " << n;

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

TEST(Logo, UsesEveryIndexUpTo254OverATransparentBackground) {
  std::vector<int> count(256, 0);
  for (uint8_t v : LogoImage) ++count[v];
  EXPECT_EQ(count[255], 0);
  for (int k = 0; k < 255; ++k) EXPECT_GT(count[k], 0) << "index " << k;

  EXPECT_TRUE(isBlack(&LogoPalette[0]));
  EXPECT_TRUE(isBlack(&LogoPalette[255 * 3]));
  // A black colour inside the image would punch a transparent hole in it.
  for (int k = 1; k < 255; ++k) EXPECT_FALSE(isBlack(&LogoPalette[k * 3])) << "entry " << k;
}

TEST(ScrollText, HasTheBuiltInLengthAndCharacterSet) {
  const size_t length = std::strlen(ScrollText);
  EXPECT_EQ(length, 5412u);
  EXPECT_EQ(std::count(ScrollText, ScrollText + length, '\n'), 53);
  for (size_t i = 0; i < length; ++i) {
    const char c = ScrollText[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(" \n!\"'(),.:?\\", c);
    EXPECT_TRUE(ok) << "character " << static_cast<int>(static_cast<unsigned char>(c)) << " at " << i;
  }
}

TEST(RandomTable, HasTheFixedEndsAndSpread) {
  const int32_t head[] = {882, 115, 244, 143, 124, 130, 11, 964, 93, 41};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), RandomTable));
  EXPECT_EQ(RandomTable[kRandomTableSize - 1], 442);
  EXPECT_TRUE(std::all_of(RandomTable, RandomTable + kRandomTableSize, [](int32_t v) { return v >= 0 && v <= 999; }));
  EXPECT_EQ(std::set<int32_t>(RandomTable, RandomTable + kRandomTableSize).size(), 391u);
}

// The image carries the module byte for byte behind its little-endian count;
// without a module file the count is 0.
TEST(SongImage, CarriesTheModuleFileBehindItsByteCount) {
  std::ifstream file(std::string(QUORREL_SOURCE_DIR) + "/assets/song.xm", std::ios::binary);
  const std::vector<uint8_t> module = file ? std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})
                                           : std::vector<uint8_t>();
  const uint32_t count = songImage[0] | (songImage[1] << 8) | (songImage[2] << 16) | (uint32_t{songImage[3]} << 24);
  ASSERT_EQ(count, module.size());
  EXPECT_TRUE(std::equal(module.begin(), module.end(), songImage + 4));
}

}  // namespace
