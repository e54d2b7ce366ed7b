#include "gfx/effect_tables.h"

#include <cmath>
#include <cstring>

// Sixty-four entries per step where the processor has AVX-512 byte permutes, chosen when the
// program runs (as the blend's AVX2 path is).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define QUORREL_LOOKUP_AVX512 1
#include <immintrin.h>
#endif

namespace gfx {

namespace {

// Eight entries a step: one load of each row's, four stores of two pixels.
void lookUpColourSumsPortable(const ColourTable& table, const uint8_t* first, const uint8_t* second, uint8_t lift,
                              uint8_t* pixels, int32_t count) {
  const uint32_t* colours = table.colours.data();
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint8_t eight[8];
    for (int k = 0; k < 8; ++k) eight[k] = static_cast<uint8_t>(first[i + k] + second[i + k] + lift);
    for (int k = 0; k < 8; k += 2) {
      const uint64_t pair = colours[eight[k]] | (uint64_t{colours[eight[k + 1]]} << 32);
      std::memcpy(pixels + static_cast<size_t>(i + k) * 4, &pair, 8);
    }
  }
  for (; i < count; ++i) {
    const uint8_t entry = static_cast<uint8_t>(first[i] + second[i] + lift);
    std::memcpy(pixels + static_cast<size_t>(i) * 4, &colours[entry], 4);
  }
}

#ifdef QUORREL_LOOKUP_AVX512
// The table's four planes (B, G, R, A) each in four registers: two two-register permutes
// look 64 entries up in either half of a plane, and the entries' top bits choose between
// them. The planes' bytes then interleave to pixels; interleaving works within 128-bit
// lanes, so the entries are first reordered to come out in place.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lookUpColourSumsAvx512(
    const ColourTable& table, const uint8_t* first, const uint8_t* second, uint8_t lift, uint8_t* pixels,
    int32_t count) {
  if (count < 64) {
    lookUpColourSumsPortable(table, first, second, lift, pixels, count);
    return;
  }
  __m512i quarters[4][4];
  for (int c = 0; c < 4; ++c) {
    for (int q = 0; q < 4; ++q) quarters[c][q] = _mm512_load_si512(table.planes[static_cast<size_t>(c)].data() + 64 * q);
  }
  // Byte 16k + 4j + t of a step is entry 16j + 4k + t: after the two interleaves, register j
  // holds pixels 16j..16j+15 in order.
  alignas(64) uint8_t order[64];
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) {
      for (int t = 0; t < 4; ++t) order[16 * k + 4 * j + t] = static_cast<uint8_t>(16 * j + 4 * k + t);
    }
  }
  const __m512i reorder = _mm512_load_si512(order);
  const __m512i lifts = _mm512_set1_epi8(static_cast<char>(lift));
  int32_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i sums = _mm512_add_epi8(_mm512_add_epi8(_mm512_loadu_si512(first + i), _mm512_loadu_si512(second + i)), lifts);
    // The zero-masked form, all lanes kept: GCC 12 sees the plain form's undefined operand.
    const __m512i e = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, reorder, sums);
    const __mmask64 upper = _mm512_movepi8_mask(e);
    __m512i plane[4];
    for (int c = 0; c < 4; ++c) {
      const __m512i low = _mm512_permutex2var_epi8(quarters[c][0], e, quarters[c][1]);
      const __m512i high = _mm512_permutex2var_epi8(quarters[c][2], e, quarters[c][3]);
      plane[c] = _mm512_mask_blend_epi8(upper, low, high);
    }
    const __m512i bgLow = _mm512_unpacklo_epi8(plane[0], plane[1]);
    const __m512i bgHigh = _mm512_unpackhi_epi8(plane[0], plane[1]);
    const __m512i raLow = _mm512_unpacklo_epi8(plane[2], plane[3]);
    const __m512i raHigh = _mm512_unpackhi_epi8(plane[2], plane[3]);
    uint8_t* out = pixels + static_cast<size_t>(i) * 4;
    _mm512_storeu_si512(out, _mm512_unpacklo_epi16(bgLow, raLow));
    _mm512_storeu_si512(out + 64, _mm512_unpackhi_epi16(bgLow, raLow));
    _mm512_storeu_si512(out + 128, _mm512_unpacklo_epi16(bgHigh, raHigh));
    _mm512_storeu_si512(out + 192, _mm512_unpackhi_epi16(bgHigh, raHigh));
  }
  lookUpColourSumsPortable(table, first + i, second + i, lift, pixels + static_cast<size_t>(i) * 4, count - i);
}
#endif

ColourLookup fastestColourLookup() { return colourLookups().back(); }

}  // namespace

void prepareColourTable(ColourTable& table, const uint32_t* colours) {
  for (size_t e = 0; e < 256; ++e) {
    table.colours[e] = colours[e];
    for (size_t c = 0; c < 4; ++c) table.planes[c][e] = static_cast<uint8_t>(colours[e] >> (8 * c));
  }
}

std::vector<ColourLookup> colourLookups() {
  std::vector<ColourLookup> ways{{"portable", lookUpColourSumsPortable}};
#ifdef QUORREL_LOOKUP_AVX512
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")) {
    ways.push_back({"avx512vbmi", lookUpColourSumsAvx512});
  }
#endif
  return ways;
}

void lookUpColourSums(const ColourTable& table, const uint8_t* first, const uint8_t* second, uint8_t lift,
                      uint8_t* pixels, int32_t count) {
  static const ColourLookup way = fastestColourLookup();
  way.lookUpSums(table, first, second, lift, pixels, count);
}

int32_t phaseStepOf(float speed) {
  // A float times 256 is exact, and rounding it is the same on every machine.
  return static_cast<int32_t>(std::lround(speed * static_cast<float>(kPhaseOne)));
}

ColourRamp makeColourRamp(std::span<const uint32_t> stops, bool cyclic) {
  ColourRamp ramp{};
  if (stops.empty()) return ramp;
  const int32_t n = static_cast<int32_t>(stops.size());
  const int32_t segments = cyclic ? n : n - 1;
  if (segments == 0) {
    ramp.fill(stops[0] & 0xffffffu);
    return ramp;
  }
  // An open ramp reaches its last stop on entry 255; a cyclic one comes back to the first
  // on the entry after it.
  const int32_t span = cyclic ? 256 : 255;
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t position = i * segments * 256 / span;  // 1/256 of a segment
    int32_t segment = position / 256;
    int32_t t = position % 256;
    if (segment >= segments) {
      segment = segments - 1;
      t = 256;
    }
    const uint32_t from = stops[static_cast<size_t>(segment)];
    const uint32_t to = stops[static_cast<size_t>((segment + 1) % n)];
    uint32_t pixel = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int32_t a = static_cast<int32_t>((from >> shift) & 0xff);
      const int32_t b = static_cast<int32_t>((to >> shift) & 0xff);
      pixel |= static_cast<uint32_t>((a * (256 - t) + b * t) / 256) << shift;
    }
    ramp[static_cast<size_t>(i)] = pixel;
  }
  return ramp;
}

uint32_t integerSquareRoot(uint32_t n) {
  uint32_t root = 0;
  uint32_t bit = 1u << 30;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

uint64_t tableHash(const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < bytes; ++i) {
    hash ^= p[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace gfx
