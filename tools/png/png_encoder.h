// The one PNG encoder of the tools (libpng): the capture's frames, the desktop icon and the
// artwork generator's pictures all come out of it, 8 bits per sample, not interlaced. The
// bytes go to a sink of the caller's, so each keeps its own way of writing a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

enum class PngPixels {
  kRgb,   // R, G, B per pixel
  kRgba,  // R, G, B, A per pixel
};

// zlib's own default; the artwork asks for 9, which keeps the committed pictures small.
constexpr int kPngDefaultCompression = -1;

struct PngPicture {
  std::span<const uint8_t> pixels;  // rows top first, no padding between them
  int32_t width = 0;
  int32_t height = 0;
  PngPixels layout = PngPixels::kRgba;
  int compression = kPngDefaultCompression;  // zlib's level 0..9, or the default
};

// Takes the next bytes of the file; false when they could not be written, which ends the
// encoding.
using PngSink = std::function<bool(const uint8_t* bytes, size_t count)>;

// Encodes the picture into sink. False for a picture without pixels or whose pixels do not
// fill it, when libpng fails, or when the sink refuses bytes (the sink knows why).
bool encodePng(const PngPicture& picture, const PngSink& sink);

// Writes the picture as the file at path, straight in place; a file that could not be
// written whole is removed.
bool writePngFile(const std::string& path, const PngPicture& picture);
