// What the intro shows and plays, as one value: the scroll font, the logo, the scroll
// text and the song. The engine draws and plays whatever value it is handed; the
// built-in show is one such value (assets/built_in_content.h), and a value read from
// elsewhere is usable once checkIntroContent has passed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace assets {

// Limits a value must keep to: what the intro was made for (the built-in show is at each of
// the picture limits) and what a pack may hold, one set for every source of content. They
// bound what a start-up allocates and keep every layout sum inside 32 bits.
constexpr int32_t kMaxFontSheetWidth = 320;  // sheet width and height, in pixels
constexpr int32_t kMaxFontSheetHeight = 256;
constexpr size_t kMaxGlyphCount = 256;      // one glyph at most per byte value
constexpr uint16_t kMaxGlyphYOffset = 255;  // rows below the text line's top
constexpr int32_t kMaxLogoWidth = 640;      // the logo fits the frame
constexpr int32_t kMaxLogoHeight = 300;
constexpr size_t kMaxPaletteColours = 256;             // 8-bit indices
constexpr size_t kMaxScrollTextBytes = 64u * 1024;     // the widest advance is 2,050 pixels
constexpr size_t kMaxSongBytes = 16u * 1024 * 1024;
constexpr size_t kMaxTitleBytes = 100;  // UTF-8 bytes of the window's and page's name

// One glyph of the font: which byte of the text it draws and where it lies in the sheet.
struct GlyphRect {
  uint8_t character;  // the text byte drawn with this glyph; each byte names one glyph at most
  uint16_t x;         // left column in the sheet
  uint16_t y;         // 1 + top row in the sheet, counted from the top
  uint16_t w;         // width in pixels, 1..sheet width
  uint16_t h;         // height in rows, 1..sheet height
  uint16_t yOffset;   // rows between the top of the text line and the top of the glyph, 0..255
};

// The scroll font: a sheet of palette indices and the glyphs cut from it. A sheet pixel
// whose colour is black draws as transparent.
struct FontContent {
  int32_t sheetWidth = 0;         // pixels per row, 1..320
  int32_t sheetHeight = 0;        // rows, 1..256
  std::vector<uint8_t> sheet;     // sheetWidth * sheetHeight palette indices, bottom row first
  std::vector<GlyphRect> glyphs;  // 1..256, each inside the sheet
  std::vector<uint8_t> palette;   // 1..256 colours, each stored B, G, R
};

// The logo blended over every frame. Black palette entries are transparent.
struct LogoContent {
  int32_t width = 0;             // pixels per row, 1..640
  int32_t height = 0;            // rows, 1..300
  std::vector<uint8_t> image;    // width * height palette indices, bottom row first
  std::vector<uint8_t> palette;  // 1..256 colours, each stored B, G, R
};

struct IntroContent {
  FontContent font;
  LogoContent logo;
  // Bytes laid out left to right. A byte the font has no glyph for is a gap: 20 pixels for
  // a space, 150 for a line feed, none for any other. At most 64 KiB.
  std::string scrollText;
  // An XM module, at most 16 MiB. Only its size is checked here; the loader judges the
  // rest when the music starts.
  std::vector<uint8_t> song;
  // The name of the window and the page: 1..100 bytes of UTF-8, no control characters.
  std::string title = "QuorrelCracktro";
};

// Passes when content can be drawn and played without reading outside any of its parts:
// every size within the limits above, every array as long as its sizes say, every glyph
// inside the sheet, no two glyphs for one byte, every sheet and logo pixel a colour of its
// palette, and a title of 1..100 bytes of UTF-8 with no control characters. Otherwise
// refused with one line saying what is wrong.
base::Status checkIntroContent(const IntroContent& content);
// The font's and the logo's parts of that check, for fonts and pictures given elsewhere.
base::Status checkFontContent(const FontContent& font);
base::Status checkLogoContent(const LogoContent& logo);

}  // namespace assets
