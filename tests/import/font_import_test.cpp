#include <gtest/gtest.h>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "tests/import/png_writer.h"
#include "tools/import/content_import.h"

namespace {

// The sheet's colour (0xRRGGBB) at a pixel counted from the top.
uint32_t colourAt(const assets::FontContent& font, int32_t x, int32_t yFromTop) {
  const size_t index = font.sheet[size_t(font.sheetHeight - 1 - yFromTop) * size_t(font.sheetWidth) + size_t(x)];
  const uint8_t* bgr = &font.palette[index * 3];
  return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
}

std::vector<uint8_t> sheetPng(const assets::FontContent& font) {
  RgbaImage image{font.sheetWidth, font.sheetHeight, {}};
  for (int32_t y = 0; y < font.sheetHeight; ++y) {
    for (int32_t x = 0; x < font.sheetWidth; ++x) {
      const uint32_t rgb = colourAt(font, x, y);
      image.rgba.insert(image.rgba.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
    }
  }
  return png_writer::rgba(image);
}

// A blank opaque sheet of the given size.
std::vector<uint8_t> blankSheet(int32_t w, int32_t h) {
  // With 255 in all four channels each pixel is opaque white, so the sheet is not refused as all
  // black or transparent.
  return png_writer::rgba(RgbaImage{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 255)});
}

// The built-in sheet and table, written out with each glyph's character, come back as the
// built-in font: the same glyphs and the same picture.
TEST(FontImport, BuiltInFontComesBack) {
  const assets::FontContent builtIn = assets::builtInContent().font;
  std::string table = "# the built-in font\r\n\n";
  for (const assets::GlyphRect& g : builtIn.glyphs) {
    table += std::to_string(g.x) + " " + std::to_string(g.y) + "\t" + std::to_string(g.w) + " " + std::to_string(g.h) +
             " " + std::to_string(g.yOffset) + " " + std::string(1, char(g.character)) + "  # a comment\r\n";
  }
  const base::Result<assets::FontContent> imported = importFont(sheetPng(builtIn), table);
  ASSERT_TRUE(imported) << imported.reason();
  const assets::FontContent& font = *imported;
  ASSERT_EQ(font.glyphs.size(), builtIn.glyphs.size());
  for (size_t k = 0; k < font.glyphs.size(); ++k) {
    const assets::GlyphRect& a = font.glyphs[k];
    const assets::GlyphRect& b = builtIn.glyphs[k];
    EXPECT_TRUE(a.character == b.character && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
                a.yOffset == b.yOffset) << k;
  }
  EXPECT_EQ(font.palette.size(), 30u);
  for (int32_t y = 0; y < builtIn.sheetHeight; ++y) {
    for (int32_t x = 0; x < builtIn.sheetWidth; ++x) ASSERT_EQ(colourAt(font, x, y), colourAt(builtIn, x, y)) << x << "," << y;
  }
  assets::IntroContent content = assets::builtInContent();
  content.font = font;
  const base::Status checked = assets::checkIntroContent(content);
  EXPECT_TRUE(checked) << checked.reason();
}

// The character column: the character itself in UTF-8, or U+XXXX (the only way to write
// the space and '#'); a BOM is skipped.
TEST(FontImport, ReadsEachWayOfWritingTheCharacter) {
  const std::string table = "\xEF\xBB\xBF" "0 1 4 4 0 U+0020\n4 1 4 4 0 U+23\n8 1 4 4 0 \xC3\xA9\n12 1 4 4 0 U+00FF\n0 5 4 4 0 U";
  const base::Result<assets::FontContent> font = importFont(blankSheet(16, 8), table);
  ASSERT_TRUE(font) << font.reason();
  std::string characters;
  for (const assets::GlyphRect& g : font->glyphs) characters += char(g.character);
  EXPECT_EQ(characters, std::string(" #\xE9\xFFU"));
}

// Each bad line is refused with its line number and what is wrong with it.
TEST(FontImport, RefusesABadGlyphTableNamingTheLine) {
  struct Case {
    std::string table;
    std::string reason;
  };
  const Case cases[] = {
      {"0 1 4 4 0 A\n0 1 4 4 0", "glyph table line 2: expected 6 columns (x y w h yOffset character), found 5 "
                                 "(write '#' as U+0023 and the space as U+0020)"},
      {"0 1 4 4 0 A\n0 1 4 4 0 #", "glyph table line 2: expected 6 columns (x y w h yOffset character), found 5 "
                                   "(write '#' as U+0023 and the space as U+0020)"},
      {"0 1 x 4 0 A", "glyph table line 1: 'x' is not a number 0..65535"},
      {"0 1 65536 4 0 A", "glyph table line 1: '65536' is not a number 0..65535"},
      {"0 1 4 4 0 AB", "glyph table line 1: 'AB' is not one character or U+XXXX"},
      {"0 1 4 4 0 U+", "glyph table line 1: 'U+' is not one character or U+XXXX"},
      {"0 1 4 4 0 \xC3", "glyph table line 1: '\\xC3' is not one character or U+XXXX"},
      // A NUL or an escape sequence in a line is shown, not passed on: it would cut the line
      // short or reach the terminal.
      {std::string("0 1 4 4 0 A\0B", 13), "glyph table line 1: 'A\\x00B' is not one character or U+XXXX"},
      {"0 1 4 4 0 \x1b[2J", "glyph table line 1: '\\x1B[2J' is not one character or U+XXXX"},
      {"0 1 4 4 0 \xC4\x80", "glyph table line 1: '\xC4\x80' is past U+00FF: the scroller draws single-byte (Latin-1) characters only"},
      {"0 1 4 4 0 U+10000", "glyph table line 1: '\xF0\x90\x80\x80' is past U+00FF: the scroller draws single-byte (Latin-1) characters only"},
      {"0 1 4 4 0 U+000A", "glyph table line 1: U+000A is a control character, which the scroller never draws"},
      {"0 1 0 4 0 A", "glyph table line 1: glyph has no width or no height"},
      {"13 1 4 4 0 A", "glyph table line 1: glyph lies outside the 16x60 sheet"},
      {"0 0 4 4 0 A", "glyph table line 1: glyph lies outside the 16x60 sheet"},
      {"0 58 4 4 0 A", "glyph table line 1: glyph lies outside the 16x60 sheet"},
      {"0 1 4 50 5 A", "glyph table line 1: glyph reaches 55 rows below the text line's top (h + yOffset); the most is 54"},
      {"0 1 4 4 0 A\n# comment\n4 1 4 4 0 U+41", "glyph table line 3: 'A' already has a glyph on line 1"},
      {"# nothing\n\n", "glyph table names no glyph"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const base::Result<assets::FontContent> font = importFont(blankSheet(16, 60), c.table);
    EXPECT_FALSE(font);
    EXPECT_EQ(font.reason(), c.reason);
  }
  // At the limits: the deepest glyph and the sheet's last row and column are fine.
  const base::Result<assets::FontContent> font = importFont(blankSheet(16, 60), "0 1 4 50 4 A\n12 7 4 54 0 B");
  EXPECT_TRUE(font) << font.reason();
}

// The sheet: no larger than the built-in one, and quantised to 9 drawn colours behind the
// black background, transparent pixels becoming that background.
TEST(FontImport, QuantisesTheSheetToTenColours) {
  EXPECT_EQ(importFont(blankSheet(321, 1), "0 1 1 1 0 A").reason(), "font sheet is 321x1, larger than 320x256");
  EXPECT_EQ(importFont(png_writer::rgba(RgbaImage{2, 1, {0, 0, 0, 255, 9, 9, 9, 127}}), "0 1 1 1 0 A").reason(),
            "font sheet is all black or transparent: no glyph would show");

  RgbaImage image{40, 1, {}};
  for (int32_t x = 0; x < 40; ++x) image.rgba.insert(image.rgba.end(), {uint8_t(x * 6), 200, uint8_t(255 - x * 6), uint8_t(x % 4 == 0 ? 0 : 255)});
  const base::Result<assets::FontContent> imported = importFont(png_writer::rgba(image), "0 1 40 1 0 A");
  ASSERT_TRUE(imported) << imported.reason();
  const assets::FontContent& font = *imported;
  EXPECT_EQ(font.palette.size(), 30u);
  EXPECT_EQ(font.palette[0] | font.palette[1] | font.palette[2], 0);
  for (int32_t x = 0; x < 40; ++x) {
    const uint8_t index = font.sheet[size_t(x)];
    EXPECT_EQ(index == 0, x % 4 == 0) << x;
    EXPECT_LT(index, 10) << x;
  }
}

}  // namespace
