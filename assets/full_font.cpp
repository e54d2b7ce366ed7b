#include "assets/full_font.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>

#include "assets/full_font_arrays.h"

namespace assets {

namespace {

// The sheet pixel at column x of row `row` counted from the top, of a bottom-first sheet.
size_t sheetIndex(const FontContent& font, int x, int row) {
  return static_cast<size_t>(font.sheetHeight - 1 - row) * static_cast<size_t>(font.sheetWidth) +
         static_cast<size_t>(x);
}

// The full font's glyph for each byte, if it has one.
std::array<std::optional<GlyphRect>, 256> glyphsByByte(const FontContent& font) {
  std::array<std::optional<GlyphRect>, 256> by{};
  for (const GlyphRect& g : font.glyphs) by[g.character] = g;
  return by;
}

bool sameRect(const GlyphRect& a, const GlyphRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.yOffset == b.yOffset;
}

}  // namespace

FontContent fullBuiltInFont() {
  FontContent font;
  font.sheetWidth = kBuiltInSheetWidth;
  font.sheetHeight = kFullFontSheetHeight;
  font.sheet.assign(FullFontSheet,
                    FullFontSheet + static_cast<size_t>(kBuiltInSheetWidth) * static_cast<size_t>(kFullFontSheetHeight));
  font.palette.assign(std::begin(FullFontPalette), std::end(FullFontPalette));
  for (int32_t n = 0; n < kFullFontGlyphCount; ++n) {
    const FullFontGlyph& g = FullFontGlyphs[n];
    font.glyphs.push_back({static_cast<uint8_t>(g.character), g.x, g.y, g.w, g.h, g.yOffset});
  }
  return font;
}

base::Result<FontContent> fullFontFor(std::string_view text) {
  const FontContent full = fullBuiltInFont();
  const std::array<std::optional<GlyphRect>, 256> by = glyphsByByte(full);
  std::array<bool, 256> used{};
  for (char c : text) used[static_cast<uint8_t>(c)] = by[static_cast<uint8_t>(c)].has_value();

  // Each rectangle once (a and A share one), tallest first, laid out in shelves.
  std::vector<GlyphRect> rects;
  for (int c = 0; c < 256; ++c) {
    if (!used[static_cast<size_t>(c)]) continue;
    const GlyphRect& g = *by[static_cast<size_t>(c)];
    if (std::none_of(rects.begin(), rects.end(), [&](const GlyphRect& r) { return sameRect(r, g); })) rects.push_back(g);
  }
  if (rects.empty()) return base::refuse("the text draws no glyph of the full built-in font");
  std::stable_sort(rects.begin(), rects.end(), [](const GlyphRect& a, const GlyphRect& b) { return a.h > b.h; });
  struct Place {
    int x, top;
  };
  std::vector<Place> places;
  int cursor = 0, shelfTop = 0, shelfHeight = 0;
  for (const GlyphRect& r : rects) {
    if (cursor + r.w > kMaxFontSheetWidth) {
      shelfTop += shelfHeight;
      cursor = 0;
      shelfHeight = 0;
    }
    places.push_back({cursor, shelfTop});
    cursor += r.w;
    shelfHeight = std::max<int>(shelfHeight, r.h);
  }
  const int height = shelfTop + shelfHeight;
  if (height > kMaxFontSheetHeight) {
    return base::refuse("the text uses " + std::to_string(rects.size()) +
                        " glyphs of the full built-in font, more than one 320x256 font sheet holds");
  }

  FontContent font;
  font.sheetWidth = kMaxFontSheetWidth;
  font.sheetHeight = height;
  font.sheet.assign(static_cast<size_t>(font.sheetWidth) * static_cast<size_t>(height), 0);
  font.palette = full.palette;
  for (size_t n = 0; n < rects.size(); ++n) {
    const GlyphRect& r = rects[n];
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        font.sheet[sheetIndex(font, places[n].x + x, places[n].top + y)] = full.sheet[sheetIndex(full, r.x + x, r.y - 1 + y)];
  }
  for (int c = 0; c < 256; ++c) {
    if (!used[static_cast<size_t>(c)]) continue;
    const GlyphRect& g = *by[static_cast<size_t>(c)];
    const size_t n = static_cast<size_t>(
        std::find_if(rects.begin(), rects.end(), [&](const GlyphRect& r) { return sameRect(r, g); }) - rects.begin());
    font.glyphs.push_back({static_cast<uint8_t>(c), static_cast<uint16_t>(places[n].x),
                           static_cast<uint16_t>(places[n].top + 1), g.w, g.h, g.yOffset});
  }
  return font;
}

bool drawnFromFullFont(const FontContent& font) {
  const FontContent full = fullBuiltInFont();
  if (font.palette != full.palette || font.glyphs.empty()) return false;
  const std::array<std::optional<GlyphRect>, 256> by = glyphsByByte(full);
  if (font.sheetWidth < 1 || font.sheetHeight < 1 ||
      font.sheet.size() != static_cast<size_t>(font.sheetWidth) * static_cast<size_t>(font.sheetHeight)) {
    return false;
  }
  for (const GlyphRect& g : font.glyphs) {
    const std::optional<GlyphRect>& f = by[g.character];
    if (!f || f->w != g.w || f->h != g.h || f->yOffset != g.yOffset) return false;
    if (g.y < 1 || g.x + g.w > font.sheetWidth || g.y + g.h - 1 > font.sheetHeight) return false;
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (font.sheet[sheetIndex(font, g.x + x, g.y - 1 + y)] != full.sheet[sheetIndex(full, f->x + x, f->y - 1 + y)])
          return false;
  }
  return true;
}

}  // namespace assets
