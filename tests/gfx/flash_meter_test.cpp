#include "gfx/flash_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "gfx/frame.h"

namespace {

struct Colour {
  uint8_t r, g, b;
};

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};

// A frame of `background` with a `width` x `height` rectangle of `colour` at (x, y), B,G,R,A.
std::vector<uint8_t> frameOf(Colour background, Colour colour = kBlack, int32_t x = 0,
                             int32_t y = 0, int32_t width = 0, int32_t height = 0) {
  std::vector<uint8_t> pixels(size_t{gfx::kFrameWidth} * gfx::kFrameHeight * 4);
  for (int32_t row = 0; row < gfx::kFrameHeight; ++row) {
    for (int32_t column = 0; column < gfx::kFrameWidth; ++column) {
      const bool inside = column >= x && column < x + width && row >= y && row < y + height;
      const Colour c = inside ? colour : background;
      uint8_t* p = &pixels[(size_t(row) * gfx::kFrameWidth + column) * 4];
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      p[3] = 0xFF;
    }
  }
  return pixels;
}

TEST(LinearLightTable, DecodesSrgbToLinearLight) {
  const std::array<uint16_t, 256>& table = gfx::linearLightTable();
  // The linear segment below 0.04045 (byte 10), the power curve above it, both ends exact.
  struct Case {
    int byte;
    uint16_t light;
  };
  for (Case c :
       {Case{0, 0}, {1, 20}, {10, 199}, {11, 219}, {128, 14146}, {170, 26344}, {255, 65535}}) {
    EXPECT_EQ(table[c.byte], c.light) << "byte " << c.byte;
  }
  std::vector<uint8_t> bytes;
  for (uint16_t light : table) {
    bytes.push_back(static_cast<uint8_t>(light & 0xFF));
    bytes.push_back(static_cast<uint8_t>(light >> 8));
  }
  EXPECT_EQ(base::crc32(bytes), 0x73bb0d6du);
}

// Two frames in turn, `hold` frames each, for `frames` frames: the meter's verdict.
struct Alternation {
  const char* name;
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  int32_t hold;
  int64_t failsAt;  // -1: passes
  gfx::FlashKind kind = gfx::FlashKind::kGeneral;
};

TEST(FlashMeter, CountsFlashesPerSecondBySizeBrightnessAndRedness) {
  const std::vector<uint8_t> black = frameOf(kBlack);
  const std::vector<uint8_t> white = frameOf(kWhite);
  // Red of luminance 0.085 (below a general flash) and a grey of the same luminance.
  const std::vector<uint8_t> red = frameOf({170, 0, 0});
  const std::vector<uint8_t> grey = frameOf({83, 83, 83});
  const std::vector<Alternation> cases = {
      // A transition every 3 frames: the eighth, four flashes, comes at frame 24.
      {"black and white at 10 Hz", white, black, 3, 24},
      {"black and white at 2 Hz", white, black, 15, -1},
      // Eight transitions 8 frames apart fit in 60 frames, 9 apart they do not.
      {"black and white at 3.75 Hz", white, black, 8, 64},
      {"black and white at 3.3 Hz", white, black, 9, -1},
      {"a 40x40 spot at 10 Hz", frameOf(kBlack, kWhite, 300, 220, 40, 40), black, 3, -1},
      {"a window-sized area at 10 Hz", frameOf(kBlack, kWhite, 200, 150, 220, 170), black, 3, 24},
      // White against 0.855 swings by 0.145, but the darker end is above 0.8; against 0.79 it
      // counts.
      {"white and light grey at 10 Hz", white, frameOf({238, 238, 238}), 3, -1},
      {"white and grey 230 at 10 Hz", white, frameOf({230, 230, 230}), 3, 24},
      {"saturated red and black at 10 Hz", red, black, 3, 24, gfx::FlashKind::kRed},
      {"grey as bright as the red and black at 10 Hz", grey, black, 3, -1},
  };
  for (const Alternation& c : cases) {
    gfx::FlashMeter meter;
    for (int64_t frame = 0; frame < 240 && !meter.failed(); ++frame) {
      meter.addFrame(((frame / c.hold) % 2 == 0 ? c.first : c.second).data());
    }
    if (c.failsAt < 0) {
      EXPECT_FALSE(meter.failed()) << c.name << ": failed at frame " << meter.failure().frame;
      EXPECT_EQ(meter.framesMeasured(), 240) << c.name;
    } else {
      ASSERT_TRUE(meter.failed()) << c.name;
      EXPECT_EQ(meter.failure().frame, c.failsAt) << c.name;
      EXPECT_EQ(meter.failure().kind, c.kind) << c.name;
    }
  }
}

TEST(FlashMeter, AGradualSwingIsNoFlash) {
  // Black to white and back over 40 frames, over and over: 3 transitions a second at most.
  std::vector<std::vector<uint8_t>> levels;
  for (int32_t step = 0; step <= 20; ++step) {
    const auto level = static_cast<uint8_t>(step * 255 / 20);
    levels.push_back(frameOf({level, level, level}));
  }
  gfx::FlashMeter meter;
  for (int64_t frame = 0; frame < 600; ++frame) {
    const auto phase = static_cast<size_t>(frame % 40);
    ASSERT_TRUE(meter.addFrame(levels[phase < 20 ? phase : 40 - phase].data()))
        << "frame " << frame;
  }
}

TEST(FlashMeter, KeepsTheFirstFailureAndItsWindow) {
  // Only the top left corner flashes: the window there fails, and later frames are not measured.
  const std::vector<uint8_t> lit = frameOf(kBlack, kWhite, 0, 0, 100, 80);
  const std::vector<uint8_t> dark = frameOf(kBlack);
  gfx::FlashMeter meter;
  int64_t frame = 0;
  while (meter.addFrame((frame / 2 % 2 == 0 ? lit : dark).data())) ++frame;
  EXPECT_EQ(meter.failure().frame, 16);
  EXPECT_EQ(meter.failure().windowX, 0);
  EXPECT_EQ(meter.failure().windowY, 0);
  EXPECT_FALSE(meter.addFrame(lit.data()));
  EXPECT_EQ(meter.framesMeasured(), 17);
  EXPECT_EQ(meter.failure().frame, 16);
}

}  // namespace
