// A tiny PNG writer for the import tests: 8-bit RGBA or palette pictures, stored deflate
// blocks, no filters unless asked. Enough to build pictures (and broken ones) in a test;
// the committed fixtures in png/ cover the compressed blocks and the other formats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "tools/import/content_import.h"
#include "tools/import/inflate.h"

namespace png_writer {

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, base::crc32(std::span<const uint8_t>(png).subspan(start)));
}

// A zlib stream of stored blocks holding raw.
inline std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  put32(z, adler32(raw));
  return z;
}

inline std::vector<uint8_t> header(uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType) {
  std::vector<uint8_t> d;
  put32(d, w);
  put32(d, h);
  d.insert(d.end(), {depth, colourType, 0, 0, 0});
  return d;
}

// The signature, IHDR, the extra chunks, IDAT of raw (filter bytes included) and IEND.
inline std::vector<uint8_t> png(const std::vector<uint8_t>& ihdr, const std::vector<uint8_t>& raw,
                                const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {}) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  chunk(out, "IHDR", ihdr);
  for (const auto& [type, data] : extra) chunk(out, type.c_str(), data);
  chunk(out, "IDAT", storedZlib(raw));
  chunk(out, "IEND", {});
  return out;
}

// An RGBA picture, top row first, each row with filter type 0.
inline std::vector<uint8_t> rgba(const RgbaImage& image) {
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);
    const auto row = image.rgba.begin() + static_cast<ptrdiff_t>(y) * image.width * 4;
    raw.insert(raw.end(), row, row + image.width * 4);
  }
  return png(header(image.width, image.height, 8, 6), raw);
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace png_writer
