#include <gtest/gtest.h>

#include <cstring>

#include "tests/import/png_writer.h"
#include "tools/import/content_import.h"

namespace {

using png_writer::readFile;

const std::string kFixtures = std::string(QUORREL_SOURCE_DIR) + "/tests/import/png/";

// The pixels a fixture's "qeXp" chunk says it holds (see png/make_fixtures.py).
std::vector<uint8_t> expectedPixels(const std::vector<uint8_t>& png) {
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "qeXp", 4) == 0) return {png.begin() + at + 8, png.begin() + at + 8 + length};
    at += 12 + length;
  }
  return {};
}

// Every colour type and bit depth, plain and interlaced, in stored, fixed-code and
// dynamic-code blocks, with every row filter, the palette's and the key's transparency.
TEST(PngDecoder, DecodesEveryColourTypeDepthAndInterlaceAsWritten) {
  for (const char* name : {"grey1.png", "grey2-adam7.png", "grey4.png", "grey8-key.png", "grey16-adam7-key.png",
                           "rgb8-key.png", "rgb16.png", "palette1.png", "palette2-adam7.png", "palette4-trns.png",
                           "palette8.png", "greyalpha8.png", "greyalpha16-adam7.png", "rgba8-adam7.png", "rgba16.png",
                           "rgba8-tiny-adam7.png", "rgb8-small-adam7.png", "grey8-paeth.png"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> png = readFile(kFixtures + name);
    ASSERT_FALSE(png.empty());
    const std::vector<uint8_t> expected = expectedPixels(png);
    const base::Result<RgbaImage> image = decodePng(png);
    ASSERT_TRUE(image) << image.reason();
    EXPECT_EQ(size_t(image->width) * size_t(image->height) * 4, expected.size());
    EXPECT_EQ(image->rgba, expected);
  }
}

// Copies from deflate's farthest distances: rows repeat every 42 rows (25,242 bytes back),
// which is the longest match the compressor could find (see far_copies in the generator).
TEST(PngDecoder, CopiesFromTheFarthestDistances) {
  const base::Result<RgbaImage> decoded = decodePng(readFile(kFixtures + "grey8-far-copies.png"));
  ASSERT_TRUE(decoded) << decoded.reason();
  const RgbaImage& image = *decoded;
  ASSERT_EQ(image.width, 600);
  ASSERT_EQ(image.height, 84);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const int grey = x % 50 == 0 ? (y % 42) * 5 + x / 50 : x * 37 % 251;
      const uint8_t* p = &image.rgba[(size_t(y) * 600 + size_t(x)) * 4];
      ASSERT_TRUE(p[0] == grey && p[1] == grey && p[2] == grey && p[3] == 255) << x << "," << y;
    }
  }
}

std::vector<uint8_t> withCrcFixed(std::vector<uint8_t> png, size_t chunkAt) {
  const uint32_t length = uint32_t(png[chunkAt]) << 24 | uint32_t(png[chunkAt + 1]) << 16 | uint32_t(png[chunkAt + 2]) << 8 | png[chunkAt + 3];
  const uint32_t crc = base::crc32(std::span<const uint8_t>(&png[chunkAt + 4], length + 4));
  for (int k = 0; k < 4; ++k) png[chunkAt + 8 + length + k] = uint8_t(crc >> (24 - 8 * k));
  return png;
}

// A 2x2 grey picture's rows, filter byte first.
const std::vector<uint8_t> kGreyRows = {0, 10, 20, 0, 30, 40};

struct BadPng {
  const char* what;
  std::vector<uint8_t> png;
  const char* reason;
};

std::vector<BadPng> badPngs() {
  using namespace png_writer;
  const std::vector<uint8_t> good = png(header(2, 2, 8, 0), kGreyRows);
  const size_t idat = 8 + 25;  // the IDAT chunk follows the signature and IHDR
  std::vector<BadPng> cases;
  cases.push_back({"empty file", {}, "not a PNG file"});
  cases.push_back({"a JPEG", {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0}, "not a PNG file"});
  cases.push_back({"cut in the header", {good.begin(), good.begin() + 20}, "PNG is cut off"});
  cases.push_back({"cut in the data", {good.begin(), good.begin() + idat + 12}, "PNG is cut off"});
  cases.push_back({"no IEND", {good.begin(), good.end() - 12}, "PNG is cut off"});
  std::vector<uint8_t> flipped = good;
  flipped[idat + 10] ^= 1;
  cases.push_back({"a chunk's CRC disagrees", flipped, "PNG data is corrupt (bad checksum)"});
  std::vector<uint8_t> adler = good;
  adler[idat + 8 + 13] ^= 1;  // the Adler-32 follows the zlib header and the stored block
  cases.push_back({"the Adler-32 disagrees", withCrcFixed(adler, idat), "PNG data is corrupt (bad checksum)"});
  cases.push_back({"filter 5", png(header(2, 2, 8, 0), {0, 1, 2, 5, 3, 4}), "PNG data is corrupt (bad row filter)"});
  cases.push_back({"a row too many", png(header(2, 2, 8, 0), {0, 1, 2, 0, 3, 4, 0, 5, 6}),
                   "PNG data is corrupt (more pixel data than the image holds)"});
  cases.push_back({"a row too few", png(header(2, 2, 8, 0), {0, 1, 2}),
                   "PNG data is corrupt (less pixel data than the image holds)"});
  cases.push_back({"index past the palette", png(header(2, 1, 8, 3), {0, 0, 2}, {{"PLTE", {1, 2, 3, 4, 5, 6}}}),
                   "PNG data is corrupt (a pixel's colour is outside the palette)"});
  cases.push_back({"palette image without a palette", png(header(2, 1, 8, 3), {0, 0, 0}), "PNG data is corrupt (no palette)"});
  cases.push_back({"16-bit palette", png(header(1, 1, 16, 3), {0, 0, 0}), "PNG data is corrupt (bad colour type or bit depth)"});
  cases.push_back({"4-bit RGB", png(header(1, 1, 4, 2), {0, 0}), "PNG data is corrupt (bad colour type or bit depth)"});
  cases.push_back({"zero width", png(header(0, 1, 8, 0), {0}), "PNG data is corrupt (bad image size)"});
  cases.push_back({"unknown critical chunk", png(header(2, 2, 8, 0), kGreyRows, {{"ZZZZ", {1}}}),
                   "PNG uses a chunk this reader does not know (ZZZZ)"});
  cases.push_back({"grey key of the wrong size", png(header(2, 2, 8, 0), kGreyRows, {{"tRNS", {0, 1, 2}}}),
                   "PNG data is corrupt (bad tRNS chunk)"});
  std::vector<uint8_t> noData = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  chunk(noData, "IHDR", header(2, 2, 8, 0));
  chunk(noData, "IEND", {});
  cases.push_back({"no image data", noData, "PNG has no image data"});
  return cases;
}

TEST(PngDecoder, RefusesBrokenFilesWithTheirReason) {
  for (const BadPng& bad : badPngs()) {
    SCOPED_TRACE(bad.what);
    const base::Result<RgbaImage> image = decodePng(bad.png);
    EXPECT_FALSE(image);
    EXPECT_EQ(image.reason(), bad.reason);
  }
}

// The header alone decides: a huge picture is refused before anything is inflated or
// allocated, whatever follows it (here, nothing at all).
TEST(PngDecoder, RefusesAPictureOverTheLimitFromItsHeader) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png_writer::chunk(png, "IHDR", png_writer::header(2000, 2000, 8, 6));
  EXPECT_EQ(decodePng(png, {640, 300, "logo"}).reason(), "logo is 2000x2000, larger than 640x300");
  png = png_writer::png(png_writer::header(641, 1, 8, 0), std::vector<uint8_t>(642, 0));
  EXPECT_EQ(decodePng(png, {640, 300, "logo"}).reason(), "logo is 641x1, larger than 640x300");
  png = png_writer::png(png_writer::header(640, 1, 8, 0), std::vector<uint8_t>(641, 0));
  const base::Result<RgbaImage> fits = decodePng(png, {640, 300, "logo"});
  EXPECT_TRUE(fits) << fits.reason();
}

// Every cut of a good file is refused (never read past, never taken as whole).
TEST(PngDecoder, RefusesEveryTruncationOfACompressedFile) {
  const std::vector<uint8_t> png = readFile(kFixtures + "rgba8-adam7.png");
  ASSERT_FALSE(png.empty());
  for (size_t length = 0; length < png.size(); ++length) {
    const std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<ptrdiff_t>(length));
    EXPECT_FALSE(decodePng(cut)) << length;
  }
}

}  // namespace
