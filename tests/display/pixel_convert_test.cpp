#include "display/pixel_convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A screen layout as the display describes it: bytes per pixel and where each channel's
// bits go. The expected screen pixel is packed from these masks alone, so it shares no
// shift or formula with the converters.
struct ConverterCase {
  const char* name;
  display::PixelConverter converter;
  uint32_t bytesPerPixel;
  uint32_t redMask, greenMask, blueMask;
  uint32_t alphaMask;  // bits that carry alpha: the frame's own, or 255 where opaqueAlpha
  bool opaqueAlpha;
  // Bytes of the screen pixel for source 0x80FF8040 (A 0x80, R 0xFF, G 0x80, B 0x40).
  std::vector<uint8_t> worked;
};

// An 8-bit channel value into the bits of `mask`, keeping its top bits.
uint32_t place(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const int width = std::popcount(mask);
  return (value >> (8 - width)) << std::countr_zero(mask);
}

// The screen pixel of one frame pixel 0xAARRGGBB, little-endian.
void reference(const ConverterCase& c, uint32_t pixel, uint8_t* out) {
  const uint32_t alpha = c.opaqueAlpha ? 0xFF : pixel >> 24;
  const uint32_t value = place((pixel >> 16) & 0xFF, c.redMask) | place((pixel >> 8) & 0xFF, c.greenMask) |
                         place(pixel & 0xFF, c.blueMask) | place(alpha, c.alphaMask);
  for (uint32_t i = 0; i < c.bytesPerPixel; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

const ConverterCase converterCases[] = {
    {"X8R8G8B8", display::convertToX8R8G8B8, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, {0x40, 0x80, 0xFF, 0x80}},
    {"X8B8G8R8", display::convertToX8B8G8R8, 4, 0xFF, 0xFF00, 0xFF0000, 0, false, {0xFF, 0x80, 0x40, 0x00}},
    {"A8B8G8R8", display::convertToA8B8G8R8, 4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, true, {0xFF, 0x80, 0x40, 0xFF}},
    {"R8G8B8", display::convertToR8G8B8, 3, 0xFF0000, 0xFF00, 0xFF, 0, false, {0x40, 0x80, 0xFF}},
    {"B8G8R8", display::convertToB8G8R8, 3, 0xFF, 0xFF00, 0xFF0000, 0, false, {0xFF, 0x80, 0x40}},
    {"R5G6B5", display::convertToR5G6B5, 2, 0xF800, 0x07E0, 0x001F, 0, false, {0x08, 0xFC}},
    {"B5G6R5", display::convertToB5G6R5, 2, 0x001F, 0x07E0, 0xF800, 0, false, {0x1F, 0x44}},
    {"X1R5G5B5", display::convertToX1R5G5B5, 2, 0x7C00, 0x03E0, 0x001F, 0, false, {0x08, 0x7E}},
    {"X1B5G5R5", display::convertToX1B5G5R5, 2, 0x001F, 0x03E0, 0x7C00, 0, false, {0x1F, 0x22}},
};

void PrintTo(const ConverterCase& c, std::ostream* out) { *out << c.name; }

class PixelConverterTest : public ::testing::TestWithParam<ConverterCase> {};

void checkRows(const ConverterCase& c);

// Bytes as hex text, so that a failure shows where the rows differ.
std::string hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
    text += ' ';
  }
  return text;
}

std::vector<uint8_t> convertOne(const ConverterCase& c, uint32_t pixel) {
  uint8_t source[4];
  std::memcpy(source, &pixel, 4);
  std::vector<uint8_t> out(c.bytesPerPixel);
  c.converter(source, out.data(), 1);
  return out;
}

TEST_P(PixelConverterTest, WorkedPixelHasTheScreenLayout) {
  const ConverterCase& c = GetParam();
  EXPECT_EQ(convertOne(c, 0x80FF8040u), c.worked);
  std::vector<uint8_t> packed(c.bytesPerPixel);
  reference(c, 0x80FF8040u, packed.data());
  EXPECT_EQ(packed, c.worked) << "the masks do not describe this layout";
  // The same masks, as a screen reports them, pick this converter (no screen picks the
  // page's opaque-alpha one).
  if (!c.opaqueAlpha) {
    EXPECT_EQ(display::selectPixelConverter(8 * c.bytesPerPixel, c.redMask, c.greenMask, c.blueMask), c.converter);
  }
}

// Rows of every length around the group sizes, at odd offsets so that nothing relies on
// alignment, with guard bytes on both sides of both rows: the row equals the one-pixel
// formula applied pixel by pixel, and no byte outside the two rows changes. Both with the
// processor's widest paths and with each narrower set.
TEST_P(PixelConverterTest, RowsMatchOnePixelFormulaAndStayInsideBothRows) {
  const std::pair<display::PixelConverterPaths, const char*> pathSets[] = {
      {display::PixelConverterPaths::kBest, "widest paths"},
      {display::PixelConverterPaths::kSsse3, "up to SSSE3"},
      {display::PixelConverterPaths::kSse2, "SSE2 only"}};
  for (const auto& [paths, name] : pathSets) {
    SCOPED_TRACE(name);
    display::limitPixelConverterPaths(paths);
    checkRows(GetParam());
  }
  display::limitPixelConverterPaths(display::PixelConverterPaths::kBest);
}

void checkRows(const ConverterCase& c) {
  constexpr size_t guard = 64;
  constexpr uint8_t sourceGuard = 0xA5, destinationGuard = 0x5A;
  uint32_t seed = 12345;
  auto nextRandom = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 15u, 16u, 17u, 19u, 27u, 31u, 33u, 640u, 641u}) {
    for (size_t offset : {size_t{0}, size_t{1}, size_t{3}}) {
      SCOPED_TRACE(testing::Message() << "pixels " << count << ", offset " << offset);
      std::vector<uint8_t> source(guard * 2 + offset + count * 4, sourceGuard);
      std::vector<uint8_t> destination(guard * 2 + offset + count * c.bytesPerPixel, destinationGuard);
      std::vector<uint8_t> expected = destination;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t pixel = i % 7 == 0 ? 0xFFFFFFFFu : nextRandom();
        std::memcpy(&source[guard + offset + i * 4], &pixel, 4);
        reference(c, pixel, &expected[guard + offset + i * c.bytesPerPixel]);
      }
      const std::vector<uint8_t> sourceBefore = source;
      c.converter(source.data() + guard + offset, destination.data() + guard + offset, count);
      EXPECT_EQ(hex(destination), hex(expected));
      EXPECT_EQ(source, sourceBefore);
    }
  }
}

// Every colour channel value passes through each layout truncated, never rounded.
TEST_P(PixelConverterTest, EveryChannelValueTruncates) {
  const ConverterCase& c = GetParam();
  std::vector<uint8_t> source(256 * 4 * 3);
  std::vector<uint32_t> pixels;
  for (uint32_t v = 0; v < 256; ++v) {
    pixels.push_back(v << 16 | 0xFF000000u);
    pixels.push_back(v << 8);
    pixels.push_back(v | 0x7F000000u);
  }
  std::memcpy(source.data(), pixels.data(), source.size());
  std::vector<uint8_t> out(pixels.size() * c.bytesPerPixel), expected(out.size());
  for (size_t i = 0; i < pixels.size(); ++i) reference(c, pixels[i], &expected[i * c.bytesPerPixel]);
  c.converter(source.data(), out.data(), static_cast<uint32_t>(pixels.size()));
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, PixelConverterTest, ::testing::ValuesIn(converterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelConverterWhite, SixteenBitLayoutsKeepBit15ForGreenOnly) {
  const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    display::PixelConverter converter;
    uint16_t expected;
  };
  for (const Case& c : {Case{display::convertToR5G6B5, 0xFFFF}, Case{display::convertToB5G6R5, 0xFFFF},
                        Case{display::convertToX1R5G5B5, 0x7FFF}, Case{display::convertToX1B5G5R5, 0x7FFF}}) {
    uint16_t out = 0;
    c.converter(white, reinterpret_cast<uint8_t*>(&out), 1);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(SelectPixelConverter, MatchesOnlyTheEightLayoutsExactly) {
  struct Case {
    uint32_t bits, red, green, blue;
    display::PixelConverter expected;
  };
  const Case cases[] = {
      {32, 0x00FF0000, 0x0000FF00, 0x000000FF, display::convertToX8R8G8B8},
      {32, 0x000000FF, 0x0000FF00, 0x00FF0000, display::convertToX8B8G8R8},
      {24, 0x00FF0000, 0x0000FF00, 0x000000FF, display::convertToR8G8B8},
      {24, 0x000000FF, 0x0000FF00, 0x00FF0000, display::convertToB8G8R8},
      {16, 0xF800, 0x07E0, 0x001F, display::convertToR5G6B5},
      {16, 0x001F, 0x07E0, 0xF800, display::convertToB5G6R5},
      {16, 0x7C00, 0x03E0, 0x001F, display::convertToX1R5G5B5},
      {16, 0x001F, 0x03E0, 0x7C00, display::convertToX1B5G5R5},
      // Near misses select nothing.
      {32, 0xFF000000, 0x00FF0000, 0x0000FF00, nullptr},
      {16, 0xF800, 0x03E0, 0x001F, nullptr},
      {24, 0xF800, 0x07E0, 0x001F, nullptr},
      {32, 0x7C00, 0x03E0, 0x001F, nullptr},
      {15, 0x7C00, 0x03E0, 0x001F, nullptr},
      {8, 0, 0, 0, nullptr},
      {0, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, red mask " << std::hex << c.red);
    EXPECT_EQ(display::selectPixelConverter(c.bits, c.red, c.green, c.blue), c.expected);
  }
}

// The two 5-5-5 layouts are mirror images of each other in red and blue.
TEST(SelectPixelConverter, FiveFiveFiveLayoutsMirrorRedAndBlue) {
  display::PixelConverter rgb = display::selectPixelConverter(16, 0x7C00, 0x03E0, 0x001F);
  display::PixelConverter bgr = display::selectPixelConverter(16, 0x001F, 0x03E0, 0x7C00);
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(bgr, nullptr);
  ASSERT_NE(rgb, bgr);
  const uint8_t pixel[4] = {0x18, 0x90, 0xE8, 0x00};      // B 0x18, G 0x90, R 0xE8
  const uint8_t mirrored[4] = {0xE8, 0x90, 0x18, 0x00};   // red and blue swapped
  uint16_t a = 0, bValue = 0;
  rgb(pixel, reinterpret_cast<uint8_t*>(&a), 1);
  bgr(mirrored, reinterpret_cast<uint8_t*>(&bValue), 1);
  EXPECT_EQ(a, bValue);
  EXPECT_EQ(a, (0xE8 >> 3) << 10 | (0x90 >> 3) << 5 | 0x18 >> 3);
}

}  // namespace
