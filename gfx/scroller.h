// The sine-wave text scroller and the bobbing logo drawn over every scene.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfx/frame.h"
#include "gfx/surface.h"

namespace gfx {

constexpr int32_t kWavePhaseStart = 25;
constexpr int32_t kScrollXStart = -kFrameWidth;  // the text starts just right of the frame
constexpr int32_t kTextBaseRow = 320;
constexpr int32_t kTextSwing = 120;  // rows above and below the base row
constexpr int32_t kPhasePerCharacter = 15;
constexpr int32_t kScrollStep = 3;
constexpr int32_t kLogoBaseLift = 200;  // logo's bottom edge above the frame's, in rows
constexpr int32_t kLogoSwing = 25;

// Where the text stands on its wave and on its way across the frame, and the wave's shape.
struct Scroller {
  int32_t wavePhase = kWavePhaseStart;  // sine phase of the first character, 0..399
  int32_t scrollX = kScrollXStart;      // a character laid out at position p is drawn at column p - scrollX
  int32_t baseRow = kTextBaseRow;       // top row of the text line at rest
  int32_t swing = kTextSwing;           // rows the wave swings above and below baseRow
  int32_t phasePerCharacter = kPhasePerCharacter;  // sine phase from one character to the next, 0..399
  int32_t waveStep = 1;                 // wavePhase's step per frame, 0..399
  int32_t scrollStep = kScrollStep;     // pixels the text moves left per frame
};

// Where the logo stands: its left column or centred, and its bob.
struct LogoPlace {
  bool centred = true;
  int32_t left = 0;                 // left column when not centred
  int32_t lift = kLogoBaseLift;     // rows from the logo's bottom edge up to the frame's, at rest
  int32_t swing = kLogoSwing;       // rows it bobs above and below that
};

// What the text pass leaves for the logo and the scroll advance.
struct ScrollLayout {
  int32_t length;  // total layout length of the text in pixels
  int32_t phase;   // sine phase after the last character, 0..399
};

// Glyph of a character (its index in font's glyphs, the first that draws it), or -1 for a
// character drawn as a gap or not at all.
int32_t glyphOfCharacter(const assets::FontContent& font, unsigned char c);

// Makes glyphImages one Surface per glyph of font, sized and placed as the glyph says, and
// loads each from the font sheet. False when any could not be allocated (the others are
// still loaded).
bool loadGlyphImages(const assets::FontContent& font, std::vector<Surface>& glyphImages);

// One character of the text that shows a glyph, where the text's layout puts it.
struct PlacedGlyph {
  int32_t start;      // layout position of its left edge, from the start of the text
  int32_t character;  // its index in the text, which sets its place on the wave
  int32_t glyph;      // index in the font's glyphs
  int32_t width;      // the glyph image's width when the text was laid out
};

// The text laid out once: the layout does not change while the text scrolls, so each frame
// only draws the few glyphs that reach into it.
struct ScrollLine {
  std::vector<PlacedGlyph> glyphs;  // left to right
  int32_t length = 0;               // total layout length of the text in pixels
  int32_t characterCount = 0;       // characters laid out, glyph or gap
};

// Lays out the whole text, each character as font maps it, with the widths of glyphImages
// (one Surface per glyph of font); the images must not change size while the line is in use.
ScrollLine layOutScrollText(std::string_view text, const assets::FontContent& font, std::span<const Surface> glyphImages);

// How a glyph's black pixels are drawn: as black, or not at all.
enum class GlyphGround : uint8_t {
  kOpaque,
  kSeeThrough,
};

// Draws the glyphs of the laid-out text that can be seen where the scroller stands and on
// the wave, their black pixels as ground says.
ScrollLayout drawScrollText(Surface& frame, const ScrollLine& line, std::span<const Surface> glyphImages,
                            const Scroller& scroller, GlyphGround ground = GlyphGround::kOpaque);
// The logo as the frame pass blends it: the decoded image and where it shows, found once.
struct LogoImage {
  Surface image;
  VisibleRuns runs;  // of image
};

// Creates logo's image at the content's size, decodes it and finds its runs. False when the
// image could not be allocated: the logo is then empty and draws nothing.
bool loadLogoImage(const assets::LogoContent& content, LogoImage& logo);

// Blends the whole logo over the frame, centred across it (a full-width logo at column 0),
// its bottom edge 200 rows above the frame's bottom edge give or take 25, bobbing with the
// sine of phase.
void drawLogo(Surface& frame, const LogoImage& logo, int32_t phase);
// The same at place: its left column (or centred), lift and swing.
void drawLogo(Surface& frame, const LogoImage& logo, int32_t phase, const LogoPlace& place);
// Moves the text scrollStep pixels left; once its end has passed column 0 it starts again
// at the right edge.
void advanceScroll(Scroller& scroller, int32_t layoutLength);
// wavePhase += waveStep, wrapping past 399 back into 0..399.
void advanceWavePhase(Scroller& scroller);

}  // namespace gfx
