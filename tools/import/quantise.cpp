#include "tools/import/quantise.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kNearBlack = 0x010101;  // the darkest colour that still draws

int channel(uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xff); }

// A run of the colour list (sorted as a box needs) that will give one palette colour.
struct Box {
  size_t first;  // into the colour list
  size_t end;
  uint64_t pixels;
  int widest;    // the channel with the largest range, 0 red .. 2 blue
  int range;     // that range, 0..255
};

Box makeBox(const std::vector<ColourCount>& colours, size_t first, size_t end) {
  Box box{first, end, 0, 0, 0};
  std::array<int, 3> low{255, 255, 255};
  std::array<int, 3> high{0, 0, 0};
  for (size_t k = first; k < end; ++k) {
    box.pixels += colours[k].count;
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], channel(colours[k].rgb, c));
      high[c] = std::max(high[c], channel(colours[k].rgb, c));
    }
  }
  for (int c = 0; c < 3; ++c) {
    if (high[c] - low[c] > box.range) {
      box.range = high[c] - low[c];
      box.widest = c;
    }
  }
  return box;
}

// Splits a box along its widest channel where half its pixels lie on each side.
std::pair<Box, Box> splitBox(std::vector<ColourCount>& colours, const Box& box) {
  const int c = box.widest;
  // Sorting by the channel, then by the whole colour, keeps the order the same everywhere.
  std::sort(colours.begin() + box.first, colours.begin() + box.end, [c](const ColourCount& a, const ColourCount& b) {
    return channel(a.rgb, c) != channel(b.rgb, c) ? channel(a.rgb, c) < channel(b.rgb, c) : a.rgb < b.rgb;
  });
  uint64_t seen = 0;
  size_t cut = box.first + 1;
  for (size_t k = box.first; k + 1 < box.end; ++k) {
    seen += colours[k].count;
    cut = k + 1;
    if (2 * seen >= box.pixels) break;
  }
  return {makeBox(colours, box.first, cut), makeBox(colours, cut, box.end)};
}

// The pixel-weighted mean colour of a box, each channel rounded to the nearest integer.
uint32_t meanColour(const std::vector<ColourCount>& colours, const Box& box) {
  std::array<uint64_t, 3> sums{};
  for (size_t k = box.first; k < box.end; ++k) {
    for (int c = 0; c < 3; ++c) sums[c] += uint64_t(channel(colours[k].rgb, c)) * colours[k].count;
  }
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) rgb = rgb << 8 | static_cast<uint32_t>((2 * sums[c] + box.pixels) / (2 * box.pixels));
  return rgb;
}

}  // namespace

std::vector<ColourCount> countColours(std::vector<uint32_t> pixels) {
  std::sort(pixels.begin(), pixels.end());
  std::vector<ColourCount> colours;
  for (uint32_t rgb : pixels) {
    if (colours.empty() || colours.back().rgb != rgb) colours.push_back({rgb, 0});
    ++colours.back().count;
  }
  return colours;
}

std::vector<uint32_t> choosePalette(const std::vector<ColourCount>& colours, size_t maxColours) {
  std::vector<uint32_t> palette;
  if (colours.size() <= maxColours) {
    for (const ColourCount& c : colours) palette.push_back(c.rgb);
  } else {
    // Median cut: split the box that spans the most (range times pixels) until there are
    // enough boxes; the first such box wins a tie.
    std::vector<ColourCount> sorted = colours;
    std::vector<Box> boxes = {makeBox(sorted, 0, sorted.size())};
    while (boxes.size() < maxColours) {
      size_t pick = boxes.size();
      uint64_t best = 0;
      for (size_t b = 0; b < boxes.size(); ++b) {
        const uint64_t weight = uint64_t(boxes[b].range) * boxes[b].pixels;
        if (boxes[b].end - boxes[b].first > 1 && weight > best) {
          best = weight;
          pick = b;
        }
      }
      if (pick == boxes.size()) break;  // every box is one colour
      const auto [low, high] = splitBox(sorted, boxes[pick]);
      boxes[pick] = low;
      boxes.push_back(high);
    }
    for (const Box& box : boxes) palette.push_back(meanColour(sorted, box));
  }
  for (uint32_t& rgb : palette) {
    if (rgb == 0) rgb = kNearBlack;
  }
  return palette;
}

size_t nearestColour(const std::vector<uint32_t>& palette, uint32_t rgb) {
  size_t best = 0;
  int bestDistance = 1 << 30;
  for (size_t k = 0; k < palette.size(); ++k) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = channel(palette[k], c) - channel(rgb, c);
      distance += d * d;
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = k;
    }
  }
  return best;
}
