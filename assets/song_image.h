// The built-in song: a little-endian 32-bit byte count followed by that many
// bytes of an XM module. Generated at build time from assets/song.xm; the
// count is 0 while that file does not exist.
#pragma once

#include <cstdint>

namespace assets {

extern const uint8_t songImage[];

}  // namespace assets
