#include "tools/capture/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "tools/common/output_file.h"

namespace {

// libpng's bytes go through the OutputFile, which keeps the cause of a failed write (a full
// disk) for the message; libpng itself would only say "Write Error".
void writeBytes(png_structp png, png_bytep bytes, png_size_t count) {
  if (!static_cast<OutputFile*>(png_get_io_ptr(png))->write(bytes, count)) png_error(png, "write failed");
}

void flushNothing(png_structp) {}

// The libpng part, apart so that nothing with a destructor lives across its longjmp.
bool encode(OutputFile* file, png_bytep* rows, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, writeBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writeFramePng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                   std::string* reason, const std::vector<std::string>& inputs) {
  if (pixels == nullptr || width <= 0 || height <= 0) {
    *reason = "no frame to write";
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[i * 3 + 0] = pixels[i * 4 + 2];
    rgb[i * 3 + 1] = pixels[i * 4 + 1];
    rgb[i * 3 + 2] = pixels[i * 4 + 0];
  }
  std::vector<png_bytep> rows(height);
  for (int32_t y = 0; y < height; ++y) rows[y] = rgb.data() + static_cast<size_t>(y) * width * 3;

  OutputFile out;
  out.setInputs(inputs);
  if (!out.open(path, reason)) return false;
  if (!encode(&out, rows.data(), width, height)) {
    // A failed write is told by the commit, which fails with its cause (a full disk).
    if (out.writeFailed()) return out.commit(reason);
    *reason = path + ": the PNG encoder failed";
    return false;  // the OutputFile removes its temporary
  }
  return out.commit(reason);
}
