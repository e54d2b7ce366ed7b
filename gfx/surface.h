// The picture engine's one image type: a 32-bit pixel buffer (B, G, R, A in memory,
// rows top first, stride width * 4) with the fill, copy and blend blits the intro
// draws with, and the two decoders of the content's indexed images.
#pragma once

#include <cstdint>
#include <vector>

struct FontContent;
struct LogoContent;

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
  // Alpha-blends the w x h rectangle of src whose top-left pixel is (srcX, srcY).
  void blendFrom(int32_t x, int32_t y, const Surface& src, int32_t srcX, int32_t srcY, int32_t w,
                 int32_t h);

  // Decodes the rectangle of font's sheet whose glyph origin is (sheetX, sheetY) into this
  // Surface's size. Sheet pixels outside the sheet, and colours outside the palette, come out
  // transparent black.
  void loadGlyph(const FontContent& font, uint16_t sheetX, uint16_t sheetY);
  // Decodes the logo image, its top row into this Surface's top row; pixels outside the
  // image, and colours outside the palette, come out transparent black.
  void loadLogo(const LogoContent& logo);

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

// Blends count pixels (count even) of one row with the paired rule, two at a time.
void blendPairedRow(uint8_t* dst, const uint8_t* src, int32_t count);

// The ways this machine can run blendPairedRow (portable 64-bit lanes, SSE2, AVX2,
// WebAssembly SIMD), slowest first; blendPairedRow uses the last. All give the bytes
// of blendPairedChannel.
struct PairedRowBlender {
  const char* name;
  void (*blend)(uint8_t* dst, const uint8_t* src, int32_t count);
};
std::vector<PairedRowBlender> pairedRowBlenders();
