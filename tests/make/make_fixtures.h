// Small input files for quorrel-make's tests, made in memory: PNGs of any size and colour
// type, a small Windows exe and a stock page to build on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maketest {

// A PNG of width x height from rows of raw samples (no filter bytes), colour type and bit
// depth as the PNG header states them.
std::vector<uint8_t> pngFile(int32_t width, int32_t height, uint8_t colourType, uint8_t bitDepth,
                             const std::vector<uint8_t>& samples);
// An 8-bit RGBA PNG; pixel(x, y) gives 0xRRGGBBAA.
template <typename Pixel>
std::vector<uint8_t> rgbaPng(int32_t width, int32_t height, Pixel pixel) {
  std::vector<uint8_t> samples;
  samples.reserve(static_cast<size_t>(width) * height * 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t rgba = pixel(x, y);
      for (int shift = 24; shift >= 0; shift -= 8) samples.push_back(static_cast<uint8_t>(rgba >> shift));
    }
  }
  return pngFile(width, height, 6, 8, samples);
}

// A small Windows exe as the pack lookup sees one, with `mark` in its code so two differ.
std::vector<uint8_t> stockExe(uint8_t mark);

// A stock page: a title, the empty pack element and a script, as the built page has them.
std::string stockPage();

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::string& path, const std::string& text);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace maketest
