// The PNG decoder: chunks (each CRC checked), the header, palette and transparency, the
// zlib stream of the IDAT chunks, then per pass of the interlace the rows' filters undone
// and the samples turned into 8-bit RGBA.
#include <array>
#include <cstring>
#include <string>

#include "tools/import/content_import.h"
#include "tools/import/inflate.h"

namespace {

bool refuse(std::string& reason, std::string why) {
  reason = std::move(why);
  return false;
}

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7fffffffu;  // the format's own bound

constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

uint32_t crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xffffffffu;
  for (uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

uint32_t u32be(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// What the chunks before the pixels say.
struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t depth = 0;         // bits per sample: 1, 2, 4, 8 or 16
  uint8_t colourType = 0;    // ColourType
  bool interlaced = false;   // Adam7
  int channels = 0;          // samples per pixel, 1..4
  std::vector<uint8_t> palette;      // R, G, B per entry, 0..256 entries
  std::vector<uint8_t> paletteAlpha; // tRNS alpha per palette entry; missing entries are 255
  bool hasKey = false;               // tRNS for grey or RGB: one sample value is transparent
  std::array<uint16_t, 3> key{};     // that value, at the image's own depth (grey in key[0])
};

bool readHeader(std::span<const uint8_t> data, PngHeader& header, std::string& reason) {
  if (data.size() != 13) return refuse(reason, "PNG data is corrupt (bad header)");
  header.width = u32be(&data[0]);
  header.height = u32be(&data[4]);
  header.depth = data[8];
  header.colourType = data[9];
  const uint8_t depth = header.depth;
  bool depthFits = false;
  switch (header.colourType) {
    case kGrey:
      header.channels = 1;
      depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case kPalette:
      header.channels = 1;
      depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case kRgb:
    case kGreyAlpha:
    case kRgba:
      header.channels = header.colourType == kRgb ? 3 : header.colourType == kGreyAlpha ? 2 : 4;
      depthFits = depth == 8 || depth == 16;
      break;
    default:
      break;
  }
  if (!depthFits) return refuse(reason, "PNG data is corrupt (bad colour type or bit depth)");
  if (header.width == 0 || header.height == 0 || header.width > kMaxChunkLength ||
      header.height > kMaxChunkLength) {
    return refuse(reason, "PNG data is corrupt (bad image size)");
  }
  if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
    return refuse(reason, "PNG uses a compression, filter or interlace method this reader does not know");
  }
  header.interlaced = data[12] == 1;
  return true;
}

bool readTransparency(std::span<const uint8_t> data, PngHeader& header, std::string& reason) {
  switch (header.colourType) {
    case kPalette:
      if (header.palette.empty() || data.size() > header.palette.size() / 3) {
        return refuse(reason, "PNG data is corrupt (bad tRNS chunk)");
      }
      header.paletteAlpha.assign(data.begin(), data.end());
      return true;
    case kGrey:
    case kRgb: {
      const size_t samples = header.colourType == kGrey ? 1 : 3;
      if (data.size() != samples * 2) return refuse(reason, "PNG data is corrupt (bad tRNS chunk)");
      for (size_t k = 0; k < samples; ++k) header.key[k] = static_cast<uint16_t>(data[2 * k] << 8 | data[2 * k + 1]);
      header.hasKey = true;
      return true;
    }
    default:
      return refuse(reason, "PNG data is corrupt (tRNS chunk on an image with alpha)");
  }
}

// One interlace pass: the pixels at (x0 + k * dx, y0 + r * dy). A plain image is one pass.
struct Pass {
  uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
constexpr Pass kWholeImage = {0, 0, 1, 1};

uint32_t passColumns(const Pass& p, uint32_t width) { return width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0; }
uint32_t passRows(const Pass& p, uint32_t height) { return height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0; }

uint64_t rowBytes(const PngHeader& h, uint32_t columns) {
  return (uint64_t{columns} * h.channels * h.depth + 7) / 8;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place; previous is the pass's row above (zeros for its first).
bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t length, size_t stride) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = stride; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
      return true;
    case 2:
      for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + previous[i]);
      return true;
    case 3:
      for (size_t i = 0; i < length; ++i) {
        const int left = i >= stride ? row[i - stride] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + previous[i]) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < length; ++i) {
        const int left = i >= stride ? row[i - stride] : 0;
        const int upLeft = i >= stride ? previous[i - stride] : 0;
        row[i] = static_cast<uint8_t>(row[i] + paeth(left, previous[i], upLeft));
      }
      return true;
    default:
      return false;
  }
}

// Sample k of an unfiltered row, at the image's depth.
uint16_t sampleAt(const uint8_t* row, size_t k, uint8_t depth) {
  if (depth == 16) return static_cast<uint16_t>(row[2 * k] << 8 | row[2 * k + 1]);
  if (depth == 8) return row[k];
  const size_t bit = k * depth;
  const int shift = 8 - depth - static_cast<int>(bit % 8);  // the first sample is highest
  return static_cast<uint16_t>((row[bit / 8] >> shift) & ((1u << depth) - 1));
}

// A sample scaled to 8 bits: 16-bit keeps its high byte, low depths stretch to 0..255.
uint8_t toByte(uint16_t sample, uint8_t depth) {
  if (depth == 16) return static_cast<uint8_t>(sample >> 8);
  return static_cast<uint8_t>(sample * 255u / ((1u << depth) - 1));
}

// Writes one unfiltered row's pixels into the image where the pass puts them.
bool storeRow(const PngHeader& h, const uint8_t* row, const Pass& p, uint32_t y, uint32_t columns,
              RgbaImage& image, std::string& reason) {
  for (uint32_t c = 0; c < columns; ++c) {
    uint8_t* out = &image.rgba[(size_t{y} * h.width + p.x0 + size_t{c} * p.dx) * 4];
    const size_t first = size_t{c} * h.channels;
    std::array<uint16_t, 4> s{};
    for (int k = 0; k < h.channels; ++k) s[k] = sampleAt(row, first + k, h.depth);
    switch (h.colourType) {
      case kGrey:
        out[0] = out[1] = out[2] = toByte(s[0], h.depth);
        out[3] = h.hasKey && s[0] == h.key[0] ? 0 : 255;
        break;
      case kRgb:
        for (int k = 0; k < 3; ++k) out[k] = toByte(s[k], h.depth);
        out[3] = h.hasKey && s[0] == h.key[0] && s[1] == h.key[1] && s[2] == h.key[2] ? 0 : 255;
        break;
      case kPalette:
        if (size_t{s[0]} * 3 >= h.palette.size()) {
          return refuse(reason, "PNG data is corrupt (a pixel's colour is outside the palette)");
        }
        std::memcpy(out, &h.palette[size_t{s[0]} * 3], 3);
        out[3] = s[0] < h.paletteAlpha.size() ? h.paletteAlpha[s[0]] : 255;
        break;
      case kGreyAlpha:
        out[0] = out[1] = out[2] = toByte(s[0], h.depth);
        out[3] = toByte(s[1], h.depth);
        break;
      default:
        for (int k = 0; k < 4; ++k) out[k] = toByte(s[k], h.depth);
        break;
    }
  }
  return true;
}

// Undoes the filters of every pass and stores the pixels; raw is exactly as long as the
// passes need (the inflate saw to that).
bool unpackPixels(const PngHeader& h, std::vector<uint8_t>& raw, RgbaImage& image, std::string& reason) {
  const size_t stride = std::max<size_t>(1, size_t(h.channels) * h.depth / 8);  // bytes per pixel
  std::vector<uint8_t> zeros(rowBytes(h, h.width), 0);
  size_t at = 0;
  const std::span<const Pass> passes = h.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWholeImage, 1);
  for (const Pass& p : passes) {
    const uint32_t columns = passColumns(p, h.width);
    const uint32_t rows = passRows(p, h.height);
    if (columns == 0 || rows == 0) continue;  // an empty pass has no rows, not even filter bytes
    const size_t length = rowBytes(h, columns);
    const uint8_t* previous = zeros.data();
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t filter = raw[at];
      uint8_t* row = &raw[at + 1];
      if (!unfilterRow(filter, row, previous, length, stride)) {
        return refuse(reason, "PNG data is corrupt (bad row filter)");
      }
      if (!storeRow(h, row, p, p.y0 + r * p.dy, columns, image, reason)) return false;
      previous = row;
      at += 1 + length;
    }
  }
  return true;
}

std::string inflateReason(InflateResult result) {
  switch (result) {
    case InflateResult::kCutOff:
      return "PNG is cut off";
    case InflateResult::kBadChecksum:
      return "PNG data is corrupt (bad checksum)";
    case InflateResult::kTooLong:
      return "PNG data is corrupt (more pixel data than the image holds)";
    case InflateResult::kTooShort:
      return "PNG data is corrupt (less pixel data than the image holds)";
    default:
      return "PNG data is corrupt (bad compressed data)";
  }
}

}  // namespace

bool decodePng(std::span<const uint8_t> bytes, RgbaImage& image, std::string& reason,
               const PngLimit& limit) {
  // 1. The signature.
  if (bytes.size() < kSignature.size() || std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0) {
    return refuse(reason, "not a PNG file");
  }
  // 2. The chunks up to IEND, each checked against its CRC; the IDAT data gathered.
  PngHeader header;
  std::vector<uint8_t> compressed;
  size_t at = kSignature.size();
  bool seenHeader = false;
  bool seenData = false;
  bool dataEnded = false;  // an IDAT run ended: another would be out of order
  for (;;) {
    if (bytes.size() - at < 12) return refuse(reason, "PNG is cut off");
    const uint32_t length = u32be(&bytes[at]);
    if (length > kMaxChunkLength) return refuse(reason, "PNG data is corrupt (bad chunk length)");
    if (bytes.size() - at - 12 < length) return refuse(reason, "PNG is cut off");
    const std::span<const uint8_t> typed = bytes.subspan(at + 4, size_t{length} + 4);
    const std::span<const uint8_t> data = typed.subspan(4);
    if (crc32(typed) != u32be(&bytes[at + 8 + length])) return refuse(reason, "PNG data is corrupt (bad checksum)");
    const std::string type(reinterpret_cast<const char*>(typed.data()), 4);
    at += 12 + size_t{length};

    if (!seenHeader && type != "IHDR") return refuse(reason, "PNG data is corrupt (no header chunk first)");
    if (seenData && type != "IDAT") dataEnded = true;
    if (type == "IHDR") {
      if (seenHeader) return refuse(reason, "PNG data is corrupt (two header chunks)");
      seenHeader = true;
      if (!readHeader(data, header, reason)) return false;
      // The caller's limit, before anything is allocated for the pixels.
      if (header.width > uint32_t(limit.maxWidth) || header.height > uint32_t(limit.maxHeight)) {
        return refuse(reason, std::string(limit.what) + " is " + std::to_string(header.width) + "x" +
                                  std::to_string(header.height) + ", larger than " + std::to_string(limit.maxWidth) +
                                  "x" + std::to_string(limit.maxHeight));
      }
    } else if (type == "PLTE") {
      if (data.empty() || data.size() % 3 != 0 || data.size() / 3 > 256 || !header.palette.empty() || seenData) {
        return refuse(reason, "PNG data is corrupt (bad palette)");
      }
      header.palette.assign(data.begin(), data.end());
    } else if (type == "tRNS") {
      if (seenData || !readTransparency(data, header, reason)) {
        if (seenData) reason = "PNG data is corrupt (bad tRNS chunk)";
        return false;
      }
    } else if (type == "IDAT") {
      if (dataEnded) return refuse(reason, "PNG data is corrupt (image data split by other chunks)");
      seenData = true;
      compressed.insert(compressed.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      break;
    } else if ((type[0] & 0x20) == 0) {  // an upper-case first letter: needed to show the image
      return refuse(reason, "PNG uses a chunk this reader does not know (" + type + ")");
    }
  }
  if (!seenData) return refuse(reason, "PNG has no image data");
  if (header.colourType == kPalette && header.palette.empty()) return refuse(reason, "PNG data is corrupt (no palette)");

  // 3. Inflate exactly the bytes the passes' rows take, with one filter byte per row.
  uint64_t rawSize = 0;
  const std::span<const Pass> passes = header.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWholeImage, 1);
  for (const Pass& p : passes) {
    const uint32_t columns = passColumns(p, header.width);
    const uint32_t rows = passRows(p, header.height);
    if (columns != 0 && rows != 0) rawSize += uint64_t{rows} * (1 + rowBytes(header, columns));
  }
  std::vector<uint8_t> raw;
  const InflateResult inflated = inflateZlib(compressed, static_cast<size_t>(rawSize), raw);
  if (inflated != InflateResult::kOk) return refuse(reason, inflateReason(inflated));

  // 4. The pixels.
  RgbaImage decoded;
  decoded.width = static_cast<int32_t>(header.width);
  decoded.height = static_cast<int32_t>(header.height);
  decoded.rgba.assign(size_t{header.width} * header.height * 4, 0);
  if (!unpackPixels(header, raw, decoded, reason)) return false;
  image = std::move(decoded);
  reason.clear();
  return true;
}
