#include "tests/make/make_fixtures.h"

#include "tests/files/pe_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace maketest {

namespace {

void putU32be(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  putU32be(png, static_cast<uint32_t>(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putU32be(png, static_cast<uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt))));
}

int channelsOf(uint8_t colourType) {
  switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

}  // namespace

std::vector<uint8_t> pngFile(int32_t width, int32_t height, uint8_t colourType, uint8_t bitDepth,
                             const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  putU32be(header, static_cast<uint32_t>(width));
  putU32be(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
  putChunk(png, "IHDR", header);
  // Each row: filter type 0, then its samples.
  const size_t rowBytes = (static_cast<size_t>(width) * channelsOf(colourType) * bitDepth + 7) / 8;
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    const auto row = samples.begin() + static_cast<ptrdiff_t>(y * rowBytes);
    raw.insert(raw.end(), row, row + static_cast<ptrdiff_t>(rowBytes));
  }
  uLongf packedBytes = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedBytes);
  if (compress2(packed.data(), &packedBytes, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("zlib refused the picture");
  }
  packed.resize(packedBytes);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> stockExe(uint8_t mark) {
  std::vector<uint8_t> exe = pe_fixture::minimalExe();
  std::fill(exe.begin() + 0x200, exe.begin() + 0x210, mark);  // inside the .text section's data
  return exe;
}

std::string stockPage() {
  return "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>QuorrelCracktro</title></head>\n"
         "<body><canvas></canvas>\n"
         "<script type=\"application/octet-stream\" id=\"quorrel-pack\"></script>\n"
         "<script>var Module = {};</script>\n</body></html>\n";
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::string& text) {
  writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace maketest
