// The built-in images, palettes, random table and scroll text. The arrays are
// generated at build time from the editable files in assets/.
#pragma once

#include <cstdint>

constexpr int kFontSheetWidth = 320;
constexpr int kFontSheetHeight = 256;
constexpr int kFontPaletteSize = 10;
constexpr int kGlyphCount = 47;
constexpr int kLogoWidth = 640;
constexpr int kLogoHeight = 300;
constexpr int kLogoPaletteSize = 256;
constexpr int kRandomTableSize = 500;

// Palette indices 0..9, 320 per row, bottom row first.
extern const uint8_t FontSheet[kFontSheetWidth * kFontSheetHeight];
// 10 colours, each stored B, G, R.
extern const uint8_t FontPalette[kFontPaletteSize * 3];

struct GlyphRect {
  uint16_t x;        // left column in the sheet
  uint16_t y;        // 1 + top row in the sheet, counted from the top
  uint16_t w;        // width in pixels
  uint16_t h;        // height in rows
  uint16_t yOffset;  // rows between the top of the text line and the top of the glyph
};
// One row per glyph: digits 0-9, A-Z, then ! . , ' " ? : ( ) / backslash.
extern const GlyphRect GlyphTable[kGlyphCount];

// Palette indices 0..254, 640 per row, bottom row first; index 0 is the transparent background.
extern const uint8_t LogoImage[kLogoWidth * kLogoHeight];
// 256 colours, each stored B, G, R; entries 0 and 255 are black.
extern const uint8_t LogoPalette[kLogoPaletteSize * 3];

// Fixed pseudo-random values 0..999 read by tableRandom.
extern const int32_t RandomTable[kRandomTableSize];

// Upper-case scroll text ended by a zero byte.
extern const char ScrollText[];
