// The full font's sheet, palette and glyph table as constant arrays, generated at build time
// from assets/full_font_sheet.bmp and assets/full_glyph_table.txt. Only assets/full_font.cpp
// reads them.
#pragma once

#include <cstdint>

#include "assets/built_in_arrays.h"

namespace assets {

// A row of full_glyph_table.txt: the rectangle as in glyph_table.txt and the byte it draws.
struct FullFontGlyph {
  uint16_t x;
  uint16_t y;  // 1 + top row in the sheet, counted from the top
  uint16_t w;
  uint16_t h;
  uint16_t yOffset;
  uint16_t character;  // the Latin-1 byte
};

extern const int32_t kFullFontSheetHeight;  // the sheet is kBuiltInSheetWidth wide
extern const int32_t kFullFontGlyphCount;
// Palette indices, kBuiltInSheetWidth per row, bottom row first.
extern const uint8_t FullFontSheet[];
// The built-in font's 10 colours, each stored B, G, R.
extern const uint8_t FullFontPalette[kBuiltInFontColours * 3];
extern const FullFontGlyph FullFontGlyphs[];

}  // namespace assets
