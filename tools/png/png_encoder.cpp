#include "tools/png/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

void writeBytes(png_structp png, png_bytep bytes, png_size_t count) {
  if (!(*static_cast<const PngSink*>(png_get_io_ptr(png)))(bytes, count)) png_error(png, "write failed");
}

void flushNothing(png_structp) {}

// The libpng part, apart so that nothing with a destructor lives across its longjmp. libpng
// copies each row before filtering it, so the rows it is handed are only read.
bool encodeRows(const PngSink* sink, png_bytep* rows, const PngPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, const_cast<PngSink*>(sink), writeBytes, flushNothing);
  if (picture.compression != kPngDefaultCompression) png_set_compression_level(png, picture.compression);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               picture.layout == PngPixels::kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

size_t rowBytes(const PngPicture& picture) {
  return static_cast<size_t>(picture.width) * (picture.layout == PngPixels::kRgb ? 3 : 4);
}

// Pixels that fill the picture, and a picture of at least one pixel.
bool whole(const PngPicture& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.pixels.size() == rowBytes(picture) * static_cast<size_t>(picture.height);
}

}  // namespace

bool encodePng(const PngPicture& picture, const PngSink& sink) {
  if (!whole(picture)) return false;
  const size_t bytesPerRow = rowBytes(picture);
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(picture.pixels.data() + y * bytesPerRow);
  return encodeRows(&sink, rows.data(), picture);
}

bool writePngFile(const std::string& path, const PngPicture& picture) {
  if (!whole(picture)) return false;  // before anything under path is touched
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool encoded =
      encodePng(picture, [file](const uint8_t* bytes, size_t count) { return std::fwrite(bytes, 1, count, file) == count; });
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) std::remove(path.c_str());
  return encoded && closed;
}
