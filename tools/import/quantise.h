// Reducing a picture's colours to a small palette of its own, the same on every platform:
// integer arithmetic throughout, and every tie broken by a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An opaque colour and how many pixels have it.
struct ColourCount {
  uint32_t rgb;    // 0xRRGGBB
  uint32_t count;  // pixels, >= 1
};

// The distinct colours of a list of 0xRRGGBB pixels, in increasing order, with their counts.
std::vector<ColourCount> countColours(std::vector<uint32_t> pixels);

// At most maxColours colours (0xRRGGBB) standing for colours: the colours themselves when
// there are few enough, otherwise the pixel-weighted means of median-cut boxes. Pure black
// is never among them (it turns into 0x010101), because black draws as transparent.
std::vector<uint32_t> choosePalette(const std::vector<ColourCount>& colours, size_t maxColours);

// The index of palette's colour nearest rgb (squared distance; the lowest index on a tie).
size_t nearestColour(const std::vector<uint32_t>& palette, uint32_t rgb);
