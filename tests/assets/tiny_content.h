// A small content unlike the built-in one, for the tests of checking and drawing content:
// a two-glyph font on a 4x3 sheet, a 3x2 logo and a short text.
#pragma once

#include "assets/content.h"

// Sheet, bottom row first:  top row 1 1 0 1 / middle 1 1 1 1 / bottom 1 1 0 1.
// "H" is the left two columns (yOffset 0), "I" the right two (yOffset 1).
inline assets::IntroContent tinyContent() {
  assets::IntroContent content;
  content.font.sheetWidth = 4;
  content.font.sheetHeight = 3;
  content.font.sheet = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1};
  content.font.palette = {0, 0, 0, 50, 100, 200};
  content.font.glyphs = {{'H', 0, 1, 2, 3, 0}, {'I', 2, 1, 2, 3, 1}};
  content.logo.width = 3;
  content.logo.height = 2;
  content.logo.image = {0, 1, 2, 2, 1, 0};
  content.logo.palette = {0, 0, 0, 10, 20, 30, 40, 50, 60};
  content.scrollText = "HI hi\nIH";
  return content;
}
