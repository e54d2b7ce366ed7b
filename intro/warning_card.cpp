#include "intro/warning_card.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "assets/built_in_content.h"
#include "gfx/frame.h"

namespace intro {

namespace {

constexpr int32_t kGlyphGap = 2;     // columns between two glyphs of a line
constexpr int32_t kSpaceWidth = 24;  // a space's advance
constexpr int32_t kLineRows = 56;    // from one line's top to the next: the tallest glyph and a gap

// The glyph that draws c in font, or null: the card's text uses only what the built-in font has.
const assets::GlyphRect* glyphOf(const assets::FontContent& font, char c) {
  for (const assets::GlyphRect& glyph : font.glyphs) {
    if (glyph.character == static_cast<unsigned char>(c)) return &glyph;
  }
  return nullptr;
}

int32_t lineWidth(const assets::FontContent& font, std::string_view line) {
  int32_t width = 0;
  for (const char c : line) {
    const assets::GlyphRect* glyph = glyphOf(font, c);
    width += glyph != nullptr ? glyph->w + kGlyphGap : kSpaceWidth;
  }
  return width > 0 ? width - kGlyphGap : 0;
}

}  // namespace

bool showsWarningCard(const assets::ShowContent* show) { return show != nullptr && show->flashes; }

bool drawWarningCard(gfx::Surface& frame) {
  if (!frame.create(gfx::kFrameWidth, gfx::kFrameHeight, 0)) return false;
  frame.fill(0, 0, 0, 255);
  const assets::FontContent font = assets::builtInContent().font;
  constexpr int32_t kLines = static_cast<int32_t>(std::size(kWarningCardLines));
  int32_t top = (gfx::kFrameHeight - kLines * kLineRows) / 2;
  gfx::Surface image;
  for (const char* line : kWarningCardLines) {
    int32_t x = (gfx::kFrameWidth - lineWidth(font, line)) / 2;
    for (const char c : std::string_view(line)) {
      const assets::GlyphRect* glyph = glyphOf(font, c);
      if (glyph == nullptr) {
        x += kSpaceWidth;
        continue;
      }
      if (!image.create(glyph->w, glyph->h, static_cast<uint8_t>(glyph->yOffset))) return false;
      image.loadGlyph(font, glyph->x, glyph->y);
      frame.copyFrom(image, x, top + glyph->yOffset);  // opaque, as the scroller draws: the card is black under it
      x += glyph->w + kGlyphGap;
    }
    top += kLineRows;
  }
  return true;
}

}  // namespace intro
