// Impulse Tracker's packed sample data: blocks of a variable-width bit stream of differences,
// the way IT 2.14 saves a sample it compresses, and IT 2.15's variant, whose stream holds the
// differences of those differences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_reader.h"

namespace music {

// Frames one packed block holds at most: its unpacked data is 32 KiB.
constexpr int32_t kItBlockFrames8 = 0x8000;
constexpr int32_t kItBlockFrames16 = 0x4000;

// How the values of a packed sample are stored.
struct ItPacking {
  bool sixteenBit;    // 16-bit values; false: 8-bit
  bool deltaOfDelta;  // IT 2.15: the stream's values are summed twice
};

// Unpacks `frames` values from the blocks `in` holds, from its position on, into `out`
// (8-bit values as the high byte of each), and leaves `in` after the last block read. A
// block cut short or a width the format has no room for ends that block: the frames it
// leaves are 0. Returns whether every block was whole.
bool unpackItSample(base::ByteReader& in, int16_t* out, size_t frames, ItPacking packing);

}  // namespace music
