// Inflating a zlib stream: deflate's stored, fixed-code and dynamic-code blocks inside the
// two-byte zlib header and the Adler-32 trailer. Written for the PNG decoder, which knows
// from the picture's header exactly how many bytes the stream must give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class InflateResult {
  kOk,           // exactly the expected bytes, and the checksum agrees
  kCutOff,       // the input ends before the stream does
  kCorrupt,      // a bad header, block type, code table, code or distance
  kBadChecksum,  // the bytes came out, but the Adler-32 trailer disagrees
  kTooLong,      // the stream holds more than the expected bytes
  kTooShort,     // the stream ends before giving the expected bytes
};

// Inflates input into out, which is resized to expectedSize first and never grows: the
// stream may give exactly that many bytes. Bytes after the trailer are ignored.
InflateResult inflateZlib(std::span<const uint8_t> input, size_t expectedSize,
                          std::vector<uint8_t>& out);

// The Adler-32 of bytes, as zlib's trailer holds it.
uint32_t adler32(std::span<const uint8_t> bytes);
