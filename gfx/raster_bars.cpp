#include "gfx/raster_bars.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gfx/frame.h"
#include "gfx/surface.h"

namespace gfx {

namespace {

// A warm-to-cold run of copper colours; each bar takes its own stretch of it.
constexpr uint32_t kOwnStops[] = {0xff2a2a, 0xff9a1a, 0xfff04a, 0x3af05a, 0x2ad8ff, 0x3a5aff, 0xc040ff};

// The drum's bars stand a whole turn apart, divided among them; the wobble spreads them
// further at a slower pace.
constexpr int32_t kWobbleShare = 4;  // of the swing, in quarters: 3 swing, 1 wobble

void fillRow(uint8_t* row, int32_t width, uint32_t colour) {
  const uint64_t pair = (uint64_t{colour} << 32) | colour;
  int32_t x = 0;
  for (; x + 2 <= width; x += 2) std::memcpy(row + x * 4, &pair, 8);
  if (x < width) std::memcpy(row + x * 4, &colour, 4);
}

// One channel of a bar's row: the bar's colour times the row's light, the middle rows
// whitened toward their peak, all dimmed by the bar's depth (each 0..1000).
uint32_t shadeChannel(uint32_t channel, int32_t light, int32_t depthLight) {
  int32_t value = static_cast<int32_t>(channel) * light / 1000;
  constexpr int32_t kWhiteningFrom = 900;
  if (light > kWhiteningFrom) value += (255 - value) * (light - kWhiteningFrom) / ((1000 - kWhiteningFrom) * 2);
  return static_cast<uint32_t>(value * depthLight / 1000);
}

}  // namespace

void startRasterBars(RasterBars& bars, std::span<const uint32_t> stops, int32_t count, int32_t rows,
                     int32_t phaseStep) {
  bars.count = std::clamp(count, 1, kMaxRasterBars);
  bars.rows = std::clamp(rows, 1, kMaxRasterBarRows);
  bars.colours = stops.empty() ? makeColourRamp(kOwnStops, true) : makeColourRamp(stops, true);
  bars.phaseStep = phaseStep;
  bars.swingPhase = 0;
  bars.wobblePhase = 0;
}

void drawRasterBars(const RasterBars& bars, Surface& frame) {
  if (frame.pixels == nullptr) return;
  struct Bar {
    int32_t depth;  // -1000 at the back .. 1000 at the front
    int32_t top;
    uint32_t colour;
  };
  std::array<Bar, kMaxRasterBars> placed{};
  const int32_t count = bars.count;
  const int32_t rows = bars.rows;
  const int32_t reach = std::max(0, (frame.height - rows) / 2);  // the swing keeps every bar inside
  for (int32_t k = 0; k < count; ++k) {
    const int32_t apart = kPhaseTurn / count * k;
    const int32_t swing = smoothSine(bars.swingPhase + apart) * (kWobbleShare - 1) +
                          smoothSine(bars.wobblePhase + apart * 2);
    placed[static_cast<size_t>(k)] = {smoothCosine(bars.swingPhase + apart),
                                      reach + swing * reach / (1000 * kWobbleShare),
                                      bars.colours[static_cast<size_t>(k * 256 / count)]};
  }
  // Back to front; a stable sort, so bars at one depth keep their order.
  std::stable_sort(placed.begin(), placed.begin() + count, [](const Bar& a, const Bar& b) { return a.depth < b.depth; });
  const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
  for (int32_t k = 0; k < count; ++k) {
    const Bar& bar = placed[static_cast<size_t>(k)];
    const int32_t depthLight = 550 + (bar.depth + 1000) * 450 / 2000;
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t y = bar.top + r;
      if (y < 0 || y >= frame.height) continue;
      // Half a sine across the bar, widened toward the middle: dark at both edges, full inside.
      const int32_t arc = SineTable[static_cast<size_t>((2 * r + 1) * (kSineTableSize / 4) / rows)];
      const int32_t light = 1000 - (1000 - arc) * (1000 - arc) / 1000;
      uint32_t colour = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        colour |= shadeChannel((bar.colour >> shift) & 0xff, light, depthLight) << shift;
      }
      fillRow(frame.pixels + static_cast<size_t>(y) * rowBytes, frame.width, colour);
    }
  }
}

void advanceRasterBars(RasterBars& bars) {
  bars.swingPhase = wrapPhase(bars.swingPhase + bars.phaseStep);
  bars.wobblePhase = wrapPhase(bars.wobblePhase + bars.phaseStep * 3 / 5);
}

}  // namespace gfx
