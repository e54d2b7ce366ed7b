#include "display/pixel_convert.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Frame pixels and screen words are read and written as little-endian values.
static_assert(std::endian::native == std::endian::little, "converters assume a little-endian machine");

namespace {

// One frame pixel, 0xAARRGGBB; unaligned rows are fine.
inline uint32_t loadPixel(const uint8_t* source) {
  uint32_t value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

inline void store16(uint8_t* destination, uint32_t value) {
  const uint16_t word = static_cast<uint16_t>(value);
  std::memcpy(destination, &word, sizeof word);
}

inline void store32(uint8_t* destination, uint32_t value) { std::memcpy(destination, &value, sizeof value); }

inline uint64_t load64(const uint8_t* source) {
  uint64_t value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

inline void store64(uint8_t* destination, uint64_t value) { std::memcpy(destination, &value, sizeof value); }

inline uint32_t red(uint32_t pixel) { return (pixel >> 16) & 0xFF; }
inline uint32_t green(uint32_t pixel) { return (pixel >> 8) & 0xFF; }
inline uint32_t blue(uint32_t pixel) { return pixel & 0xFF; }

// The one-pixel formulas. Every group path below must give exactly these values.
inline uint32_t pixelX8B8G8R8(uint32_t p) { return red(p) + (green(p) << 8) + (blue(p) << 16); }
inline uint32_t pixelR5G6B5(uint32_t p) { return ((red(p) >> 3) << 11) + ((green(p) >> 2) << 5) + (blue(p) >> 3); }
inline uint32_t pixelB5G6R5(uint32_t p) { return ((blue(p) >> 3) << 11) + ((green(p) >> 2) << 5) + (red(p) >> 3); }
inline uint32_t pixelX1R5G5B5(uint32_t p) { return ((red(p) >> 3) << 10) + ((green(p) >> 3) << 5) + (blue(p) >> 3); }
inline uint32_t pixelX1B5G5R5(uint32_t p) { return ((blue(p) >> 3) << 10) + ((green(p) >> 3) << 5) + (red(p) >> 3); }

template <uint32_t (*pixel)(uint32_t)>
void convert16Tail(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  for (uint32_t i = 0; i < pixelCount; ++i) store16(destination + i * 2, pixel(loadPixel(source + i * 4)));
}

// Colour channel bits of a 16-bit layout, for the group path.
struct Layout16 {
  int16_t blueFactor;   // moves the top 5 blue bits (still at bits 3..7) to their place, times 8
  int16_t redFactor;    // the same for red, held in the upper half of the pixel
  int greenShift;       // brings green's kept bits to their place
  uint32_t greenMask;   // green's bits in the result
};

constexpr Layout16 layoutR5G6B5{1, 2048, 5, 0x07E0};
constexpr Layout16 layoutB5G6R5{2048, 1, 5, 0x07E0};
constexpr Layout16 layoutX1R5G5B5{1, 1024, 6, 0x03E0};
constexpr Layout16 layoutX1B5G5R5{1024, 1, 6, 0x03E0};

#if defined(__SSE2__)
constexpr uint32_t pixelsPer16BitGroup = 8;

// Eight pixels per step. Red and blue are masked to their top 5 bits, which sit at the
// bottom of the pixel's two 16-bit halves (blue low, red high); one multiply-add moves both
// to their places (times 8, undone by the shift of 3 that drops the masked-off bits), and
// green is shifted and masked alone. The three fields do not overlap, so the sum equals
// the one-pixel formula's. The 32-bit results are packed to 16 bits through the signed
// range (biased by 0x8000 and back) so that the saturating pack never changes a value.
template <const Layout16& layout>
uint32_t convert16Groups(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  const __m128i redBlueMask = _mm_set1_epi32(0x00F800F8);
  const __m128i factors = _mm_set1_epi32(static_cast<int32_t>(
      (static_cast<uint32_t>(static_cast<uint16_t>(layout.redFactor)) << 16) |
      static_cast<uint16_t>(layout.blueFactor)));
  const __m128i greenMask = _mm_set1_epi32(static_cast<int32_t>(layout.greenMask));
  const __m128i bias32 = _mm_set1_epi32(0x8000);
  const __m128i bias16 = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const uint32_t groupPixels = pixelCount - pixelCount % pixelsPer16BitGroup;
  for (uint32_t i = 0; i < groupPixels; i += pixelsPer16BitGroup) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4 + 16));
    const __m128i lowWords = _mm_or_si128(
        _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(low, redBlueMask), factors), 3),
        _mm_and_si128(_mm_srli_epi32(low, layout.greenShift), greenMask));
    const __m128i highWords = _mm_or_si128(
        _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(high, redBlueMask), factors), 3),
        _mm_and_si128(_mm_srli_epi32(high, layout.greenShift), greenMask));
    const __m128i packed =
        _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lowWords, bias32), _mm_sub_epi32(highWords, bias32)), bias16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 2), packed);
  }
  return groupPixels;
}
#else
template <const Layout16&>
uint32_t convert16Groups(const uint8_t*, uint8_t*, uint32_t) {
  return 0;
}
#endif

template <const Layout16& layout, uint32_t (*pixel)(uint32_t)>
void convert16(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  const uint32_t done = convert16Groups<layout>(source, destination, pixelCount);
  convert16Tail<pixel>(source + done * 4, destination + done * 2, pixelCount - done);
}

// Two pixels in one 64-bit word become 6 bytes at its bottom: each keeps its low 3 bytes.
inline uint64_t dropAlpha(uint64_t twoPixels) {
  return (twoPixels & 0x0000000000FFFFFFull) | ((twoPixels >> 8) & 0x0000FFFFFF000000ull);
}

// Swaps the bytes of red and blue in both pixels of a 64-bit word.
inline uint64_t swapRedBlue(uint64_t twoPixels) {
  return ((twoPixels & 0x000000FF000000FFull) << 16) | (twoPixels & 0x0000FF000000FF00ull) |
         ((twoPixels >> 16) & 0x000000FF000000FFull);
}

constexpr uint32_t pixelsPer24BitGroup = 8;

// Eight pixels per step: four 64-bit words of two pixels each lose their alpha bytes and
// the four 6-byte results are laid end to end in three 64-bit stores of exactly 24 bytes.
// Only bytes are moved, so the result is the one-pixel byte order.
template <bool swap>
void convert24(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  const uint32_t groupPixels = pixelCount - pixelCount % pixelsPer24BitGroup;
  for (uint32_t i = 0; i < groupPixels; i += pixelsPer24BitGroup) {
    uint64_t pairs[4];
    for (int k = 0; k < 4; ++k) {
      const uint64_t word = load64(source + i * 4 + k * 8);
      pairs[k] = dropAlpha(swap ? swapRedBlue(word) : word);
    }
    uint8_t* out = destination + i * 3;
    store64(out, pairs[0] | (pairs[1] << 48));
    store64(out + 8, (pairs[1] >> 16) | (pairs[2] << 32));
    store64(out + 16, (pairs[2] >> 32) | (pairs[3] << 16));
  }
  for (uint32_t i = groupPixels; i < pixelCount; ++i) {
    const uint32_t p = loadPixel(source + i * 4);
    uint8_t* out = destination + i * 3;
    out[0] = static_cast<uint8_t>(swap ? red(p) : blue(p));
    out[1] = static_cast<uint8_t>(green(p));
    out[2] = static_cast<uint8_t>(swap ? blue(p) : red(p));
  }
}

}  // namespace

void convertToX8R8G8B8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  if (pixelCount != 0) std::memcpy(destination, source, static_cast<size_t>(pixelCount) * 4);
}

void convertToX8B8G8R8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  uint32_t i = 0;
#if defined(__SSE2__)
  // Four pixels per step: the same masks and shifts as one pixel, on four lanes at once.
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i greenMask = _mm_set1_epi32(0xFF00);
  for (; i + 4 <= pixelCount; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
    const __m128i swapped = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), byteMask),
                                                      _mm_and_si128(p, greenMask)),
                                         _mm_slli_epi32(_mm_and_si128(p, byteMask), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 4), swapped);
  }
#endif
  for (; i < pixelCount; ++i) store32(destination + i * 4, pixelX8B8G8R8(loadPixel(source + i * 4)));
}

void convertToR8G8B8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convert24<false>(source, destination, pixelCount);
}

void convertToB8G8R8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convert24<true>(source, destination, pixelCount);
}

void convertToR5G6B5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convert16<layoutR5G6B5, pixelR5G6B5>(source, destination, pixelCount);
}

void convertToB5G6R5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convert16<layoutB5G6R5, pixelB5G6R5>(source, destination, pixelCount);
}

void convertToX1R5G5B5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convert16<layoutX1R5G5B5, pixelX1R5G5B5>(source, destination, pixelCount);
}

void convertToX1B5G5R5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convert16<layoutX1B5G5R5, pixelX1B5G5R5>(source, destination, pixelCount);
}

PixelConverter selectPixelConverter(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                    uint32_t blueMask) {
  struct Row {
    uint32_t bitsPerPixel, redMask, greenMask, blueMask;
    PixelConverter converter;
  };
  static constexpr Row table[] = {
      {32, 0x00FF0000, 0x0000FF00, 0x000000FF, convertToX8R8G8B8},
      {32, 0x000000FF, 0x0000FF00, 0x00FF0000, convertToX8B8G8R8},
      {24, 0x00FF0000, 0x0000FF00, 0x000000FF, convertToR8G8B8},
      {24, 0x000000FF, 0x0000FF00, 0x00FF0000, convertToB8G8R8},
      {16, 0xF800, 0x07E0, 0x001F, convertToR5G6B5},
      {16, 0x001F, 0x07E0, 0xF800, convertToB5G6R5},
      {16, 0x7C00, 0x03E0, 0x001F, convertToX1R5G5B5},
      {16, 0x001F, 0x03E0, 0x7C00, convertToX1B5G5R5},
  };
  for (const Row& row : table) {
    if (row.bitsPerPixel == bitsPerPixel && row.redMask == redMask && row.greenMask == greenMask &&
        row.blueMask == blueMask) {
      return row.converter;
    }
  }
  return nullptr;
}
