// Makes a pack's length field and checksum match its bytes, written apart from the program's
// own: how the tests build packs by hand and how the fuzzer reaches
// the chunk reader past the checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pack_seal {

// CRC-32 over the first count bytes: reflected polynomial 0xEDB88320, register starting at
// all ones, result inverted. The table is built here, apart from the program's.
inline uint32_t crc32(const uint8_t* bytes, size_t count) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < count; ++i) c = table[(c ^ bytes[i]) & 0xffu] ^ (c >> 8);
  return ~c;
}

// Appends a checksum to body (a header and chunks), after setting the header's length
// field to the length with it. body must hold at least the 16-byte header.
inline std::vector<uint8_t> seal(std::vector<uint8_t> body) {
  const size_t length = body.size() + 4;
  for (int k = 0; k < 4; ++k) body[12 + k] = static_cast<uint8_t>(length >> (8 * k));
  const uint32_t crc = crc32(body.data(), body.size());
  for (int k = 0; k < 4; ++k) body.push_back(static_cast<uint8_t>(crc >> (8 * k)));
  return body;
}

}  // namespace pack_seal
