// Small image helpers shared by the artwork generators: glyph outlines from
// FreeType, BMP and PNG writing and distance fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r, g, b;
};

// A grey coverage image (0..1) of one or more characters, rows top first.
struct Coverage {
  int width = 0;
  int height = 0;
  int baselineRow = 0;  // first row below the baseline
  std::vector<float> value;

  float at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return value[static_cast<size_t>(y) * width + x];
  }
  // Bilinear sample with pixel centres at integer + 0.5.
  float sample(float x, float y) const;
};

// Opens a TrueType font once for the whole run.
bool openFont(const std::string& path);
void closeFonts();
// Renders `text` at `pixelSize` (pixels per em) into a coverage image, cropped
// to its solid ink; `tracking` adds pixels between characters.
Coverage renderText(const std::string& fontPath, const std::string& text, int pixelSize,
                    int tracking = 0);
// Renders one character by its Unicode code point, as renderText does a string.
Coverage renderCharacter(const std::string& fontPath, uint32_t codePoint, int pixelSize);

// Writes an uncompressed 8-bit indexed BMP, bottom row first.
bool writeIndexedBmp(const std::string& path, int width, int height, const std::vector<uint8_t>& topFirst,
                     const std::vector<Rgb>& palette);
// Writes a 24-bit BMP of a true-colour picture (for previews).
bool writeRgbBmp(const std::string& path, int width, int height, const std::vector<Rgb>& topFirst);
// Writes an 8-bit RGBA PNG (R, G, B, A per pixel, rows top first).
bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Euclidean distance from each pixel to the nearest pixel where `inside` is
// `target`, searched up to `radius` (larger distances read as radius).
std::vector<float> distanceTo(const std::vector<uint8_t>& inside, int width, int height, bool target,
                              int radius);
