// The full built-in font, and the fonts the maker cuts from it for a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "assets/built_in_content.h"
#include "assets/full_font.h"

namespace {

const assets::FontContent& full() {
  static const assets::FontContent font = assets::fullBuiltInFont();
  return font;
}

std::array<std::optional<assets::GlyphRect>, 256> byByte(const assets::FontContent& font) {
  std::array<std::optional<assets::GlyphRect>, 256> by{};
  for (const assets::GlyphRect& g : font.glyphs) by[g.character] = g;
  return by;
}

// Glyph pixel (column j, row i from the glyph's top) of a bottom-first sheet.
uint8_t pixel(const assets::FontContent& font, const assets::GlyphRect& g, int j, int i) {
  return font.sheet[static_cast<size_t>(font.sheetHeight - g.y - i) * font.sheetWidth + g.x + j];
}

bool samePixels(const assets::FontContent& a, const assets::GlyphRect& ga, const assets::FontContent& b,
                const assets::GlyphRect& gb) {
  if (ga.w != gb.w || ga.h != gb.h || ga.yOffset != gb.yOffset) return false;
  for (int i = 0; i < ga.h; ++i)
    for (int j = 0; j < ga.w; ++j)
      if (pixel(a, ga, j, i) != pixel(b, gb, j, i)) return false;
  return true;
}

int inkOf(const assets::FontContent& font, const assets::GlyphRect& g) {
  int ink = 0;
  for (int i = 0; i < g.h; ++i)
    for (int j = 0; j < g.w; ++j) ink += pixel(font, g, j, i) != 0;
  return ink;
}

bool sameRect(const assets::GlyphRect& a, const assets::GlyphRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.yOffset == b.yOffset;
}

// Every printable byte of Latin-1 and nothing else, each drawn (the no-break space as a blank
// a space wide), inside the sheet and no deeper on the line than the built-in glyphs reach.
TEST(FullFont, DrawsEveryPrintableLatin1Character) {
  const auto by = byByte(full());
  for (int c = 0; c < 256; ++c) {
    const bool printable = (c > 0x20 && c < 0x7f) || c >= 0xa0;
    ASSERT_EQ(by[c].has_value(), printable) << "byte " << c;
    if (!printable) continue;
    const assets::GlyphRect& g = *by[c];
    ASSERT_LE(g.x + g.w, full().sheetWidth) << "byte " << c;
    ASSERT_GE(g.y, 1) << "byte " << c;
    ASSERT_LE(g.y + g.h - 1, full().sheetHeight) << "byte " << c;
    EXPECT_LE(g.h + g.yOffset, 54) << "byte " << c;
    if (c == 0xa0) {
      EXPECT_EQ(g.w + 2, 20);
      EXPECT_EQ(inkOf(full(), g), 0);
    } else {
      EXPECT_GT(inkOf(full(), g), 0) << "byte " << c;
    }
  }
  EXPECT_TRUE(std::all_of(full().sheet.begin(), full().sheet.end(), [](uint8_t v) { return v < 10; }));
  EXPECT_EQ(full().palette, assets::builtInContent().font.palette);
}

// The built-in glyphs keep their pixels; the letters are lower-case forms, so a and A share
// one, as à and À do; each other character has a glyph of its own.
TEST(FullFont, KeepsTheBuiltInGlyphsAndSharesTheLetters) {
  const assets::FontContent builtIn = assets::builtInContent().font;
  const auto by = byByte(full());
  for (const assets::GlyphRect& g : builtIn.glyphs) {
    ASSERT_TRUE(by[g.character]) << g.character;
    EXPECT_TRUE(samePixels(full(), *by[g.character], builtIn, g)) << "byte " << int{g.character};
  }
  for (int c = 'a'; c <= 'z'; ++c) EXPECT_TRUE(sameRect(*by[c], *by[c - 0x20])) << static_cast<char>(c);
  for (int c = 0xc0; c <= 0xde; ++c) {
    if (c != 0xd7) {
      EXPECT_TRUE(sameRect(*by[c], *by[c + 0x20])) << "byte " << c;
    }
  }
  EXPECT_TRUE(sameRect(*by[0xad], *by['-']));  // the soft hyphen shows as the hyphen
  // é is e with a mark over it: the same body, taller by the mark, on the same baseline.
  const assets::GlyphRect& e = *by['e'];
  const assets::GlyphRect& acute = *by[0xe9];
  EXPECT_LT(acute.yOffset, e.yOffset);
  EXPECT_EQ(acute.yOffset + acute.h, e.yOffset + e.h);
  EXPECT_GT(inkOf(full(), acute), inkOf(full(), e));
  for (int c : {int{'#'}, int{'&'}, int{'@'}, int{'-'}, int{'_'}, 0xe9, 0xdf, 0xd7, 0xf7}) {
    for (int other = 0x21; other < 256; ++other) {
      if (other == c || !by[other] || (c == '-' && other == 0xad) || (c == 0xe9 && other == 0xc9)) continue;
      EXPECT_FALSE(sameRect(*by[c], *by[other])) << "bytes " << c << " and " << other;
    }
  }
}

// A text's font holds the glyphs of the bytes it draws, each rectangle once, pixel for pixel
// the full font's, and passes the check every pack's font passes.
TEST(FullFontFor, CutsAPackableFontOfTheTextsGlyphs) {
  const std::string text = "Greetings - to you & me @ the party #1! G\xe9nial \xa0\xc9t\xe9\n";
  const base::Result<assets::FontContent> cut = assets::fullFontFor(text);
  ASSERT_TRUE(cut) << cut.reason();
  const base::Status checked = assets::checkFontContent(*cut);
  EXPECT_TRUE(checked) << checked.reason();
  EXPECT_TRUE(assets::drawnFromFullFont(*cut));
  const auto fullBy = byByte(full());
  const auto cutBy = byByte(*cut);
  for (int c = 0; c < 256; ++c) {
    const bool used = c != ' ' && c != '\n' && text.find(static_cast<char>(c)) != std::string::npos;
    ASSERT_EQ(cutBy[c].has_value(), used) << "byte " << c;
    if (used) {
      EXPECT_TRUE(samePixels(*cut, *cutBy[c], full(), *fullBy[c])) << "byte " << c;
    }
  }
  EXPECT_TRUE(sameRect(*cutBy['G'], *cutBy['g']));
  EXPECT_TRUE(sameRect(*cutBy[0xc9], *cutBy[0xe9]));
  EXPECT_LE(cut->sheetHeight, 256);
}

TEST(FullFontFor, RefusesATextOfNoGlyphsAndOneThatOverfillsTheSheet) {
  EXPECT_FALSE(assets::fullFontFor(" \n \x01"));
  // Every character at once: its 133 glyphs need more than a 320x256 sheet holds.
  std::string everything;
  for (int c = 0x21; c < 256; ++c) everything += static_cast<char>(c);
  const base::Result<assets::FontContent> cut = assets::fullFontFor(everything);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.reason(), "the text uses 133 glyphs of the full built-in font, more than one 320x256 font sheet holds");
}

// The maker keeps a font of the user's own: only the built-in font and cut fonts are ours.
TEST(DrawnFromFullFont, KnowsOurFontsFromAnyOther) {
  EXPECT_TRUE(assets::drawnFromFullFont(assets::builtInContent().font));
  base::Result<assets::FontContent> cut = assets::fullFontFor("you & me");
  ASSERT_TRUE(cut);
  EXPECT_TRUE(assets::drawnFromFullFont(*cut));
  assets::FontContent touched = *cut;
  const assets::GlyphRect& g = touched.glyphs.front();
  touched.sheet[static_cast<size_t>(touched.sheetHeight - g.y - 1) * touched.sheetWidth + g.x + 1] ^= 1;
  EXPECT_FALSE(assets::drawnFromFullFont(touched));
  assets::FontContent moved = *cut;
  moved.glyphs.front().yOffset += 1;
  EXPECT_FALSE(assets::drawnFromFullFont(moved));
  assets::FontContent recoloured = *cut;
  recoloured.palette[3] ^= 0x10;
  EXPECT_FALSE(assets::drawnFromFullFont(recoloured));
}

}  // namespace
