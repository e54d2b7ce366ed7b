// Decodes arbitrary bytes as a PNG within the logo's limits and, through the importers,
// turns them into a logo (by alpha and by a key colour) and a font sheet.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tools/import/content_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  RgbaImage image;
  std::string reason;
  if (!decodePng(bytes, image, reason, {640, 300, "logo"})) return 0;
  LogoContent logo;
  LogoReport report;
  importLogo(bytes, {}, logo, report, reason);
  // The first pixel's colour as the key: a picture where the key takes many pixels.
  const uint32_t key = uint32_t(image.rgba[0]) << 16 | uint32_t(image.rgba[1]) << 8 | image.rgba[2];
  importLogo(bytes, LogoOptions{key}, logo, report, reason);
  FontContent font;
  importFont(bytes, "0 1 1 1 0 A", font, reason);
  return 0;
}
