#include "tools/import/inflate.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kMaxCodeBits = 15;  // deflate's longest Huffman code
constexpr int kLengthSymbols = 288;
constexpr int kDistanceSymbols = 32;

// Bits of the input, least significant first, as deflate packs them. Reading past the end
// sets cutOff and gives zero bits, so a caller checks once per block or symbol.
struct BitReader {
  std::span<const uint8_t> input;
  size_t at = 0;       // next byte to load
  uint32_t bits = 0;   // loaded bits not yet used, lowest first
  int count = 0;       // how many of bits are loaded, 0..32
  bool cutOff = false;

  uint32_t take(int n) {  // n in 0..16
    while (count < n) {
      if (at >= input.size()) {
        cutOff = true;
        return 0;
      }
      bits |= static_cast<uint32_t>(input[at++]) << count;
      count += 8;
    }
    const uint32_t value = bits & ((1u << n) - 1);
    bits >>= n;
    count -= n;
    return value;
  }
  void alignToByte() {
    bits >>= count % 8;
    count -= count % 8;
  }
};

// A canonical Huffman code as deflate builds it from code lengths: how many codes of each
// length, and the symbols ordered by code.
struct Huffman {
  std::array<uint16_t, kMaxCodeBits + 1> counts{};
  std::array<uint16_t, kLengthSymbols> symbols{};
};

// Builds the code for lengths; false for an over-full code, or an incomplete one that
// could be asked for a code it lacks (deflate allows incomplete codes of one symbol only).
bool buildHuffman(Huffman& code, const uint8_t* lengths, int symbolCount) {
  code.counts.fill(0);
  for (int s = 0; s < symbolCount; ++s) ++code.counts[lengths[s]];
  if (code.counts[0] == symbolCount) return true;  // no codes: only an error if one is read
  int left = 1;  // codes of the current length still unassigned
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    left = left * 2 - code.counts[len];
    if (left < 0) return false;
  }
  std::array<uint16_t, kMaxCodeBits + 2> offsets{};
  for (int len = 1; len <= kMaxCodeBits; ++len) offsets[len + 1] = offsets[len] + code.counts[len];
  for (int s = 0; s < symbolCount; ++s) {
    if (lengths[s] != 0) code.symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
  }
  const int used = symbolCount - code.counts[0];
  return left == 0 || used == 1;
}

// Reads one symbol bit by bit: codes of each length are consecutive numbers starting where
// the shorter ones end. -1 for a code the table does not hold (or input cut off).
int decodeSymbol(BitReader& in, const Huffman& code) {
  int value = 0;  // the code's bits so far, first bit highest
  int first = 0;  // the first code of the current length
  int index = 0;  // symbols of the shorter lengths
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    value |= static_cast<int>(in.take(1));
    if (in.cutOff) return -1;
    const int count = code.counts[len];
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                  15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Where the output stands: it never grows past its expected size.
struct Output {
  std::vector<uint8_t>& bytes;
  size_t at = 0;
};

InflateResult storedBlock(BitReader& in, Output& out) {
  in.alignToByte();
  const uint32_t length = in.take(16);
  const uint32_t complement = in.take(16);
  if (in.cutOff) return InflateResult::kCutOff;
  if ((length ^ 0xffffu) != complement) return InflateResult::kCorrupt;
  // Aligned, the bit buffer is empty (a read never leaves a whole byte in it), so the
  // stored bytes start at in.at.
  if (in.input.size() - in.at < length) return InflateResult::kCutOff;
  if (out.bytes.size() - out.at < length) return InflateResult::kTooLong;
  for (uint32_t k = 0; k < length; ++k) out.bytes[out.at++] = in.input[in.at++];
  return InflateResult::kOk;
}

// The literals, lengths and distances of one Huffman-coded block.
InflateResult codedBlock(BitReader& in, Output& out, const Huffman& lengths, const Huffman& distances) {
  for (;;) {
    const int symbol = decodeSymbol(in, lengths);
    if (symbol < 0) return in.cutOff ? InflateResult::kCutOff : InflateResult::kCorrupt;
    if (symbol < 256) {
      if (out.at == out.bytes.size()) return InflateResult::kTooLong;
      out.bytes[out.at++] = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol == 256) return InflateResult::kOk;
    const int lengthCode = symbol - 257;
    if (lengthCode >= 29) return InflateResult::kCorrupt;
    const size_t length = kLengthBase[lengthCode] + in.take(kLengthExtra[lengthCode]);
    const int distanceCode = decodeSymbol(in, distances);
    if (distanceCode < 0) return in.cutOff ? InflateResult::kCutOff : InflateResult::kCorrupt;
    if (distanceCode >= 30) return InflateResult::kCorrupt;
    const size_t distance = kDistanceBase[distanceCode] + in.take(kDistanceExtra[distanceCode]);
    if (in.cutOff) return InflateResult::kCutOff;
    if (distance > out.at) return InflateResult::kCorrupt;
    if (out.bytes.size() - out.at < length) return InflateResult::kTooLong;
    // Byte by byte: a copy may overlap the bytes it makes (distance < length).
    for (size_t k = 0; k < length; ++k, ++out.at) out.bytes[out.at] = out.bytes[out.at - distance];
  }
}

void fixedCodes(Huffman& lengths, Huffman& distances) {
  std::array<uint8_t, kLengthSymbols> bits{};
  for (int s = 0; s < kLengthSymbols; ++s) bits[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  buildHuffman(lengths, bits.data(), kLengthSymbols);
  bits.fill(5);
  buildHuffman(distances, bits.data(), kDistanceSymbols);
}

// A dynamic block's header: the code-length code, then the two codes' lengths through it.
InflateResult dynamicCodes(BitReader& in, Huffman& lengths, Huffman& distances) {
  const int lengthCount = static_cast<int>(in.take(5)) + 257;
  const int distanceCount = static_cast<int>(in.take(5)) + 1;
  const int codeLengthCount = static_cast<int>(in.take(4)) + 4;
  if (in.cutOff) return InflateResult::kCutOff;
  if (lengthCount > 286 || distanceCount > 30) return InflateResult::kCorrupt;

  static constexpr std::array<uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                     11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<uint8_t, 19> codeLengthBits{};
  for (int k = 0; k < codeLengthCount; ++k) codeLengthBits[kOrder[k]] = static_cast<uint8_t>(in.take(3));
  if (in.cutOff) return InflateResult::kCutOff;
  Huffman codeLengths;
  if (!buildHuffman(codeLengths, codeLengthBits.data(), 19)) return InflateResult::kCorrupt;

  std::array<uint8_t, 286 + 30> bits{};
  int k = 0;
  while (k < lengthCount + distanceCount) {
    const int symbol = decodeSymbol(in, codeLengths);
    if (symbol < 0) return in.cutOff ? InflateResult::kCutOff : InflateResult::kCorrupt;
    if (symbol < 16) {
      bits[k++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      if (k == 0) return InflateResult::kCorrupt;  // nothing to repeat
      repeated = bits[k - 1];
      times = 3 + static_cast<int>(in.take(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(in.take(3));
    } else {
      times = 11 + static_cast<int>(in.take(7));
    }
    if (in.cutOff) return InflateResult::kCutOff;
    if (k + times > lengthCount + distanceCount) return InflateResult::kCorrupt;
    while (times-- > 0) bits[k++] = repeated;
  }
  if (bits[256] == 0) return InflateResult::kCorrupt;  // no end-of-block code
  if (!buildHuffman(lengths, bits.data(), lengthCount)) return InflateResult::kCorrupt;
  if (!buildHuffman(distances, bits.data() + lengthCount, distanceCount)) return InflateResult::kCorrupt;
  return InflateResult::kOk;
}

}  // namespace

uint32_t adler32(std::span<const uint8_t> bytes) {
  constexpr uint32_t kModulus = 65521;
  constexpr size_t kRun = 5552;  // the longest run whose sums cannot overflow 32 bits
  uint32_t a = 1;
  uint32_t b = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = std::min(bytes.size(), at + kRun);
    for (; at < end; ++at) {
      a += bytes[at];
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return b << 16 | a;
}

InflateResult inflateZlib(std::span<const uint8_t> input, size_t expectedSize,
                          std::vector<uint8_t>& out) {
  out.assign(expectedSize, 0);
  // 1. The zlib header: deflate with a window of at most 32 KiB, no preset dictionary.
  if (input.size() < 2) return InflateResult::kCutOff;
  const uint32_t cmf = input[0];
  const uint32_t flg = input[1];
  if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (cmf << 8 | flg) % 31 != 0 || (flg & 0x20) != 0) {
    return InflateResult::kCorrupt;
  }
  // 2. The blocks, up to the one marked last.
  BitReader in{input.subspan(2)};
  Output output{out};
  Huffman lengths;
  Huffman distances;
  bool last = false;
  while (!last) {
    last = in.take(1) != 0;
    const uint32_t type = in.take(2);
    if (in.cutOff) return InflateResult::kCutOff;
    InflateResult result = InflateResult::kCorrupt;
    if (type == 0) {
      result = storedBlock(in, output);
    } else if (type == 1) {
      fixedCodes(lengths, distances);
      result = codedBlock(in, output, lengths, distances);
    } else if (type == 2) {
      result = dynamicCodes(in, lengths, distances);
      if (result == InflateResult::kOk) result = codedBlock(in, output, lengths, distances);
    }
    if (result != InflateResult::kOk) return result;
  }
  if (output.at != expectedSize) return InflateResult::kTooShort;
  // 3. The Adler-32 of the output, big-endian, on the next byte boundary.
  in.alignToByte();
  uint32_t stored = 0;
  for (int k = 0; k < 4; ++k) stored = stored << 8 | in.take(8);
  if (in.cutOff) return InflateResult::kCutOff;
  return stored == adler32(out) ? InflateResult::kOk : InflateResult::kBadChecksum;
}
