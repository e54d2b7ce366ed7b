#include "gfx/scroller.h"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/content.h"
#include "gfx/surface.h"
#include "gfx/tables.h"

namespace gfx {

namespace {

constexpr uint8_t kSpaceAdvance = 20;
constexpr uint8_t kNewlineAdvance = 150;  // a wide gap, not a line break
constexpr int32_t kCharacterGap = 2;

// How each byte value is laid out: a glyph, or a gap of a fixed width (0 for bytes the
// font has nothing for).
struct CharacterLayout {
  int32_t glyph;  // index in the font's glyphs, or -1
  uint8_t gap;    // advance of a character without a glyph, before the common 2
};

// The font's glyphs decide which bytes draw; the gaps are the same for every font.
std::array<CharacterLayout, 256> characterLayoutsOf(const assets::FontContent& font) {
  std::array<CharacterLayout, 256> layouts{};
  for (int c = 0; c < 256; ++c) {
    uint8_t gap = c == ' ' ? kSpaceAdvance : c == '\n' ? kNewlineAdvance : 0;
    layouts[c] = {-1, gap};
  }
  // Backwards, so the first glyph that draws a byte is the one that stays.
  for (size_t k = font.glyphs.size(); k-- > 0;) layouts[font.glyphs[k].character].glyph = static_cast<int32_t>(k);
  return layouts;
}

}  // namespace

int32_t glyphOfCharacter(const assets::FontContent& font, unsigned char c) {
  for (size_t k = 0; k < font.glyphs.size(); ++k) {
    if (font.glyphs[k].character == c) return static_cast<int32_t>(k);
  }
  return -1;
}

bool loadGlyphImages(const assets::FontContent& font, std::vector<Surface>& glyphImages) {
  glyphImages.clear();
  glyphImages.resize(font.glyphs.size());
  bool ok = true;
  for (size_t k = 0; k < font.glyphs.size(); ++k) {
    const assets::GlyphRect& rect = font.glyphs[k];
    // The Surface keeps 8 bits of offset; checked content never has more.
    ok = glyphImages[k].create(rect.w, rect.h, static_cast<uint8_t>(rect.yOffset)) && ok;
    glyphImages[k].loadGlyph(font, rect.x, rect.y);
  }
  return ok;
}

ScrollLine layOutScrollText(std::string_view text, const assets::FontContent& font, std::span<const Surface> glyphImages) {
  const std::array<CharacterLayout, 256> layouts = characterLayoutsOf(font);
  ScrollLine line;
  int64_t cursor = 0;
  for (char c : text) {
    const CharacterLayout& layout = layouts[static_cast<unsigned char>(c)];
    if (layout.glyph >= 0 && static_cast<size_t>(layout.glyph) < glyphImages.size()) {
      const Surface& glyph = glyphImages[layout.glyph];
      line.glyphs.push_back({static_cast<int32_t>(cursor), line.characterCount, layout.glyph, glyph.width});
      cursor += glyph.width;
    } else {
      cursor += layout.gap;
    }
    cursor += kCharacterGap;
    line.characterCount += 1;
    // A text too long for a 32-bit layout ends where the layout would overflow.
    if (cursor > std::numeric_limits<int32_t>::max() - 1024 ||
        line.characterCount == std::numeric_limits<int32_t>::max()) {
      break;
    }
  }
  line.length = static_cast<int32_t>(cursor);
  return line;
}

ScrollLayout drawScrollText(Surface& frame, const ScrollLine& line, std::span<const Surface> glyphImages,
                            const Scroller& scroller, GlyphGround ground) {
  const int32_t scrollX = scroller.scrollX;
  // Phases only ever index the sine table, so they are kept reduced to 0..399.
  int32_t firstPhase = scroller.wavePhase % kSineTableSize;
  if (firstPhase < 0) firstPhase += kSineTableSize;
  const int64_t phasePerCharacter = scroller.phasePerCharacter;
  auto phaseOf = [&](int32_t character) {
    return static_cast<int32_t>((firstPhase + int64_t{character} * phasePerCharacter) % kSineTableSize);
  };
  // Each glyph's right edge lies left of the next glyph's, so the glyphs that reach into the
  // frame are one run: from the first whose right edge passes column 0, while their left
  // edge is left of the frame's right edge. The rest would be clipped away entirely.
  auto first = std::partition_point(line.glyphs.begin(), line.glyphs.end(), [&](const PlacedGlyph& g) {
    return int64_t{g.start} + g.width - scrollX <= 0;
  });
  for (auto g = first; g != line.glyphs.end() && int64_t{g->start} - scrollX < frame.width; ++g) {
    if (static_cast<size_t>(g->glyph) >= glyphImages.size()) continue;
    const Surface& glyph = glyphImages[g->glyph];
    int32_t y = scroller.baseRow + glyph.yOffset + SineTable[phaseOf(g->character)] * scroller.swing / 1000;
    if (ground == GlyphGround::kOpaque) {
      frame.copyFrom(glyph, static_cast<int32_t>(g->start - scrollX), y);
    } else {
      frame.copyLitFrom(glyph, static_cast<int32_t>(g->start - scrollX), y);
    }
  }
  return {line.length, phaseOf(line.characterCount)};
}

bool loadLogoImage(const assets::LogoContent& content, LogoImage& logo) {
  bool ok = logo.image.create(content.width, content.height, 0);
  logo.image.loadLogo(content);
  logo.runs = findVisibleRuns(logo.image);
  return ok;
}

void drawLogo(Surface& frame, const LogoImage& logo, int32_t phase) { drawLogo(frame, logo, phase, LogoPlace{}); }

void drawLogo(Surface& frame, const LogoImage& logo, int32_t phase, const LogoPlace& place) {
  // yUp is the distance from the frame's bottom edge up to the logo's.
  int32_t yUp = place.lift + sineAt(phase) * place.swing / 1000;
  int32_t top = frame.height - logo.image.height - yUp;
  // A narrower logo stands in the middle; the odd pixel left over goes to the right.
  int32_t left = place.centred ? (frame.width - logo.image.width) / 2 : place.left;
  frame.blendVisibleFrom(left, top, logo.image, logo.runs);
}

void advanceScroll(Scroller& scroller, int32_t layoutLength) {
  scroller.scrollX += scroller.scrollStep;
  if (scroller.scrollX > layoutLength) scroller.scrollX = kScrollXStart;
}

void advanceWavePhase(Scroller& scroller) {
  scroller.wavePhase += scroller.waveStep;
  if (scroller.wavePhase >= kSineTableSize) scroller.wavePhase -= kSineTableSize;
}

}  // namespace gfx
