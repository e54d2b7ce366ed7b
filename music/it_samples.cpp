#include "music/it_samples.h"

namespace music {

namespace {

// Reads the bit stream from the lowest bit of each byte up; past the end it gives nothing.
class BitReader {
 public:
  explicit BitReader(base::ByteReader bytes) : bytes_(bytes) {}

  // The next `count` bits (1..17), or false when the block holds fewer.
  bool read(int32_t count, uint32_t* value) {
    while (held_ < count) {
      if (bytes_.atEnd()) return false;
      bits_ |= static_cast<uint64_t>(bytes_.u8()) << held_;
      held_ += 8;
    }
    *value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << count) - 1));
    bits_ >>= count;
    held_ -= count;
    return true;
  }

 private:
  base::ByteReader bytes_;
  uint64_t bits_ = 0;
  int32_t held_ = 0;
};

// One block's values; false when it ended before `frames` of them.
bool unpackBlock(BitReader& bits, int16_t* out, size_t frames, ItPacking packing) {
  // The widest code (9 or 17 bits) holds a whole value plus the flag of a width change.
  const int32_t valueBits = packing.sixteenBit ? 16 : 8;
  const int32_t widest = valueBits + 1;
  const int32_t widthFieldBits = packing.sixteenBit ? 4 : 3;
  const int32_t changeRange = packing.sixteenBit ? 16 : 8;
  int32_t width = widest;
  int32_t sum = 0;
  int32_t sumOfSums = 0;
  size_t k = 0;
  while (k < frames) {
    uint32_t value = 0;
    if (width < 1 || width > widest || !bits.read(width, &value)) return false;
    if (width < 7) {
      // Narrow codes: the lowest value (only the top bit set) announces the new width.
      if (value == uint32_t{1} << (width - 1)) {
        uint32_t field = 0;
        if (!bits.read(widthFieldBits, &field)) return false;
        const auto next = static_cast<int32_t>(field) + 1;
        width = next < width ? next : next + 1;
        continue;
      }
    } else if (width < widest) {
      // Middle codes: a run of values around the middle of the range names the new width.
      const uint32_t border = ((packing.sixteenBit ? 0xFFFFu : 0xFFu) >> (widest - width)) -
                              static_cast<uint32_t>(changeRange / 2);
      if (value > border && value <= border + static_cast<uint32_t>(changeRange)) {
        const auto next = static_cast<int32_t>(value - border);
        width = next < width ? next : next + 1;
        continue;
      }
    } else if (value & (uint32_t{1} << valueBits)) {
      // The widest code: its top bit says the low byte plus 1 is the new width.
      width = static_cast<int32_t>((value + 1) & 0xFF);
      continue;
    }
    // A value narrower than the samples is signed: its top bit spreads up.
    int32_t delta = static_cast<int32_t>(value);
    if (width < valueBits) {
      const uint32_t sign = uint32_t{1} << (width - 1);
      delta = static_cast<int32_t>((value ^ sign)) - static_cast<int32_t>(sign);
    }
    // The sums wrap at the sample's width, as the tracker's registers do.
    const int32_t mask = packing.sixteenBit ? 0xFFFF : 0xFF;
    sum = (sum + delta) & mask;
    sumOfSums = (sumOfSums + sum) & mask;
    const int32_t stored = packing.deltaOfDelta ? sumOfSums : sum;
    out[k++] = packing.sixteenBit ? static_cast<int16_t>(static_cast<uint16_t>(stored))
                                  : static_cast<int16_t>(static_cast<uint16_t>(stored << 8));
  }
  return true;
}

}  // namespace

bool unpackItSample(base::ByteReader& in, int16_t* out, size_t frames, ItPacking packing) {
  const size_t blockFrames = static_cast<size_t>(packing.sixteenBit ? kItBlockFrames16 : kItBlockFrames8);
  bool whole = true;
  size_t done = 0;
  while (done < frames) {
    if (in.left() < 2) return false;
    const uint16_t packedBytes = in.u16le();
    BitReader bits(in.part(in.position(), packedBytes));
    if (in.left() < packedBytes) whole = false;
    in.skip(packedBytes);
    const size_t count = frames - done < blockFrames ? frames - done : blockFrames;
    if (!unpackBlock(bits, out + done, count, packing)) whole = false;
    done += count;
  }
  return whole;
}

}  // namespace music
