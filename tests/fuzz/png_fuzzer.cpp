// Decodes arbitrary bytes as a PNG within the logo's limits and, through the importers,
// turns them into a logo (by alpha and by a key colour) and a font sheet.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tools/import/content_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const base::Result<RgbaImage> image = decodePng(bytes, {640, 300, "logo"});
  if (!image) return 0;
  (void)importLogo(bytes, {});
  // The first pixel's colour as the key: a picture where the key takes many pixels.
  const uint32_t key = uint32_t(image->rgba[0]) << 16 | uint32_t(image->rgba[1]) << 8 | image->rgba[2];
  (void)importLogo(bytes, LogoOptions{key});
  (void)importFont(bytes, "0 1 1 1 0 A");
  return 0;
}
