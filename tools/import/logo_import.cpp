// A logo from a PNG: transparency by alpha or by a key colour, then the opaque pixels
// quantised to a palette of their own behind the transparent black at index 0.
#include <algorithm>
#include <cmath>

#include "assets/content.h"
#include "tools/import/content_import.h"
#include "tools/import/quantise.h"

namespace {

constexpr size_t kMaxDrawnColours = 255;  // index 0 is the transparent black
constexpr uint8_t kOpaqueAlpha = 128;     // alpha from here up is opaque

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each distinct colour's palette index (1..255) and the error report, from the picture's
// colours (sorted) and the palette chosen for them.
void mapColours(const std::vector<ColourCount>& colours, const std::vector<uint32_t>& palette,
                std::vector<uint8_t>& indices, LogoReport& report) {
  uint64_t squares = 0;  // sum of squared channel errors over all opaque pixels
  uint64_t pixels = 0;
  int worst = 0;         // the largest squared distance of one pixel
  indices.resize(colours.size());
  for (size_t k = 0; k < colours.size(); ++k) {
    const size_t nearest = nearestColour(palette, colours[k].rgb);
    indices[k] = static_cast<uint8_t>(nearest + 1);
    int distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((palette[nearest] >> shift) & 0xff) - static_cast<int>((colours[k].rgb >> shift) & 0xff);
      distance += d * d;
    }
    squares += uint64_t(distance) * colours[k].count;
    pixels += colours[k].count;
    worst = std::max(worst, distance);
  }
  report.meanError = pixels ? std::sqrt(double(squares) / (3.0 * double(pixels))) : 0.0;
  report.maxError = std::sqrt(worst / 3.0);
  report.colours = static_cast<int>(palette.size());
}

}  // namespace

base::Result<uint32_t> parseLogoKey(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  uint32_t rgb = 0;
  bool ok = text.size() == 6;
  for (size_t k = 0; ok && k < text.size(); ++k) {
    const int digit = hexDigit(text[k]);
    ok = digit >= 0;
    rgb = rgb << 4 | static_cast<uint32_t>(digit);
  }
  if (!ok) return base::refuse("the key colour must be six hex digits RRGGBB");
  return rgb;
}

base::Result<ImportedLogo> importLogo(std::span<const uint8_t> png, const LogoOptions& options) {
  base::Result<RgbaImage> decoded = decodePng(png, {assets::kMaxLogoWidth, assets::kMaxLogoHeight, "logo"});
  if (!decoded) return base::refuse(decoded.reason());
  const RgbaImage& image = *decoded;

  // 1. Which pixels show, and their colours.
  const size_t count = size_t(image.width) * size_t(image.height);
  std::vector<uint32_t> rgb(count);
  std::vector<bool> opaque(count);
  std::vector<uint32_t> shown;
  for (size_t p = 0; p < count; ++p) {
    const uint8_t* px = &image.rgba[p * 4];
    rgb[p] = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    opaque[p] = options.key ? rgb[p] != *options.key : px[3] >= kOpaqueAlpha;
    if (opaque[p]) shown.push_back(rgb[p]);
  }
  if (shown.empty()) return base::refuse(options.key ? "logo is all key colour: nothing would show" : "logo is fully transparent: nothing would show");

  // 2. A palette of the logo's own, and each colour's index in it.
  const std::vector<ColourCount> colours = countColours(std::move(shown));
  const std::vector<uint32_t> palette = choosePalette(colours, kMaxDrawnColours);
  std::vector<uint8_t> indices;
  LogoReport measured;
  mapColours(colours, palette, indices, measured);

  // 3. The image, bottom row first, and the palette stored B, G, R behind black.
  assets::LogoContent made;
  made.width = image.width;
  made.height = image.height;
  made.image.resize(count);
  for (int32_t y = 0; y < image.height; ++y) {
    const size_t storedRow = size_t(image.height - 1 - y);
    for (int32_t x = 0; x < image.width; ++x) {
      const size_t p = size_t(y) * size_t(image.width) + size_t(x);
      uint8_t index = 0;
      if (opaque[p]) {
        const auto at = std::lower_bound(colours.begin(), colours.end(), rgb[p],
                                         [](const ColourCount& c, uint32_t value) { return c.rgb < value; });
        index = indices[size_t(at - colours.begin())];
      }
      made.image[storedRow * size_t(image.width) + size_t(x)] = index;
    }
  }
  made.palette = {0, 0, 0};
  for (uint32_t colour : palette) {
    made.palette.push_back(uint8_t(colour));
    made.palette.push_back(uint8_t(colour >> 8));
    made.palette.push_back(uint8_t(colour >> 16));
  }
  return ImportedLogo{std::move(made), measured};
}
