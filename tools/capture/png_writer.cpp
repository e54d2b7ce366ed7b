#include "tools/capture/png_writer.h"

#include <vector>

#include "tools/common/output_file.h"
#include "tools/png/png_encoder.h"

base::Status writeFramePng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                           const std::vector<std::string>& inputs) {
  if (pixels == nullptr || width <= 0 || height <= 0) return base::refuse("no frame to write");
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[i * 3 + 0] = pixels[i * 4 + 2];
    rgb[i * 3 + 1] = pixels[i * 4 + 1];
    rgb[i * 3 + 2] = pixels[i * 4 + 0];
  }

  OutputFile out;
  out.setInputs(inputs);
  if (base::Status opened = out.open(path); !opened) return opened;
  // The bytes go through the OutputFile, which keeps the cause of a failed write (a full
  // disk) for the message; libpng itself would only say "Write Error".
  const bool encoded = encodePng({rgb, width, height, PngPixels::kRgb},
                                 [&out](const uint8_t* bytes, size_t count) { return out.write(bytes, count); });
  // A failed write is told by the commit, which fails with its cause (a full disk).
  if (!encoded && !out.writeFailed()) return base::refuse(path + ": the PNG encoder failed");  // the OutputFile removes its temporary
  return out.commit();
}
