// The PNG decoder: chunks (each CRC checked), the header, palette and transparency, the
// zlib stream of the IDAT chunks, then per pass of the interlace the rows' filters undone
// and the samples turned into 8-bit RGBA.
#include <array>
#include <cstring>
#include <string>

#include "base/byte_reader.h"
#include "base/crc32.h"
#include "tools/import/content_import.h"
#include "tools/import/inflate.h"

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7fffffffu;  // the format's own bound

enum class ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// What the chunks before the pixels say.
struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t depth = 0;         // bits per sample: 1, 2, 4, 8 or 16
  ColourType colourType = ColourType::kGrey;
  bool interlaced = false;   // Adam7
  int channels = 0;          // samples per pixel, 1..4
  std::vector<uint8_t> palette;      // R, G, B per entry, 0..256 entries
  std::vector<uint8_t> paletteAlpha; // tRNS alpha per palette entry; missing entries are 255
  bool hasKey = false;               // tRNS for grey or RGB: one sample value is transparent
  std::array<uint16_t, 3> key{};     // that value, at the image's own depth (grey in key[0])
};

base::Status readHeader(std::span<const uint8_t> data, PngHeader& header) {
  if (data.size() != 13) return base::refuse("PNG data is corrupt (bad header)");
  base::ByteReader fields(data);
  header.width = fields.u32be();
  header.height = fields.u32be();
  header.depth = fields.u8();
  header.colourType = static_cast<ColourType>(fields.u8());
  const uint8_t compression = fields.u8();
  const uint8_t filter = fields.u8();
  const uint8_t interlace = fields.u8();
  const uint8_t depth = header.depth;
  bool depthFits = false;
  switch (header.colourType) {
    case ColourType::kGrey:
      header.channels = 1;
      depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case ColourType::kPalette:
      header.channels = 1;
      depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case ColourType::kRgb:
    case ColourType::kGreyAlpha:
    case ColourType::kRgba:
      header.channels = header.colourType == ColourType::kRgb ? 3 : header.colourType == ColourType::kGreyAlpha ? 2 : 4;
      depthFits = depth == 8 || depth == 16;
      break;
    default:
      break;
  }
  if (!depthFits) return base::refuse("PNG data is corrupt (bad colour type or bit depth)");
  if (header.width == 0 || header.height == 0 || header.width > kMaxChunkLength ||
      header.height > kMaxChunkLength) {
    return base::refuse("PNG data is corrupt (bad image size)");
  }
  if (compression != 0 || filter != 0 || interlace > 1) {
    return base::refuse("PNG uses a compression, filter or interlace method this reader does not know");
  }
  header.interlaced = interlace == 1;
  return {};
}

base::Status readTransparency(std::span<const uint8_t> data, PngHeader& header) {
  switch (header.colourType) {
    case ColourType::kPalette:
      if (header.palette.empty() || data.size() > header.palette.size() / 3) {
        return base::refuse("PNG data is corrupt (bad tRNS chunk)");
      }
      header.paletteAlpha.assign(data.begin(), data.end());
      return {};
    case ColourType::kGrey:
    case ColourType::kRgb: {
      const size_t samples = header.colourType == ColourType::kGrey ? 1 : 3;
      if (data.size() != samples * 2) return base::refuse("PNG data is corrupt (bad tRNS chunk)");
      base::ByteReader keys(data);
      for (size_t k = 0; k < samples; ++k) header.key[k] = keys.u16be();
      header.hasKey = true;
      return {};
    }
    default:
      return base::refuse("PNG data is corrupt (tRNS chunk on an image with alpha)");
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
base::Status storeRow(const PngHeader& h, const uint8_t* row, const Pass& p, uint32_t y, uint32_t columns,
                      RgbaImage& image) {
  for (uint32_t c = 0; c < columns; ++c) {
    uint8_t* out = &image.rgba[(size_t{y} * h.width + p.x0 + size_t{c} * p.dx) * 4];
    const size_t first = size_t{c} * h.channels;
    std::array<uint16_t, 4> s{};
    for (int k = 0; k < h.channels; ++k) s[k] = sampleAt(row, first + k, h.depth);
    switch (h.colourType) {
      case ColourType::kGrey:
        out[0] = out[1] = out[2] = toByte(s[0], h.depth);
        out[3] = h.hasKey && s[0] == h.key[0] ? 0 : 255;
        break;
      case ColourType::kRgb:
        for (int k = 0; k < 3; ++k) out[k] = toByte(s[k], h.depth);
        out[3] = h.hasKey && s[0] == h.key[0] && s[1] == h.key[1] && s[2] == h.key[2] ? 0 : 255;
        break;
      case ColourType::kPalette:
        if (size_t{s[0]} * 3 >= h.palette.size()) {
          return base::refuse("PNG data is corrupt (a pixel's colour is outside the palette)");
        }
        std::memcpy(out, &h.palette[size_t{s[0]} * 3], 3);
        out[3] = s[0] < h.paletteAlpha.size() ? h.paletteAlpha[s[0]] : 255;
        break;
      case ColourType::kGreyAlpha:
        out[0] = out[1] = out[2] = toByte(s[0], h.depth);
        out[3] = toByte(s[1], h.depth);
        break;
      default:
        for (int k = 0; k < 4; ++k) out[k] = toByte(s[k], h.depth);
        break;
    }
  }
  return {};
}

// Undoes the filters of every pass and stores the pixels; raw is exactly as long as the
// passes need (the inflate saw to that).
base::Status unpackPixels(const PngHeader& h, std::vector<uint8_t>& raw, RgbaImage& image) {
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
        return base::refuse("PNG data is corrupt (bad row filter)");
      }
      if (base::Status stored = storeRow(h, row, p, p.y0 + r * p.dy, columns, image); !stored) return stored;
      previous = row;
      at += 1 + length;
    }
  }
  return {};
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

base::Result<RgbaImage> decodePng(std::span<const uint8_t> bytes, const PngLimit& limit) {
  // 1. The signature.
  if (bytes.size() < kSignature.size() || std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0) {
    return base::refuse("not a PNG file");
  }
  // 2. The chunks up to IEND, each checked against its CRC; the IDAT data gathered.
  PngHeader header;
  std::vector<uint8_t> compressed;
  base::ByteReader chunks(bytes);
  chunks.seek(kSignature.size());
  bool seenHeader = false;
  bool seenData = false;
  bool dataEnded = false;  // an IDAT run ended: another would be out of order
  for (;;) {
    // Length, type and CRC take 12 bytes around the data.
    if (chunks.left() < 12) return base::refuse("PNG is cut off");
    const uint32_t length = chunks.u32be();
    if (length > kMaxChunkLength) return base::refuse("PNG data is corrupt (bad chunk length)");
    std::span<const uint8_t> typed;  // the type and the data, which the CRC covers
    if (chunks.left() - 8 < length || !chunks.take(size_t{length} + 4, typed)) return base::refuse("PNG is cut off");
    const std::span<const uint8_t> data = typed.subspan(4);
    if (base::crc32(typed) != chunks.u32be()) return base::refuse("PNG data is corrupt (bad checksum)");
    const std::string type(reinterpret_cast<const char*>(typed.data()), 4);

    if (!seenHeader && type != "IHDR") return base::refuse("PNG data is corrupt (no header chunk first)");
    if (seenData && type != "IDAT") dataEnded = true;
    if (type == "IHDR") {
      if (seenHeader) return base::refuse("PNG data is corrupt (two header chunks)");
      seenHeader = true;
      if (base::Status read = readHeader(data, header); !read) return base::refuse(read.reason());
      // The caller's limit, before anything is allocated for the pixels.
      if (header.width > uint32_t(limit.maxWidth) || header.height > uint32_t(limit.maxHeight)) {
        return base::refuse(std::string(limit.what) + " is " + std::to_string(header.width) + "x" +
                            std::to_string(header.height) + ", larger than " + std::to_string(limit.maxWidth) + "x" +
                            std::to_string(limit.maxHeight));
      }
    } else if (type == "PLTE") {
      if (data.empty() || data.size() % 3 != 0 || data.size() / 3 > 256 || !header.palette.empty() || seenData) {
        return base::refuse("PNG data is corrupt (bad palette)");
      }
      header.palette.assign(data.begin(), data.end());
    } else if (type == "tRNS") {
      if (seenData) return base::refuse("PNG data is corrupt (bad tRNS chunk)");
      if (base::Status read = readTransparency(data, header); !read) return base::refuse(read.reason());
    } else if (type == "IDAT") {
      if (dataEnded) return base::refuse("PNG data is corrupt (image data split by other chunks)");
      seenData = true;
      compressed.insert(compressed.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      break;
    } else if ((type[0] & 0x20) == 0) {  // an upper-case first letter: needed to show the image
      return base::refuse("PNG uses a chunk this reader does not know (" + type + ")");
    }
  }
  if (!seenData) return base::refuse("PNG has no image data");
  if (header.colourType == ColourType::kPalette && header.palette.empty()) {
    return base::refuse("PNG data is corrupt (no palette)");
  }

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
  if (inflated != InflateResult::kOk) return base::refuse(inflateReason(inflated));

  // 4. The pixels.
  RgbaImage decoded;
  decoded.width = static_cast<int32_t>(header.width);
  decoded.height = static_cast<int32_t>(header.height);
  decoded.rgba.assign(size_t{header.width} * header.height * 4, 0);
  if (base::Status unpacked = unpackPixels(header, raw, decoded); !unpacked) return base::refuse(unpacked.reason());
  return decoded;
}
