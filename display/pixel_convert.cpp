#include "display/pixel_convert.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// Processors with SSSE3 get a byte-shuffle path for the 24-bit layouts, chosen at run time.
#if defined(__GNUC__)
#define QUORREL_SSSE3_PATHS 1
#include <tmmintrin.h>
// AVX2 for the 16-bit layouts too, except on Windows, where GCC does not keep the stack
// aligned for 256-bit values.
#if !defined(_WIN32)
#define QUORREL_AVX2_PATHS 1
#include <immintrin.h>
#endif
#endif
#endif

namespace display {

// Frame pixels and screen words are read and written as little-endian values.
static_assert(std::endian::native == std::endian::little, "converters assume a little-endian machine");

namespace {

// Lowered by tests to check the narrower paths on processors that have more.
PixelConverterPaths pathLimit = PixelConverterPaths::kBest;

#if defined(QUORREL_SSSE3_PATHS)
bool useSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has && pathLimit != PixelConverterPaths::kSse2;
}
#endif

#if defined(QUORREL_AVX2_PATHS)
bool useAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has && pathLimit == PixelConverterPaths::kBest;
}
#endif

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
uint32_t convert16GroupsSse2(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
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

#if defined(QUORREL_AVX2_PATHS)
constexpr uint32_t pixelsPer16BitAvx2Group = 16;

// The same arithmetic on sixteen pixels per step. The 256-bit pack works inside each
// 128-bit half, so one 64-bit permute puts the four runs of four words back in pixel order.
template <const Layout16& layout>
__attribute__((target("avx2"))) uint32_t convert16GroupsAvx2(const uint8_t* source, uint8_t* destination,
                                                             uint32_t pixelCount) {
  const __m256i redBlueMask = _mm256_set1_epi32(0x00F800F8);
  const __m256i factors = _mm256_set1_epi32(static_cast<int32_t>(
      (static_cast<uint32_t>(static_cast<uint16_t>(layout.redFactor)) << 16) |
      static_cast<uint16_t>(layout.blueFactor)));
  const __m256i greenMask = _mm256_set1_epi32(static_cast<int32_t>(layout.greenMask));
  const __m256i bias32 = _mm256_set1_epi32(0x8000);
  const __m256i bias16 = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const uint32_t groupPixels = pixelCount - pixelCount % pixelsPer16BitAvx2Group;
  for (uint32_t i = 0; i < groupPixels; i += pixelsPer16BitAvx2Group) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4 + 32));
    const __m256i lowWords = _mm256_or_si256(
        _mm256_srli_epi32(_mm256_madd_epi16(_mm256_and_si256(low, redBlueMask), factors), 3),
        _mm256_and_si256(_mm256_srli_epi32(low, layout.greenShift), greenMask));
    const __m256i highWords = _mm256_or_si256(
        _mm256_srli_epi32(_mm256_madd_epi16(_mm256_and_si256(high, redBlueMask), factors), 3),
        _mm256_and_si256(_mm256_srli_epi32(high, layout.greenShift), greenMask));
    const __m256i packed =
        _mm256_packs_epi32(_mm256_sub_epi32(lowWords, bias32), _mm256_sub_epi32(highWords, bias32));
    const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i * 2), _mm256_xor_si256(ordered, bias16));
  }
  return groupPixels;
}

#endif

template <const Layout16& layout>
uint32_t convert16Groups(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  uint32_t done = 0;
#if defined(QUORREL_AVX2_PATHS)
  if (useAvx2()) done = convert16GroupsAvx2<layout>(source, destination, pixelCount);
#endif
  return done + convert16GroupsSse2<layout>(source + done * 4, destination + done * 2, pixelCount - done);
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

// The one-pixel path of the 24-bit layouts: three bytes, red and blue swapped or not.
template <bool swap>
void convert24Tail(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t p = loadPixel(source + i * 4);
    uint8_t* out = destination + i * 3;
    out[0] = static_cast<uint8_t>(swap ? red(p) : blue(p));
    out[1] = static_cast<uint8_t>(green(p));
    out[2] = static_cast<uint8_t>(swap ? blue(p) : red(p));
  }
}

#if defined(__SSE2__)
constexpr uint32_t pixelsPer24BitGroup = 16;

// Four pixels (one vector) to 12 bytes at the bottom of the vector, the top 4 bytes zero.
// Each 64-bit half first packs its two pixels' low 3 bytes into 6 bytes; then the upper
// half's 6 bytes are moved down next to the lower half's.
template <bool swap>
inline __m128i packFour(__m128i pixels) {
  if (swap) {
    // Red and blue trade places inside each pixel: the 16-bit halves of the masked red and
    // blue bytes are swapped, green stays.
    const __m128i redBlue = _mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF));
    const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(redBlue, 0xB1), 0xB1);
    pixels = _mm_or_si128(swapped, _mm_and_si128(pixels, _mm_set1_epi32(0x0000FF00)));
  }
  const __m128i firstPixel = _mm_set1_epi64x(0x0000000000FFFFFFll);
  const __m128i secondPixel = _mm_set1_epi64x(0x0000FFFFFF000000ll);
  const __m128i pairs = _mm_or_si128(_mm_and_si128(pixels, firstPixel),
                                     _mm_and_si128(_mm_srli_epi64(pixels, 8), secondPixel));
  const __m128i lowHalf = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
  const __m128i highHalf = _mm_set_epi32(0x0000FFFF, -1, 0, 0);
  return _mm_or_si128(_mm_and_si128(pairs, lowHalf), _mm_srli_si128(_mm_and_si128(pairs, highHalf), 2));
}

// Lays four vectors of 12 bytes each (top 4 bytes zero) end to end in 48 bytes.
inline void storeFortyEight(uint8_t* destination, __m128i a, __m128i b, __m128i c, __m128i d) {
  __m128i* out = reinterpret_cast<__m128i*>(destination);
  _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
  _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
  _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
}

#if defined(QUORREL_SSSE3_PATHS)
// With SSSE3 one byte shuffle per vector picks the three colour bytes of each of four
// pixels in screen order (index 0x80 zeroes the top 4 bytes); the stores are the same.
__attribute__((target("ssse3"))) uint32_t convert24GroupsSsse3(const uint8_t* source, uint8_t* destination,
                                                               uint32_t pixelCount, bool swap) {
  const __m128i keepOrder = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  const __m128i swapOrder = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -128, -128, -128, -128);
  const __m128i order = swap ? swapOrder : keepOrder;
  const uint32_t groupPixels = pixelCount - pixelCount % pixelsPer24BitGroup;
  for (uint32_t i = 0; i < groupPixels; i += pixelsPer24BitGroup) {
    const __m128i* in = reinterpret_cast<const __m128i*>(source + i * 4);
    storeFortyEight(destination + i * 3, _mm_shuffle_epi8(_mm_loadu_si128(in), order),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 1), order),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 2), order),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 3), order));
  }
  return groupPixels;
}

#endif

#if defined(QUORREL_AVX2_PATHS)
// Eight pixels per step: the shuffle works inside each 128-bit half (12 bytes from four
// pixels in each), one dword permute joins the two 12-byte runs, and a 32-byte store
// writes them with 8 bytes of spill. The spill lands on the next three pixels, which are
// written afterwards, so the step runs only while at least three pixels follow it.
__attribute__((target("avx2"))) uint32_t convert24GroupsAvx2(const uint8_t* source, uint8_t* destination,
                                                             uint32_t pixelCount, bool swap) {
  const __m256i keepOrder = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128, 0, 1,
                                             2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  const __m256i swapOrder = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -128, -128, -128, -128, 2, 1,
                                             0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -128, -128, -128, -128);
  const __m256i order = swap ? swapOrder : keepOrder;
  const __m256i joinHalves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  constexpr uint32_t stepPixels = 8;
  constexpr uint32_t spillPixels = 3;  // 8 bytes of spill reach into three pixels
  uint32_t i = 0;
  for (; i + stepPixels + spillPixels <= pixelCount; i += stepPixels) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, order), joinHalves);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i * 3), packed);
  }
  return i;
}
#endif

// Sixteen pixels per step: four vectors of 12 bytes each are laid end to end in three
// 16-byte stores of exactly 48 bytes. Only whole bytes move, so the result is the
// one-pixel byte order.
template <bool swap>
uint32_t convert24Groups(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  uint32_t done = 0;
#if defined(QUORREL_AVX2_PATHS)
  if (useAvx2()) done = convert24GroupsAvx2(source, destination, pixelCount, swap);
#endif
#if defined(QUORREL_SSSE3_PATHS)
  if (useSsse3()) return done + convert24GroupsSsse3(source + done * 4, destination + done * 3, pixelCount - done, swap);
#endif
  const uint32_t groupPixels = pixelCount - (pixelCount - done) % pixelsPer24BitGroup;
  for (uint32_t i = done; i < groupPixels; i += pixelsPer24BitGroup) {
    const __m128i* in = reinterpret_cast<const __m128i*>(source + i * 4);
    storeFortyEight(destination + i * 3, packFour<swap>(_mm_loadu_si128(in)), packFour<swap>(_mm_loadu_si128(in + 1)),
                    packFour<swap>(_mm_loadu_si128(in + 2)), packFour<swap>(_mm_loadu_si128(in + 3)));
  }
  return groupPixels;
}
#else
constexpr uint32_t pixelsPer24BitGroup = 8;

inline uint64_t load64(const uint8_t* source) {
  uint64_t value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

inline void store64(uint8_t* destination, uint64_t value) { std::memcpy(destination, &value, sizeof value); }

// Two pixels in one 64-bit word become 6 bytes at its bottom: each keeps its low 3 bytes.
inline uint64_t dropAlpha(uint64_t twoPixels) {
  return (twoPixels & 0x0000000000FFFFFFull) | ((twoPixels >> 8) & 0x0000FFFFFF000000ull);
}

// Swaps the bytes of red and blue in both pixels of a 64-bit word.
inline uint64_t swapRedBlue(uint64_t twoPixels) {
  return ((twoPixels & 0x000000FF000000FFull) << 16) | (twoPixels & 0x0000FF000000FF00ull) |
         ((twoPixels >> 16) & 0x000000FF000000FFull);
}

// Eight pixels per step: four 64-bit words of two pixels each lose their alpha bytes and
// the four 6-byte results are laid end to end in three 64-bit stores of exactly 24 bytes.
// Only bytes are moved, so the result is the one-pixel byte order.
template <bool swap>
uint32_t convert24Groups(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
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
  return groupPixels;
}
#endif

template <bool swap>
void convert24(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  const uint32_t done = convert24Groups<swap>(source, destination, pixelCount);
  convert24Tail<swap>(source + done * 4, destination + done * 3, pixelCount - done);
}

// Red and blue change places, green stays, and the top byte becomes top: 0 for a screen,
// 255 for a canvas that shows alpha.
template <uint32_t top>
uint32_t pixelSwappingRedBlue(uint32_t p) {
  return pixelX8B8G8R8(p) | top << 24;
}

#if defined(QUORREL_SSSE3_PATHS)
// Four pixels per step: one byte shuffle swaps red and blue and zeroes the top byte.
template <uint32_t top>
__attribute__((target("ssse3"))) uint32_t convertSwappingRedBlueSsse3(const uint8_t* source, uint8_t* destination,
                                                                      uint32_t pixelCount) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
  const __m128i topBytes = _mm_set1_epi32(static_cast<int>(top << 24));
  uint32_t i = 0;
  for (; i + 4 <= pixelCount; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 4),
                     _mm_or_si128(_mm_shuffle_epi8(p, order), topBytes));
  }
  return i;
}
#endif

template <uint32_t top>
void convertSwappingRedBlue(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  uint32_t i = 0;
#if defined(QUORREL_SSSE3_PATHS)
  if (useSsse3()) i = convertSwappingRedBlueSsse3<top>(source, destination, pixelCount);
#endif
#if defined(__SSE2__)
  // Four pixels per step: the same masks and shifts as one pixel, on four lanes at once.
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i greenMask = _mm_set1_epi32(0xFF00);
  const __m128i topBytes = _mm_set1_epi32(static_cast<int>(top << 24));
  for (; i + 4 <= pixelCount; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
    const __m128i swapped = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), byteMask),
                                                      _mm_and_si128(p, greenMask)),
                                         _mm_slli_epi32(_mm_and_si128(p, byteMask), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 4), _mm_or_si128(swapped, topBytes));
  }
#endif
  for (; i < pixelCount; ++i) store32(destination + i * 4, pixelSwappingRedBlue<top>(loadPixel(source + i * 4)));
}

}  // namespace

void convertToX8R8G8B8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  if (pixelCount != 0) std::memcpy(destination, source, static_cast<size_t>(pixelCount) * 4);
}

void convertToX8B8G8R8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convertSwappingRedBlue<0x00>(source, destination, pixelCount);
}

void convertToA8B8G8R8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  convertSwappingRedBlue<0xFF>(source, destination, pixelCount);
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

void limitPixelConverterPaths(PixelConverterPaths widest) { pathLimit = widest; }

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

}  // namespace display
