#include "assets/content.h"

#include <array>
#include <span>

#include "base/utf8.h"

namespace assets {

using base::refuse;
using base::Status;

namespace {

// A palette of whole B, G, R triples, 1..256 of them.
Status checkPalette(const std::vector<uint8_t>& palette, const char* owner) {
  if (palette.empty() || palette.size() % 3 != 0 || palette.size() / 3 > kMaxPaletteColours) {
    return refuse(std::string(owner) + " palette must hold 1 to 256 colours of 3 bytes each");
  }
  return {};
}

// Every index of an indexed image names a colour of its palette.
Status checkIndices(const std::vector<uint8_t>& image, size_t colours, const char* owner) {
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i] >= colours) {
      return refuse(std::string(owner) + " pixel " + std::to_string(i) + " has colour " +
                    std::to_string(image[i]) + ", outside its " + std::to_string(colours) +
                    "-colour palette");
    }
  }
  return {};
}

Status checkGlyph(const FontContent& font, size_t n) {
  const GlyphRect& g = font.glyphs[n];
  const std::string name = "glyph " + std::to_string(n);
  if (g.w < 1 || g.h < 1) return refuse(name + " has no width or no height");
  // y counts from 1 at the sheet's top row, so the glyph's last row is y + h - 1.
  if (g.y < 1 || g.x + g.w > font.sheetWidth || g.y + g.h - 1 > font.sheetHeight) {
    return refuse(name + " lies outside the font sheet");
  }
  if (g.yOffset > kMaxGlyphYOffset) {
    return refuse(name + " sits more than 255 rows below the text line");
  }
  return {};
}

}  // namespace

Status checkFontContent(const FontContent& font) {
  if (font.sheetWidth < 1 || font.sheetHeight < 1 || font.sheetWidth > kMaxFontSheetWidth ||
      font.sheetHeight > kMaxFontSheetHeight) {
    return refuse("font sheet must be 1x1 to 320x256 pixels");
  }
  if (font.sheet.size() !=
      static_cast<size_t>(font.sheetWidth) * static_cast<size_t>(font.sheetHeight)) {
    return refuse("font sheet holds " + std::to_string(font.sheet.size()) +
                  " pixels, not width x height");
  }
  if (Status s = checkPalette(font.palette, "font"); !s) return s;
  if (Status s = checkIndices(font.sheet, font.palette.size() / 3, "font sheet"); !s) return s;
  if (font.glyphs.empty() || font.glyphs.size() > kMaxGlyphCount) {
    return refuse("font must have 1 to 256 glyphs");
  }
  std::array<bool, 256> taken{};
  for (size_t n = 0; n < font.glyphs.size(); ++n) {
    if (Status s = checkGlyph(font, n); !s) return s;
    const uint8_t c = font.glyphs[n].character;
    if (taken[c]) {
      return refuse("glyph " + std::to_string(n) + " draws a byte an earlier glyph draws");
    }
    taken[c] = true;
  }
  return {};
}

Status checkLogoContent(const LogoContent& logo) {
  if (logo.width < 1 || logo.height < 1 || logo.width > kMaxLogoWidth ||
      logo.height > kMaxLogoHeight) {
    return refuse("logo must be 1x1 to 640x300 pixels");
  }
  if (logo.image.size() != static_cast<size_t>(logo.width) * static_cast<size_t>(logo.height)) {
    return refuse("logo holds " + std::to_string(logo.image.size()) +
                  " pixels, not width x height");
  }
  if (Status s = checkPalette(logo.palette, "logo"); !s) return s;
  return checkIndices(logo.image, logo.palette.size() / 3, "logo");
}

namespace {

// 1..kMaxTitleBytes of well-formed UTF-8 without control characters: a window title and a
// page title take it as it stands.
Status checkTitle(const std::string& title) {
  if (title.empty() || title.size() > kMaxTitleBytes) {
    return refuse("title must be 1 to 100 bytes long");
  }
  // The one UTF-8 reader: overlong forms, surrogates, values past U+10FFFF and bytes that
  // start no character (0xC0, 0xC1, 0xF5..0xFF) are all refused there.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(title.data()), title.size());
  size_t i = 0;
  while (i < bytes.size()) {
    uint32_t codePoint = 0;
    const size_t length = base::decodeUtf8(bytes, i, codePoint);
    if (length == 0) return refuse("title is not UTF-8");
    if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0)) {
      return refuse("title holds a control character");
    }
    i += length;
  }
  return {};
}

}  // namespace

Status checkIntroContent(const IntroContent& content) {
  if (Status s = checkFontContent(content.font); !s) return s;
  if (Status s = checkLogoContent(content.logo); !s) return s;
  if (content.scrollText.size() > kMaxScrollTextBytes) {
    return refuse("scroll text is over the 64 KiB limit");
  }
  if (content.song.size() > kMaxSongBytes) return refuse("song is larger than 16 MiB");
  return checkTitle(content.title);
}

}  // namespace assets
