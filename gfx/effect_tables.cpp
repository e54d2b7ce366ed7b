#include "gfx/effect_tables.h"

#include <cmath>

namespace gfx {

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
