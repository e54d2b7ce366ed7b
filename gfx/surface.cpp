#include "gfx/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "assets/content.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// The browser build's own 128-bit lanes, without the SSE2 translation in between.
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif
// Eight pixels per step where the processor has AVX2, sixteen where it has AVX-512BW, chosen
// when the program runs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define QUORREL_BLEND_AVX2 1
#include <immintrin.h>
#endif

namespace gfx {

namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kAlphaByte = 3;  // B, G, R, A in memory
constexpr uint8_t kGlyphAlpha = 100;
constexpr uint8_t kLogoAlpha = 230;

uint32_t loadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void storePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// A pixel's four bytes spread into four 16-bit lanes of a 64-bit word, B in the lowest.
uint64_t spreadLanes(uint32_t p) {
  uint64_t v = p;
  return (v & 0xFF) | ((v & 0xFF00) << 8) | ((v & 0xFF0000) << 16) | ((v & 0xFF000000) << 24);
}

uint32_t packLanes(uint64_t v) {
  return static_cast<uint32_t>((v & 0xFF) | ((v >> 8) & 0xFF00) | ((v >> 16) & 0xFF0000) |
                               ((v >> 24) & 0xFF000000));
}

// One pixel of the paired rule in 16-bit lanes: every lane's s*a + d*(255-a) is at
// most 255*255, so no lane carries into the next and the shift keeps each lane's high
// byte, which is exactly (s*a + d*(255-a)) >> 8 per channel.
uint32_t blendPixelLanes(uint32_t s, uint32_t d) {
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
  uint64_t a = s >> 24;
  uint64_t mixed = spreadLanes(s) * a + spreadLanes(d) * (255 - a);
  return packLanes((mixed >> 8) & kLowBytes);
}

// A sheet or image pixel outside its array reads as index 0, the black background. The
// array is checked against its sizes too, so content that skipped its checks still reads
// nothing outside it.
uint8_t sheetIndex(int64_t row, int64_t column, int64_t width, int64_t height, const std::vector<uint8_t>& data) {
  if (row < 0 || row >= height || column < 0 || column >= width) return 0;
  const auto at = static_cast<size_t>(row * width + column);
  return at < data.size() ? data[at] : 0;
}

// A palette's colour, or black (transparent) for an index past its end.
const uint8_t* paletteColour(const std::vector<uint8_t>& palette, uint8_t index) {
  static constexpr uint8_t kBlack[3] = {0, 0, 0};
  const size_t at = size_t{index} * 3;
  return at + 3 <= palette.size() ? palette.data() + at : kBlack;
}

void storePaletteColour(uint8_t* pixel, const uint8_t* bgr, uint8_t opaqueAlpha) {
  pixel[0] = bgr[0];
  pixel[1] = bgr[1];
  pixel[2] = bgr[2];
  bool black = bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0;
  pixel[kAlphaByte] = black ? 0 : opaqueAlpha;
}

}  // namespace

Surface::Surface(Surface&& other) noexcept
    : width(other.width), height(other.height), yOffset(other.yOffset), pixels(other.pixels) {
  other.width = other.height = 0;
  other.pixels = nullptr;
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    release();
    width = other.width;
    height = other.height;
    yOffset = other.yOffset;
    pixels = other.pixels;
    other.width = other.height = 0;
    other.pixels = nullptr;
  }
  return *this;
}

bool Surface::create(int32_t newWidth, int32_t newHeight, uint8_t newYOffset) {
  release();
  yOffset = newYOffset;
  if (newWidth <= 0 || newHeight <= 0) return false;
  // Byte counts must stay addressable by the signed offsets the blits compute.
  if (static_cast<int64_t>(newWidth) * newHeight > std::numeric_limits<int32_t>::max() / kBytesPerPixel) {
    return false;
  }
  size_t bytes = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * kBytesPerPixel;
  auto* buffer = static_cast<uint8_t*>(std::malloc(bytes));
  if (buffer == nullptr) return false;
  pixels = buffer;
  width = newWidth;
  height = newHeight;
  return true;
}

void Surface::release() {
  std::free(pixels);
  pixels = nullptr;
  width = 0;
  height = 0;
}

void Surface::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (pixels == nullptr) return;
  uint32_t pixel = b | (g << 8) | (r << 16) | (static_cast<uint32_t>(a) << 24);
  uint64_t pair = (static_cast<uint64_t>(pixel) << 32) | pixel;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // One byte value throughout (the frame's black clear): the same bytes as the pairs,
  // written by the C library's fastest store loop.
  if (r == g && g == b && b == a) {
    std::memset(pixels, r, count * kBytesPerPixel);
    return;
  }
  uint8_t* out = pixels;
  for (size_t i = 0; i < count / 2; ++i, out += sizeof pair) std::memcpy(out, &pair, sizeof pair);
  // An odd pixel count would leave the last pixel out of the pairs; it is filled too.
  if (count % 2 != 0) storePixel(out, pixel);
}

namespace {

// A blit's rectangle after clipping: where it starts in each Surface and its size, wholly
// inside both.
struct BlitRegion {
  int64_t dstX;
  int64_t dstY;
  int64_t srcX;
  int64_t srcY;
  int64_t width;
  int64_t height;
};

// The clip every blit shares. The w x h rectangle of src whose top-left pixel is
// (srcX, srcY) is placed with that pixel on (x, y) of dst, rows from the top; it is cut to
// dst first and then to src, in that order, since the two cuts move the rectangle's start
// differently. False when nothing is left or either Surface is empty. 64-bit arithmetic,
// so that extreme arguments clip instead of overflowing.
bool clipBlit(const Surface& dst, const Surface& src, int64_t x, int64_t y, int64_t srcX, int64_t srcY,
              int64_t w, int64_t h, BlitRegion& region) {
  if (dst.pixels == nullptr || src.pixels == nullptr) return false;
  const int64_t W = dst.width, H = dst.height, SW = src.width, SH = src.height;
  if (x + w < 0 || y + h < 0 || x > W || y > H) return false;
  // To the destination.
  if (x < 0) { w += x; srcX -= x; x = 0; }
  if (y < 0) { h += y; srcY -= y; y = 0; }
  if (x + w > W) w = W - x;
  if (y + h > H) h = H - y;
  // To the source.
  if (srcX < 0) { w += srcX; x -= srcX; srcX = 0; }
  if (srcY < 0) { h += srcY; y -= srcY; srcY = 0; }
  if (srcX + w > SW) w = SW - srcX;
  if (srcY + h > SH) h = SH - srcY;
  if (w <= 0 || h <= 0) return false;
  region = BlitRegion{x, y, srcX, srcY, w, h};
  return true;
}

}  // namespace

void Surface::copyFrom(const Surface& src, int32_t x, int32_t y) {
  BlitRegion r;
  if (!clipBlit(*this, src, x, y, 0, 0, src.width, src.height, r)) return;
  size_t rowBytes = static_cast<size_t>(r.width) * kBytesPerPixel;
  for (int64_t row = 0; row < r.height; ++row) {
    const uint8_t* from = src.pixels + ((r.srcY + row) * src.width + r.srcX) * kBytesPerPixel;
    uint8_t* to = pixels + ((r.dstY + row) * width + r.dstX) * kBytesPerPixel;
    std::memcpy(to, from, rowBytes);
  }
}

void Surface::copyLitFrom(const Surface& src, int32_t x, int32_t y) {
  BlitRegion r;
  if (!clipBlit(*this, src, x, y, 0, 0, src.width, src.height, r)) return;
  for (int64_t row = 0; row < r.height; ++row) {
    const uint8_t* from = src.pixels + ((r.srcY + row) * src.width + r.srcX) * kBytesPerPixel;
    uint8_t* to = pixels + ((r.dstY + row) * width + r.dstX) * kBytesPerPixel;
    for (int64_t i = 0; i < r.width; ++i, from += kBytesPerPixel, to += kBytesPerPixel) {
      if ((from[0] | from[1] | from[2]) != 0) std::memcpy(to, from, kBytesPerPixel);
    }
  }
}

namespace {

void blendPairedRowPortable(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  for (; i + 1 < count; i += 2) {
    const uint8_t* s = src + i * kBytesPerPixel;
    uint8_t* d = dst + i * kBytesPerPixel;
    uint32_t first = blendPixelLanes(loadPixel(s), loadPixel(d));
    uint32_t second = blendPixelLanes(loadPixel(s + kBytesPerPixel), loadPixel(d + kBytesPerPixel));
    storePixel(d, first);
    storePixel(d + kBytesPerPixel, second);
  }
  if (i < count) {
    uint8_t* d = dst + i * kBytesPerPixel;
    storePixel(d, blendPixelLanes(loadPixel(src + i * kBytesPerPixel), loadPixel(d)));
  }
}

// d*255 >> 8 is d - 1 for d >= 1 and 0 for d = 0: one byte less, or none from a 0.
void darkenPairedRowPortable(uint8_t* dst, int32_t count) {
  const int64_t bytes = int64_t{count} * kBytesPerPixel;
  for (int64_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>(dst[i] - (dst[i] != 0));
}

#ifdef __SSE2__
// Two pairs per step: each pair is unpacked to eight 16-bit lanes and every lane
// computes s*a + d*(255-a) <= 65025, which mullo/add hold exactly as unsigned 16-bit
// values; the logical shift by 8 then gives the same byte as the one-pixel formula.
void blendPairedRowSse2(uint8_t* dst, const uint8_t* src, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes255 = _mm_set1_epi16(255);
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i ones = _mm_set1_epi8(1);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * kBytesPerPixel));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * kBytesPerPixel));
    // Four transparent source pixels: each byte becomes d*255 >> 8, which is d - 1 for
    // d >= 1 and 0 for d = 0, exactly a saturating subtraction of 1.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBytes), zero)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * kBytesPerPixel), _mm_subs_epu8(d, ones));
      continue;
    }
    __m128i sLow = _mm_unpacklo_epi8(s, zero);
    __m128i sHigh = _mm_unpackhi_epi8(s, zero);
    __m128i dLow = _mm_unpacklo_epi8(d, zero);
    __m128i dHigh = _mm_unpackhi_epi8(d, zero);
    // Lane 3 of each pixel is its alpha: copy it over the pixel's four lanes.
    __m128i aLow = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLow, 0xFF), 0xFF);
    __m128i aHigh = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHigh, 0xFF), 0xFF);
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(sLow, aLow),
                                _mm_mullo_epi16(dLow, _mm_sub_epi16(lanes255, aLow)));
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(sHigh, aHigh),
                                 _mm_mullo_epi16(dHigh, _mm_sub_epi16(lanes255, aHigh)));
    low = _mm_srli_epi16(low, 8);
    high = _mm_srli_epi16(high, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * kBytesPerPixel), _mm_packus_epi16(low, high));
  }
  blendPairedRowPortable(dst + i * kBytesPerPixel, src + i * kBytesPerPixel, count - i);
}

// A saturating subtraction of 1 is exactly d*255 >> 8 per byte. What the logo covers is
// mostly still the clear's black: a cache line of zeros is only read, never written back.
void darkenPairedRowSse2(uint8_t* dst, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(1);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    auto* d = reinterpret_cast<__m128i*>(dst + i * kBytesPerPixel);
    __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
    __m128i d2 = _mm_loadu_si128(d + 2), d3 = _mm_loadu_si128(d + 3);
    __m128i any = _mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) continue;
    _mm_storeu_si128(d, _mm_subs_epu8(d0, ones));
    _mm_storeu_si128(d + 1, _mm_subs_epu8(d1, ones));
    _mm_storeu_si128(d + 2, _mm_subs_epu8(d2, ones));
    _mm_storeu_si128(d + 3, _mm_subs_epu8(d3, ones));
  }
  for (; i + 4 <= count; i += 4) {
    auto* d = reinterpret_cast<__m128i*>(dst + i * kBytesPerPixel);
    _mm_storeu_si128(d, _mm_subs_epu8(_mm_loadu_si128(d), ones));
  }
  darkenPairedRowPortable(dst + i * kBytesPerPixel, count - i);
}
#endif

#ifdef QUORREL_BLEND_AVX2
// The SSE2 steps on eight pixels at once; unpack and pack work within each 128-bit
// half, so every pixel comes back to its own place.
__attribute__((target("avx2"))) void blendPairedRowAvx2(uint8_t* dst, const uint8_t* src, int32_t count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes255 = _mm256_set1_epi16(255);
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i ones = _mm256_set1_epi8(1);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * kBytesPerPixel));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * kBytesPerPixel));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaBytes), zero)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * kBytesPerPixel), _mm256_subs_epu8(d, ones));
      continue;
    }
    __m256i sLow = _mm256_unpacklo_epi8(s, zero);
    __m256i sHigh = _mm256_unpackhi_epi8(s, zero);
    __m256i dLow = _mm256_unpacklo_epi8(d, zero);
    __m256i dHigh = _mm256_unpackhi_epi8(d, zero);
    __m256i aLow = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLow, 0xFF), 0xFF);
    __m256i aHigh = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHigh, 0xFF), 0xFF);
    __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(sLow, aLow),
                                   _mm256_mullo_epi16(dLow, _mm256_sub_epi16(lanes255, aLow)));
    __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(sHigh, aHigh),
                                    _mm256_mullo_epi16(dHigh, _mm256_sub_epi16(lanes255, aHigh)));
    low = _mm256_srli_epi16(low, 8);
    high = _mm256_srli_epi16(high, 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * kBytesPerPixel), _mm256_packus_epi16(low, high));
  }
  blendPairedRowSse2(dst + i * kBytesPerPixel, src + i * kBytesPerPixel, count - i);
}

__attribute__((target("avx2"))) void darkenPairedRowAvx2(uint8_t* dst, int32_t count) {
  const __m256i ones = _mm256_set1_epi8(1);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    auto* d = reinterpret_cast<__m256i*>(dst + i * kBytesPerPixel);
    __m256i d0 = _mm256_loadu_si256(d), d1 = _mm256_loadu_si256(d + 1);
    __m256i any = _mm256_or_si256(d0, d1);
    if (_mm256_testz_si256(any, any)) continue;
    _mm256_storeu_si256(d, _mm256_subs_epu8(d0, ones));
    _mm256_storeu_si256(d + 1, _mm256_subs_epu8(d1, ones));
  }
  darkenPairedRowSse2(dst + i * kBytesPerPixel, count - i);
}
#endif

#ifdef QUORREL_BLEND_AVX2
// The AVX2 steps on sixteen pixels at once, where the processor has AVX-512BW.
__attribute__((target("avx512f,avx512bw"))) void blendPairedRowAvx512(uint8_t* dst, const uint8_t* src, int32_t count) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i lanes255 = _mm512_set1_epi16(255);
  const __m512i alphaBytes = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i ones = _mm512_set1_epi8(1);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m512i s = _mm512_loadu_si512(src + i * kBytesPerPixel);
    __m512i d = _mm512_loadu_si512(dst + i * kBytesPerPixel);
    if (_mm512_test_epi32_mask(s, alphaBytes) == 0) {
      _mm512_storeu_si512(dst + i * kBytesPerPixel, _mm512_subs_epu8(d, ones));
      continue;
    }
    __m512i sLow = _mm512_unpacklo_epi8(s, zero);
    __m512i sHigh = _mm512_unpackhi_epi8(s, zero);
    __m512i dLow = _mm512_unpacklo_epi8(d, zero);
    __m512i dHigh = _mm512_unpackhi_epi8(d, zero);
    __m512i aLow = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sLow, 0xFF), 0xFF);
    __m512i aHigh = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sHigh, 0xFF), 0xFF);
    __m512i low = _mm512_add_epi16(_mm512_mullo_epi16(sLow, aLow),
                                   _mm512_mullo_epi16(dLow, _mm512_sub_epi16(lanes255, aLow)));
    __m512i high = _mm512_add_epi16(_mm512_mullo_epi16(sHigh, aHigh),
                                    _mm512_mullo_epi16(dHigh, _mm512_sub_epi16(lanes255, aHigh)));
    low = _mm512_srli_epi16(low, 8);
    high = _mm512_srli_epi16(high, 8);
    _mm512_storeu_si512(dst + i * kBytesPerPixel, _mm512_packus_epi16(low, high));
  }
  blendPairedRowAvx2(dst + i * kBytesPerPixel, src + i * kBytesPerPixel, count - i);
}

__attribute__((target("avx512f,avx512bw"))) void darkenPairedRowAvx512(uint8_t* dst, int32_t count) {
  const __m512i ones = _mm512_set1_epi8(1);
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    uint8_t* d = dst + i * kBytesPerPixel;
    __m512i d0 = _mm512_loadu_si512(d), d1 = _mm512_loadu_si512(d + 64);
    if (_mm512_test_epi64_mask(_mm512_or_si512(d0, d1), _mm512_or_si512(d0, d1)) == 0) continue;
    _mm512_storeu_si512(d, _mm512_subs_epu8(d0, ones));
    _mm512_storeu_si512(d + 64, _mm512_subs_epu8(d1, ones));
  }
  darkenPairedRowAvx2(dst + i * kBytesPerPixel, count - i);
}
#endif

#ifdef __wasm_simd128__
// Browsers compile WebAssembly's 128-bit operations one by one, without the wider lanes the
// native build picks, so this path does the least work per byte it can:
// - Sixteen pixels per step and one transparency test for all of them: the logo has long
//   transparent runs, and a test per four pixels costs more than it saves.
// - The tests read a byte mask (bitmask), which browsers compile to one instruction, where
//   any_true takes several.
// - The blend stays in 16-bit lanes without widening (also several instructions there):
//   the even bytes (B, R) are masked in place and the odd ones (G, A) shifted down, and
//   every lane holds s*a + d*(255-a) <= 65025 exactly.
namespace wasm {

constexpr int kStepPixels = 16;
constexpr int kLaneBytes = 16;

bool allZero(v128_t v) { return wasm_i8x16_bitmask(wasm_i8x16_eq(v, wasm_i8x16_splat(0))) == 0xFFFF; }

v128_t blendFour(v128_t s, v128_t d) {
  const v128_t lowBytes = wasm_i16x8_splat(0x00FF);
  const v128_t alpha32 = wasm_u32x4_shr(s, 24);
  const v128_t a = wasm_v128_or(alpha32, wasm_i32x4_shl(alpha32, 16));  // a in both halves
  const v128_t rest = wasm_v128_xor(a, lowBytes);                        // 255 - a
  const v128_t even = wasm_i16x8_add(wasm_i16x8_mul(wasm_v128_and(s, lowBytes), a),
                                     wasm_i16x8_mul(wasm_v128_and(d, lowBytes), rest));
  const v128_t odd = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_shr(s, 8), a),
                                    wasm_i16x8_mul(wasm_u16x8_shr(d, 8), rest));
  return wasm_v128_or(wasm_u16x8_shr(even, 8), wasm_v128_andnot(odd, lowBytes));
}

// Blends `lanes` groups of four pixels. Where all of them are transparent each byte becomes
// d*255 >> 8, which is d - 1 for d >= 1 and 0 for d = 0: a saturating subtraction of 1.
template <int lanes>
void blendStep(uint8_t* dst, const uint8_t* src) {
  v128_t s[lanes];
  v128_t d[lanes];
  v128_t seen = wasm_i32x4_splat(0);
  for (int k = 0; k < lanes; ++k) {
    s[k] = wasm_v128_load(src + k * kLaneBytes);
    d[k] = wasm_v128_load(dst + k * kLaneBytes);
    seen = wasm_v128_or(seen, s[k]);
  }
  if (allZero(wasm_v128_and(seen, wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u))))) {
    for (int k = 0; k < lanes; ++k)
      wasm_v128_store(dst + k * kLaneBytes, wasm_u8x16_sub_sat(d[k], wasm_i8x16_splat(1)));
    return;
  }
  for (int k = 0; k < lanes; ++k) wasm_v128_store(dst + k * kLaneBytes, blendFour(s[k], d[k]));
}

}  // namespace wasm

void blendPairedRowWasm(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  for (; i + wasm::kStepPixels <= count; i += wasm::kStepPixels)
    wasm::blendStep<wasm::kStepPixels / 4>(dst + i * kBytesPerPixel, src + i * kBytesPerPixel);
  for (; i + 4 <= count; i += 4) wasm::blendStep<1>(dst + i * kBytesPerPixel, src + i * kBytesPerPixel);
  blendPairedRowPortable(dst + i * kBytesPerPixel, src + i * kBytesPerPixel, count - i);
}

void darkenPairedRowWasm(uint8_t* dst, int32_t count) {
  const v128_t ones = wasm_i8x16_splat(1);
  int32_t i = 0;
  for (; i + wasm::kStepPixels <= count; i += wasm::kStepPixels) {
    uint8_t* d = dst + i * kBytesPerPixel;
    v128_t lanes[4];
    v128_t any = wasm_i32x4_splat(0);
    for (int k = 0; k < 4; ++k) {
      lanes[k] = wasm_v128_load(d + k * wasm::kLaneBytes);
      any = wasm_v128_or(any, lanes[k]);
    }
    if (wasm::allZero(any)) continue;
    for (int k = 0; k < 4; ++k) wasm_v128_store(d + k * wasm::kLaneBytes, wasm_u8x16_sub_sat(lanes[k], ones));
  }
  darkenPairedRowPortable(dst + i * kBytesPerPixel, count - i);
}
#endif

PairedRowBlender fastestPairedRowBlender() {
  std::vector<PairedRowBlender> blenders = pairedRowBlenders();
  return blenders.back();
}

}  // namespace

std::vector<PairedRowBlender> pairedRowBlenders() {
  std::vector<PairedRowBlender> blenders{{"portable", blendPairedRowPortable, darkenPairedRowPortable}};
#ifdef __SSE2__
  blenders.push_back({"sse2", blendPairedRowSse2, darkenPairedRowSse2});
#endif
#ifdef QUORREL_BLEND_AVX2
  if (__builtin_cpu_supports("avx2")) blenders.push_back({"avx2", blendPairedRowAvx2, darkenPairedRowAvx2});
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    blenders.push_back({"avx512bw", blendPairedRowAvx512, darkenPairedRowAvx512});
  }
#endif
#ifdef __wasm_simd128__
  blenders.push_back({"wasm-simd128", blendPairedRowWasm, darkenPairedRowWasm});
#endif
  return blenders;
}

namespace {

const PairedRowBlender& fastestBlender() {
  static const PairedRowBlender blender = fastestPairedRowBlender();
  return blender;
}

// The odd last column of a blend weighs the destination by 256 - a, takes an opaque source
// as it is and never touches the destination's alpha.
void blendLastColumn(uint8_t* d, const uint8_t* s) {
  uint8_t a = s[kAlphaByte];
  if (a == 255) {
    std::memcpy(d, s, 3);
  } else if (a != 0) {
    for (int c = 0; c < 3; ++c) d[c] = blendLastColumnChannel(s[c], d[c], a);
  }
}

}  // namespace

void blendPairedRow(uint8_t* dst, const uint8_t* src, int32_t count) { fastestBlender().blend(dst, src, count); }

void darkenPairedRow(uint8_t* dst, int32_t count) { fastestBlender().darken(dst, count); }

void Surface::blendFrom(int32_t x, int32_t y, const Surface& src, int32_t srcX, int32_t srcY, int32_t w,
                        int32_t h) {
  BlitRegion r;
  if (!clipBlit(*this, src, x, y, srcX, srcY, w, h, r)) return;
  const int64_t cw = r.width, ch = r.height;
  bool oddColumn = cw % 2 != 0;
  auto pairedWidth = static_cast<int32_t>(cw & ~int64_t{1});
  for (int64_t row = 0; row < ch; ++row) {
    const uint8_t* s = src.pixels + ((r.srcY + row) * src.width + r.srcX) * kBytesPerPixel;
    uint8_t* d = pixels + ((r.dstY + row) * width + r.dstX) * kBytesPerPixel;
    blendPairedRow(d, s, pairedWidth);
    if (oddColumn) {
      const size_t last = static_cast<size_t>(pairedWidth) * kBytesPerPixel;
      blendLastColumn(d + last, s + last);
    }
  }
}

namespace {

constexpr int32_t kBlackTestPixels = 16;  // one 64-byte cache line of the destination
constexpr size_t kBlackTestBytes = kBlackTestPixels * kBytesPerPixel;

bool allBlack(const uint8_t* d, size_t bytes) {
  uint64_t seen = 0;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t v;
    std::memcpy(&v, d + i, 8);
    seen |= v;
  }
  for (; i < bytes; ++i) seen |= d[i];
  return seen == 0;
}

// One run's pixels by the paired rule. Where a line of the destination is still black the
// blend's result is the source blended over black, found with the runs: it is copied. Lit
// lines in a row are blended in one stretch.
void blendRun(uint8_t* d, const uint8_t* s, const uint8_t* overBlack, int32_t count) {
  int32_t lit = 0;  // first pixel of the stretch of lit lines not yet blended
  int32_t i = 0;
  // Whole lines, with sizes the compiler sees, so the test and the copy are a few wide moves.
  for (; i + kBlackTestPixels <= count; i += kBlackTestPixels) {
    const size_t at = static_cast<size_t>(i) * kBytesPerPixel;
    if (!allBlack(d + at, kBlackTestBytes)) continue;
    if (lit < i) blendPairedRow(d + lit * kBytesPerPixel, s + lit * kBytesPerPixel, i - lit);
    std::memcpy(d + at, overBlack + at, kBlackTestBytes);
    lit = i + kBlackTestPixels;
  }
  const size_t at = static_cast<size_t>(i) * kBytesPerPixel;
  const size_t bytes = static_cast<size_t>(count - i) * kBytesPerPixel;
  if (lit == i && allBlack(d + at, bytes)) {
    std::memcpy(d + at, overBlack + at, bytes);
    return;
  }
  if (lit < count) blendPairedRow(d + lit * kBytesPerPixel, s + lit * kBytesPerPixel, count - lit);
}

}  // namespace

// Row by row, the clipped rectangle's paired part is walked in source columns: the gaps
// between runs are darkened, the runs blended, and the odd last column, if any, takes its
// own rule as in blendFrom.
void Surface::blendVisibleFrom(int32_t x, int32_t y, const Surface& src, const VisibleRuns& runs) {
  if (runs.width() != src.width || runs.height() != src.height || runs.overBlack() == nullptr) {
    blendFrom(x, y, src, 0, 0, src.width, src.height);
    return;
  }
  BlitRegion r;
  if (!clipBlit(*this, src, x, y, 0, 0, src.width, src.height, r)) return;
  const int64_t pairedEnd = r.srcX + (r.width & ~int64_t{1});  // source column the paired rule stops at
  const bool oddColumn = r.width % 2 != 0;
  for (int64_t row = 0; row < r.height; ++row) {
    const int64_t srcRow = r.srcY + row;
    const size_t rowOffset = static_cast<size_t>(srcRow * src.width * kBytesPerPixel);
    const uint8_t* s = src.pixels + rowOffset;
    const uint8_t* black = runs.overBlack() + rowOffset;
    uint8_t* d = pixels + ((r.dstY + row) * width + r.dstX) * kBytesPerPixel;
    // Where source column c lands in this row of the destination.
    auto dstAt = [&](int64_t c) { return d + (c - r.srcX) * kBytesPerPixel; };
    int64_t column = r.srcX;  // the first column not yet drawn
    for (const VisibleRuns::Run& run : runs.row(static_cast<int32_t>(srcRow))) {
      if (run.start >= pairedEnd) break;
      const int64_t from = std::max<int64_t>(run.start, column);
      const int64_t to = std::min<int64_t>(int64_t{run.start} + run.length, pairedEnd);
      if (to <= from) continue;
      darkenPairedRow(dstAt(column), static_cast<int32_t>(from - column));
      blendRun(dstAt(from), s + from * kBytesPerPixel, black + from * kBytesPerPixel,
               static_cast<int32_t>(to - from));
      column = to;
    }
    darkenPairedRow(dstAt(column), static_cast<int32_t>(pairedEnd - column));
    if (oddColumn) blendLastColumn(dstAt(pairedEnd), s + pairedEnd * kBytesPerPixel);
  }
}

std::span<const VisibleRuns::Run> VisibleRuns::row(int32_t y) const {
  if (y < 0 || y >= height_) return {};
  return {runs_.data() + rowStarts_[y], runs_.data() + rowStarts_[y + 1]};
}

VisibleRuns findVisibleRuns(const Surface& image) {
  constexpr int32_t kStep = VisibleRuns::kColumnStep;
  VisibleRuns found;
  if (image.pixels == nullptr) return found;
  found.width_ = image.width;
  found.height_ = image.height;
  found.rowStarts_.reserve(static_cast<size_t>(image.height) + 1);
  // 1. The runs: visible spans widened to whole steps, joined across short gaps.
  for (int32_t y = 0; y < image.height; ++y) {
    found.rowStarts_.push_back(static_cast<uint32_t>(found.runs_.size()));
    const uint8_t* row = image.pixels + static_cast<size_t>(y) * image.width * kBytesPerPixel;
    auto visible = [&](int32_t x) { return row[static_cast<size_t>(x) * kBytesPerPixel + kAlphaByte] != 0; };
    const size_t rowFirst = found.runs_.size();
    for (int32_t x = 0; x < image.width;) {
      if (!visible(x)) {
        ++x;
        continue;
      }
      int32_t end = x + 1;
      while (end < image.width && visible(end)) ++end;
      const int32_t start = x / kStep * kStep;
      const int64_t roundedUp = (int64_t{end} + kStep - 1) / kStep * kStep;
      const auto stop = static_cast<int32_t>(std::min<int64_t>(image.width, roundedUp));
      VisibleRuns::Run* last = found.runs_.size() > rowFirst ? &found.runs_.back() : nullptr;
      if (last != nullptr && start - (last->start + last->length) < VisibleRuns::kShortestGap) {
        last->length = stop - last->start;
      } else {
        found.runs_.push_back({start, stop - start});
      }
      x = stop;
    }
  }
  found.rowStarts_.push_back(static_cast<uint32_t>(found.runs_.size()));
  // 2. What the runs' pixels blend to over black: s*a >> 8 in every byte, alpha included.
  found.overBlack_.assign(static_cast<size_t>(image.width) * image.height * kBytesPerPixel, 0);
  for (int32_t y = 0; y < image.height; ++y) {
    for (const VisibleRuns::Run& run : found.row(y)) {
      const size_t first = (static_cast<size_t>(y) * image.width + run.start) * kBytesPerPixel;
      for (size_t i = first; i < first + static_cast<size_t>(run.length) * kBytesPerPixel; ++i) {
        const uint8_t alpha = image.pixels[i / kBytesPerPixel * kBytesPerPixel + kAlphaByte];
        found.overBlack_[i] = blendPairedChannel(image.pixels[i], 0, alpha);
      }
    }
  }
  return found;
}

void Surface::loadGlyph(const assets::FontContent& font, uint16_t sheetX, uint16_t sheetY) {
  if (pixels == nullptr) return;
  for (int32_t i = 0; i < height; ++i) {
    // The sheet is stored bottom row first; a glyph y of 1 names its top row.
    int64_t storedRow = int64_t{font.sheetHeight} - sheetY - i;
    for (int32_t j = 0; j < width; ++j) {
      uint8_t index = sheetIndex(storedRow, int64_t{sheetX} + j, font.sheetWidth, font.sheetHeight, font.sheet);
      storePaletteColour(pixels + (static_cast<size_t>(i) * width + j) * kBytesPerPixel,
                         paletteColour(font.palette, index), kGlyphAlpha);
    }
  }
}

void Surface::loadLogo(const assets::LogoContent& logo) {
  if (pixels == nullptr) return;
  for (int32_t i = 0; i < height; ++i) {
    int64_t storedRow = int64_t{logo.height} - 1 - i;  // bottom row first
    for (int32_t j = 0; j < width; ++j) {
      uint8_t index = sheetIndex(storedRow, j, logo.width, logo.height, logo.image);
      storePaletteColour(pixels + (static_cast<size_t>(i) * width + j) * kBytesPerPixel,
                         paletteColour(logo.palette, index), kLogoAlpha);
    }
  }
}

}  // namespace gfx
