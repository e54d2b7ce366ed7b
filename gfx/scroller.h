// The sine-wave text scroller and the bobbing logo drawn over every scene.
#pragma once

#include <cstdint>
#include <span>

class Surface;

constexpr int32_t kWavePhaseStart = 25;
constexpr int32_t kScrollXStart = -640;

// Sine phase of the text's first character, 0..399; advances by one per frame.
extern int32_t wavePhase;
// Scroll position: a character laid out at position p is drawn at column p - scrollX.
extern int32_t scrollX;

// What the text pass leaves for the logo and the scroll advance.
struct ScrollLayout {
  int32_t length;  // total layout length of the text in pixels
  int32_t phase;   // sine phase after the last character, 0..399
};

// Glyph of a character (GlyphTable row), or -1 for a character drawn as a gap or not at all.
int32_t glyphOfCharacter(unsigned char c);

// Creates one Surface per GlyphTable row, sized and placed as the row says, and loads it
// from the font sheet. False when any could not be allocated (the others are still loaded).
bool loadGlyphImages(std::span<Surface> glyphImages);

// Lays out the whole zero-terminated text and draws the glyphs that can be seen
// opaquely on the wave. glyphImages holds one Surface per GlyphTable row.
ScrollLayout drawScrollText(Surface& frame, const char* text, std::span<const Surface> glyphImages);
// Blends the whole logo over the frame at column 0, bobbing with the sine of phase.
void drawLogo(Surface& frame, const Surface& logo, int32_t phase);
// Moves the text 3 pixels left; once its end has passed column 0 it starts again at
// the right edge.
void advanceScroll(int32_t layoutLength);
// wavePhase += 1, wrapping from 399 to 0.
void advanceWavePhase();
// Puts wavePhase and scrollX back to their start values.
void resetScroller();
