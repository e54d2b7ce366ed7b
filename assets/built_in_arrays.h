// The built-in show's images, palettes, glyph table and scroll text as constant arrays,
// generated at build time from the editable files in assets/. Only the built-in content
// reads them; everything else takes the content value.
#pragma once

#include <cstdint>

namespace assets {

constexpr int kBuiltInSheetWidth = 320;
constexpr int kBuiltInSheetHeight = 256;
constexpr int kBuiltInFontColours = 10;
constexpr int kBuiltInGlyphCount = 47;
constexpr int kBuiltInLogoWidth = 640;
constexpr int kBuiltInLogoHeight = 300;
constexpr int kBuiltInLogoColours = 256;

// Palette indices 0..9, 320 per row, bottom row first.
extern const uint8_t FontSheet[kBuiltInSheetWidth * kBuiltInSheetHeight];
// 10 colours, each stored B, G, R.
extern const uint8_t FontPalette[kBuiltInFontColours * 3];

// A row of glyph_table.txt; the character each row draws is the built-in content's.
struct BuiltInGlyph {
  uint16_t x;        // left column in the sheet
  uint16_t y;        // 1 + top row in the sheet, counted from the top
  uint16_t w;        // width in pixels
  uint16_t h;        // height in rows
  uint16_t yOffset;  // rows between the top of the text line and the top of the glyph
};
// One row per glyph: digits 0-9, A-Z, then ! . , ' " ? : ( ) / backslash.
extern const BuiltInGlyph GlyphTable[kBuiltInGlyphCount];

// Palette indices 0..254, 640 per row, bottom row first; index 0 is the transparent background.
extern const uint8_t LogoImage[kBuiltInLogoWidth * kBuiltInLogoHeight];
// 256 colours, each stored B, G, R; entries 0 and 255 are black.
extern const uint8_t LogoPalette[kBuiltInLogoColours * 3];

// Upper-case scroll text ended by a zero byte.
extern const char ScrollText[];

}  // namespace assets
