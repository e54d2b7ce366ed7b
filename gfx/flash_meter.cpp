#include "gfx/flash_meter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "gfx/frame.h"

namespace gfx {

namespace {

constexpr int32_t kBandCount = kFrameHeight / kFlashWindowStep;
constexpr int32_t kBandsPerWindow = kFlashWindowHeight / kFlashWindowStep;
constexpr size_t kPrefixLength = size_t{kFrameWidth} + 1;
// The windows stand on whole bands of rows, which is what lets a frame be summed once per
// band instead of once per window.
static_assert(kFrameHeight % kFlashWindowStep == 0 && kFlashWindowHeight % kFlashWindowStep == 0);
// A band's column prefix holds at most 640 x 32 x 65535, a window's sum 213 x 160 x 65535.
static_assert(uint64_t{kFrameWidth} * kFlashWindowStep * kLinearLightOne <= UINT32_MAX);

constexpr int32_t kRing = 2 * (kFlashesAllowed + 1);
constexpr int kChannelBits = 21;
constexpr uint64_t kChannelMask = (uint64_t{1} << kChannelBits) - 1;
static_assert(uint64_t{kFlashWindowStep} * kLinearLightOne <= kChannelMask);

std::array<uint16_t, 256> buildLinearLight() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double encoded = i / 255.0;
    const double linear =
        encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
    table[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(linear * kLinearLightOne));
  }
  return table;
}

// The window corners along one side: every step that fits, then one flush with the far edge
// when the steps leave a strip uncovered.
std::vector<int32_t> corners(int32_t extent, int32_t size) {
  std::vector<int32_t> at;
  for (int32_t p = 0; p + size <= extent; p += kFlashWindowStep) at.push_back(p);
  if (at.back() + size < extent) at.push_back(extent - size);
  return at;
}

// Follows one measure of one window to its next value; true when that value completes one
// transition too many within the span. `counts(a, aSaturated, b, bSaturated)` says whether a
// swing between the two ends, already large enough, is a transition of this kind.
template <typename Counts>
bool swingTo(FlashMeter::Swing& swing, double value, bool saturated, int64_t frame, double least,
             Counts counts) {
  if (!swing.started) {
    swing.low = swing.high = value;
    swing.lowSaturated = swing.highSaturated = saturated;
    swing.started = true;
    return false;
  }
  bool rose = false;
  bool fell = false;
  if (swing.direction <= 0 && value - swing.low >= least &&
      counts(swing.low, swing.lowSaturated, value, saturated)) {
    rose = true;
  } else if (swing.direction >= 0 && swing.high - value >= least &&
             counts(swing.high, swing.highSaturated, value, saturated)) {
    fell = true;
  }
  if (!rose && !fell) {
    // The extreme followed moves on; before the first transition both do.
    if (swing.direction <= 0 && value < swing.low) {
      swing.low = value;
      swing.lowSaturated = saturated;
    }
    if (swing.direction >= 0 && value > swing.high) {
      swing.high = value;
      swing.highSaturated = saturated;
    }
    return false;
  }
  swing.direction = rose ? 1 : -1;
  if (rose) {
    swing.high = value;
    swing.highSaturated = saturated;
  } else {
    swing.low = value;
    swing.lowSaturated = saturated;
  }
  swing.transitions[static_cast<size_t>(swing.transitionCount % kRing)] = frame;
  ++swing.transitionCount;
  if (swing.transitionCount < kRing) return false;
  const int64_t oldest = swing.transitions[static_cast<size_t>(swing.transitionCount % kRing)];
  return frame - oldest < kFlashSpanFrames;
}

}  // namespace

const std::array<uint16_t, 256>& linearLightTable() {
  static const std::array<uint16_t, 256> table = buildLinearLight();
  return table;
}

FlashMeter::FlashMeter() : bandSums_(size_t{kBandCount} * 3 * kPrefixLength) {
  const std::array<uint16_t, 256>& light = linearLightTable();
  for (size_t i = 0; i < 256; ++i) {
    packed_[i] = light[i];
    packed_[256 + i] = uint64_t{light[i]} << kChannelBits;
    packed_[512 + i] = uint64_t{light[i]} << (2 * kChannelBits);
  }
  for (const int32_t y : corners(kFrameHeight, kFlashWindowHeight)) {
    for (const int32_t x : corners(kFrameWidth, kFlashWindowWidth)) {
      windows_.push_back({.x = x, .y = y, .luminance = {}, .redness = {}});
    }
  }
}

// GCC's vectoriser makes the three table look-ups a pixel emulated gathers, which run at a
// quarter of the plain loop's speed (bench/gfx/flash_bench).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-tree-vectorize")
#endif
bool FlashMeter::addFrame(const uint8_t* pixels) {
  if (failed_) return false;

  // Each band's column sums of linear R, G and B, all three in one word a column (a band's
  // sum of one channel, 32 x 65535, fits in 21 bits), then unpacked into prefixes.
  std::array<uint64_t, kFrameWidth> columns;
  for (int32_t band = 0; band < kBandCount; ++band) {
    columns.fill(0);
    for (int32_t y = band * kFlashWindowStep; y < (band + 1) * kFlashWindowStep; ++y) {
      const uint8_t* row = pixels + size_t(y) * kFrameWidth * 4;
      for (size_t x = 0; x < size_t{kFrameWidth}; ++x) {
        columns[x] +=
            packed_[row[4 * x]] + packed_[256 + row[4 * x + 1]] + packed_[512 + row[4 * x + 2]];
      }
    }
    uint32_t* blue = bandSums_.data() + size_t(band) * 3 * kPrefixLength;
    uint32_t* green = blue + kPrefixLength;
    uint32_t* red = green + kPrefixLength;
    blue[0] = green[0] = red[0] = 0;
    for (size_t x = 0; x < size_t{kFrameWidth}; ++x) {
      blue[x + 1] = blue[x] + static_cast<uint32_t>(columns[x] & kChannelMask);
      green[x + 1] = green[x] + static_cast<uint32_t>((columns[x] >> kChannelBits) & kChannelMask);
      red[x + 1] = red[x] + static_cast<uint32_t>(columns[x] >> (2 * kChannelBits));
    }
  }

  constexpr double kWindowLight = double(kFlashWindowWidth) * kFlashWindowHeight * kLinearLightOne;
  const auto darkerBelow = [](double a, bool, double b, bool) {
    return (a < b ? a : b) < kGeneralDarkerBelow;
  };
  const auto eitherSaturated = [](double, bool aSaturated, double, bool bSaturated) {
    return aSaturated || bSaturated;
  };
  for (Window& window : windows_) {
    uint64_t sum[3] = {0, 0, 0};  // red, green, blue; the bands hold blue, green, red
    const int32_t firstBand = window.y / kFlashWindowStep;
    for (int32_t band = firstBand; band < firstBand + kBandsPerWindow; ++band) {
      for (size_t channel = 0; channel < 3; ++channel) {
        const uint32_t* sums = bandSums_.data() + (size_t(band) * 3 + 2 - channel) * kPrefixLength;
        sum[channel] += sums[window.x + kFlashWindowWidth] - sums[window.x];
      }
    }
    const double red = double(sum[0]) / kWindowLight;
    const double green = double(sum[1]) / kWindowLight;
    const double blue = double(sum[2]) / kWindowLight;
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    const double redness = red > green + blue ? (red - green - blue) * 320 : 0;
    // R / (R + G + B) >= 0.8 on the exact sums.
    const uint64_t all = sum[0] + sum[1] + sum[2];
    const bool saturated = all > 0 && 5 * sum[0] >= 4 * all;

    FlashKind kind = FlashKind::kGeneral;
    bool tooMany = swingTo(window.luminance, luminance, false, frames_, kGeneralSwing, darkerBelow);
    if (swingTo(window.redness, redness, saturated, frames_, kRedSwing, eitherSaturated) &&
        !tooMany) {
      tooMany = true;
      kind = FlashKind::kRed;
    }
    if (tooMany && !failed_) {
      failed_ = true;
      failure_ = {.frame = frames_, .kind = kind, .windowX = window.x, .windowY = window.y};
    }
  }
  ++frames_;
  return !failed_;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

}  // namespace gfx
