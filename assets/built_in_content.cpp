#include "assets/built_in_content.h"

#include <cstring>
#include <iterator>

#include "assets/built_in_arrays.h"
#include "assets/song_image.h"

namespace assets {

namespace {

// The byte each row of the glyph table draws, in the table's order.
constexpr char kGlyphCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!.,'\"?:()/\\";
static_assert(sizeof kGlyphCharacters - 1 == kBuiltInGlyphCount,
              "one character per glyph table row");

FontContent builtInFont() {
  FontContent font;
  font.sheetWidth = kBuiltInSheetWidth;
  font.sheetHeight = kBuiltInSheetHeight;
  font.sheet.assign(std::begin(FontSheet), std::end(FontSheet));
  font.palette.assign(std::begin(FontPalette), std::end(FontPalette));
  for (int n = 0; n < kBuiltInGlyphCount; ++n) {
    const BuiltInGlyph& g = GlyphTable[n];
    font.glyphs.push_back(
        {static_cast<uint8_t>(kGlyphCharacters[n]), g.x, g.y, g.w, g.h, g.yOffset});
  }
  return font;
}

LogoContent builtInLogo() {
  LogoContent logo;
  logo.width = kBuiltInLogoWidth;
  logo.height = kBuiltInLogoHeight;
  logo.image.assign(std::begin(LogoImage), std::end(LogoImage));
  logo.palette.assign(std::begin(LogoPalette), std::end(LogoPalette));
  return logo;
}

// The module behind the song image's little-endian byte count; empty while the build
// had no assets/song.xm.
std::vector<uint8_t> builtInSong() {
  const uint32_t count =
      static_cast<uint32_t>(songImage[0]) | static_cast<uint32_t>(songImage[1]) << 8 |
      static_cast<uint32_t>(songImage[2]) << 16 | static_cast<uint32_t>(songImage[3]) << 24;
  return std::vector<uint8_t>(songImage + 4, songImage + 4 + count);
}

}  // namespace

IntroContent builtInContent() {
  IntroContent content;
  content.font = builtInFont();
  content.logo = builtInLogo();
  content.scrollText.assign(ScrollText, std::strlen(ScrollText));
  content.song = builtInSong();
  return content;
}

}  // namespace assets
