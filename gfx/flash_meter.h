// The flash meter: fed the frames of a picture one after the other, it tells whether the
// picture flashes more than three times within any second, in brightness (a general flash) or
// in saturated red (a red flash), over any part of the screen about as large as the eye's
// central 10 degrees, and at which frame it first does.
//
// Each frame is seen as overlapping windows of kFlashWindowWidth x kFlashWindowHeight pixels,
// stepped by kFlashWindowStep (the last column of windows flush with the right edge), each
// measured by its mean linear red, green and blue (sRGB decoded through linearLightTable):
//   - its relative luminance, 0.2126 R + 0.7152 G + 0.0722 B, 0..1;
//   - its redness, (R - G - B) x 320 where positive, else 0; saturated red where
//     R / (R + G + B) >= 0.8.
// A transition is a swing of a window's measure between a peak and a valley: of luminance
// by kGeneralSwing or more with the darker end below kGeneralDarkerBelow, of redness by
// kRedSwing or more with a saturated red at one end at least. A flash is a pair of opposing
// transitions, so more than kFlashesAllowed flashes within kFlashSpanFrames frames are
// 2 (kFlashesAllowed + 1) transitions of one window and one kind within that span.
// A small area that flashes changes its window's mean by its share of the window only,
// which is how a flashing spot well below the window's size passes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gfx {

constexpr int32_t kFlashWindowWidth = 213;  // a 10-degree field, 341x256 at 1024x768, at 640x480
constexpr int32_t kFlashWindowHeight = 160;
constexpr int32_t kFlashWindowStep = 32;
constexpr int32_t kFlashSpanFrames = 60;  // one second of frames
constexpr int32_t kFlashesAllowed = 3;
constexpr double kGeneralSwing = 0.1;
constexpr double kGeneralDarkerBelow = 0.8;
constexpr double kRedSwing = 20;

// The light of each sRGB byte value, linear, 0..kLinearLightOne (rounded): filled on first
// use, read only afterwards.
constexpr uint32_t kLinearLightOne = 65535;
const std::array<uint16_t, 256>& linearLightTable();

enum class FlashKind : int32_t {
  kGeneral,
  kRed,
};

// Where a picture first flashed too often.
struct FlashFailure {
  int64_t frame = 0;  // counted from 0, the frame whose transition was one too many
  FlashKind kind = FlashKind::kGeneral;
  int32_t windowX = 0;  // the window's top left corner
  int32_t windowY = 0;
};

class FlashMeter {
 public:
  FlashMeter();

  // Measures the next frame: kFrameWidth x kFrameHeight pixels B, G, R, A, top row first.
  // False from the first frame that fails on (later frames are not measured then).
  bool addFrame(const uint8_t* pixels);

  bool failed() const { return failed_; }
  const FlashFailure& failure() const { return failure_; }  // only when failed()
  int64_t framesMeasured() const { return frames_; }

  // One measure of one window, tracked across frames as a run of peaks and valleys.
  struct Swing {
    double low = 0;   // before the first transition: the lowest and highest so far; after
    double high = 0;  // it, `high` follows the peak while rising, `low` the valley while falling
    bool lowSaturated = false;
    bool highSaturated = false;
    bool started = false;
    int32_t direction = 0;  // 0 before the first transition, +1 rising, -1 falling
    // The frames of the latest transitions, a ring of 2 (kFlashesAllowed + 1).
    std::array<int64_t, 2 * (kFlashesAllowed + 1)> transitions{};
    int32_t transitionCount = 0;
  };

 private:
  struct Window {
    int32_t x;
    int32_t y;
    Swing luminance;
    Swing redness;
  };

  std::vector<Window> windows_;
  // linearLightTable for blue, green and red, each shifted to its place in a packed sum.
  std::array<uint64_t, 3 * 256> packed_{};
  // Per band of kFlashWindowStep rows: prefix sums of B, G and R by column.
  std::vector<uint32_t> bandSums_;
  int64_t frames_ = 0;
  bool failed_ = false;
  FlashFailure failure_;
};

}  // namespace gfx
