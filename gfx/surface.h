// The picture engine's one image type: a 32-bit pixel buffer (B, G, R, A in memory,
// rows top first, stride width * 4) with the fill, copy and blend blits the intro
// draws with, and the two decoders of the content's indexed images.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace assets {
struct FontContent;
struct LogoContent;
}  // namespace assets

namespace gfx {

class VisibleRuns;

class Surface {
 public:
  Surface() = default;
  ~Surface() { release(); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;

  // Releases any buffer, stores yOffset, then allocates width x height pixels (content
  // undefined). On failure, or for a size that is not positive or too large to
  // address, the Surface is left empty and the result is false.
  bool create(int32_t width, int32_t height, uint8_t yOffset);
  // Frees the buffer; the Surface becomes empty (width = height = 0, pixels null).
  void release();

  // Every pixel becomes (B=b, G=g, R=r, A=a), written two pixels per 64-bit store.
  void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

  // The blits place a source image with its top-left corner on column x, row y of this
  // Surface, rows counted from the top like the pixels, and draw only the part of it that
  // lies inside both Surfaces. Nothing is drawn onto or from an empty Surface.

  // Opaque copy of the whole of src, alpha included.
  void copyFrom(const Surface& src, int32_t x, int32_t y);
  // The same, leaving the pixels where src is black (B, G and R all 0) as they are.
  void copyLitFrom(const Surface& src, int32_t x, int32_t y);
  // Alpha-blends the w x h rectangle of src whose top-left pixel is (srcX, srcY).
  void blendFrom(int32_t x, int32_t y, const Surface& src, int32_t srcX, int32_t srcY, int32_t w,
                 int32_t h);
  // The bytes of blendFrom(x, y, src, 0, 0, src.width, src.height), reading src only within
  // runs found in it (by findVisibleRuns, since when its pixels have not changed): elsewhere
  // the blend only darkens what it covers, which needs no source. Runs found in a Surface of
  // another size are not trusted: the whole of src is blended then.
  void blendVisibleFrom(int32_t x, int32_t y, const Surface& src, const VisibleRuns& runs);

  // Decodes the rectangle of font's sheet whose glyph origin is (sheetX, sheetY) into this
  // Surface's size. Sheet pixels outside the sheet, and colours outside the palette, come out
  // transparent black.
  void loadGlyph(const assets::FontContent& font, uint16_t sheetX, uint16_t sheetY);
  // Decodes the logo image, its top row into this Surface's top row; pixels outside the
  // image, and colours outside the palette, come out transparent black.
  void loadLogo(const assets::LogoContent& logo);

  int32_t width = 0;    // pixels per row; 0 when empty
  int32_t height = 0;   // rows; 0 when empty
  uint8_t yOffset = 0;  // glyphs only: rows from the top of the text line to the glyph's top
  uint8_t* pixels = nullptr;  // width * height * 4 bytes, or null when empty
};

// The alpha blend of one pixel pair's channel: the source weighs a/256 and the
// destination (255 - a)/256, so even a = 0 darkens the destination by 1/256.
constexpr uint8_t blendPairedChannel(uint8_t s, uint8_t d, uint8_t a) {
  return static_cast<uint8_t>((s * a + d * (255 - a)) >> 8);
}
// The same blend for an odd rectangle's last column: weights a/256 and (256 - a)/256.
constexpr uint8_t blendLastColumnChannel(uint8_t s, uint8_t d, uint8_t a) {
  return static_cast<uint8_t>((d * (256 - a) + s * a) >> 8);
}

// Blends count pixels of one row with the paired rule, two at a time (an odd last one alone,
// by the same rule: each pixel's result depends only on its own bytes).
void blendPairedRow(uint8_t* dst, const uint8_t* src, int32_t count);
// The paired rule under count transparent source pixels, which needs no source: every byte,
// alpha included, becomes d*255 >> 8, that is d - 1, or 0 for d = 0.
void darkenPairedRow(uint8_t* dst, int32_t count);

// The ways this machine can run blendPairedRow and darkenPairedRow (portable 64-bit lanes,
// SSE2, AVX2, AVX-512BW, WebAssembly SIMD), slowest first; the two functions use the last.
// All give the bytes of blendPairedChannel.
struct PairedRowBlender {
  const char* name;
  void (*blend)(uint8_t* dst, const uint8_t* src, int32_t count);
  void (*darken)(uint8_t* dst, int32_t count);
};
std::vector<PairedRowBlender> pairedRowBlenders();

// Where an image is not transparent, row by row: the columns a blend of it must read it at,
// and what its pixels blend to over black. Found once for an image blended every frame (the
// logo); see Surface::blendVisibleFrom.
class VisibleRuns {
 public:
  // [start, start + length) columns of one row, inside the image.
  struct Run {
    int32_t start;
    int32_t length;
  };
  // Runs start and end on multiples of this many columns (or at the image's right edge), so
  // that the blend's wide steps line up with the image's rows; the transparent pixels that
  // brings in blend to the bytes darkening gives them.
  static constexpr int32_t kColumnStep = 8;
  // A gap of transparent pixels narrower than this stays inside its run: it costs more as a
  // run boundary than as pixels.
  static constexpr int32_t kShortestGap = 16;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // The runs of row y (0 at the top), left to right, neither overlapping nor touching;
  // none for a row outside the image.
  std::span<const Run> row(int32_t y) const;
  // The image blended by the paired rule over a black, alpha 0 destination, same layout as
  // its pixels: what the blend writes, without any arithmetic, where the frame is still
  // the clear's black. Valid inside runs; null for an empty image.
  const uint8_t* overBlack() const { return overBlack_.empty() ? nullptr : overBlack_.data(); }

 private:
  friend VisibleRuns findVisibleRuns(const Surface& image);
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<Run> runs_;            // all rows' runs, top row first
  std::vector<uint32_t> rowStarts_;  // row y's runs are runs_[rowStarts_[y] .. rowStarts_[y + 1])
  std::vector<uint8_t> overBlack_;   // width_ * height_ pixels, filled inside runs only
};

// The runs of image's pixels whose alpha is not 0 (no runs for an empty image).
VisibleRuns findVisibleRuns(const Surface& image);

}  // namespace gfx
