// CRC-32 as zip, PNG and zlib compute it: the polynomial 0x04C11DB7 used bit-reflected
// (0xEDB88320), the register starting at all ones and inverted at the end. The bytes
// "123456789" give 0xCBF43926.
#pragma once

#include <cstdint>
#include <span>

namespace base {

// The checksum of bytes.
uint32_t crc32(std::span<const uint8_t> bytes);
// The checksum of what `previous` covered followed by bytes: crc32Continue(crc32(a), b) is the
// checksum of a then b, and crc32Continue(0, b) is crc32(b).
uint32_t crc32Continue(uint32_t previous, std::span<const uint8_t> bytes);

}  // namespace base
