// quorrel-icon OUT.png: the desktop icon, the logo's "Q" on a transparent ground,
// scaled to 256x256 by area averaging. Built from the built-in logo, so the icon
// follows the artwork whenever it changes.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/built_in_content.h"
#include "files/options.h"
#include "tools/png/png_encoder.h"

namespace {

constexpr int kIconSize = 256;
// The square of the logo around its first letter, counted from the logo's top-left.
constexpr int kCropX = 20;
constexpr int kCropY = 50;
constexpr int kCropSize = 170;

// Premultiplied colour and coverage of one logo pixel; the background index is clear.
struct Rgba {
  double r, g, b, a;
};

// Pixels outside the logo, or of a colour outside its palette, are clear too.
Rgba logoPixel(const assets::LogoContent& logo, int x, int y) {
  if (x < 0 || y < 0 || x >= logo.width || y >= logo.height) return {0, 0, 0, 0};
  // The logo is stored bottom row first.
  const uint8_t index = logo.image[static_cast<size_t>(logo.height - 1 - y) * logo.width + x];
  if (index == 0 || size_t{index} * 3 + 3 > logo.palette.size()) return {0, 0, 0, 0};
  const uint8_t* bgr = &logo.palette[index * 3];
  return {double(bgr[2]), double(bgr[1]), double(bgr[0]), 1.0};
}

// Overlap of the source interval [i, i+1) with the output pixel's span [from, to).
double overlap(int i, double from, double to) {
  const double lo = i > from ? i : from;
  const double hi = i + 1 < to ? i + 1 : to;
  return hi > lo ? hi - lo : 0.0;
}

std::vector<uint8_t> scaledIcon(const assets::LogoContent& logo) {
  std::vector<uint8_t> rgba(kIconSize * kIconSize * 4);
  const double scale = double(kCropSize) / kIconSize;
  for (int oy = 0; oy < kIconSize; ++oy) {
    const double y0 = oy * scale, y1 = (oy + 1) * scale;
    for (int ox = 0; ox < kIconSize; ++ox) {
      const double x0 = ox * scale, x1 = (ox + 1) * scale;
      Rgba sum = {0, 0, 0, 0};
      double area = 0;
      for (int sy = int(y0); sy < y1 && sy < kCropSize; ++sy) {
        const double wy = overlap(sy, y0, y1);
        for (int sx = int(x0); sx < x1 && sx < kCropSize; ++sx) {
          const double w = wy * overlap(sx, x0, x1);
          const Rgba p = logoPixel(logo, kCropX + sx, kCropY + sy);
          sum.r += w * p.r * p.a;
          sum.g += w * p.g * p.a;
          sum.b += w * p.b * p.a;
          sum.a += w * p.a;
          area += w;
        }
      }
      uint8_t* out = &rgba[(oy * kIconSize + ox) * 4];
      const double coverage = area > 0 ? sum.a / area : 0;
      out[0] = sum.a > 0 ? uint8_t(sum.r / sum.a + 0.5) : 0;
      out[1] = sum.a > 0 ? uint8_t(sum.g / sum.a + 0.5) : 0;
      out[2] = sum.a > 0 ? uint8_t(sum.b / sum.a + 0.5) : 0;
      out[3] = uint8_t(coverage * 255 + 0.5);
    }
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  const files::CommandLine table = {.program = "quorrel-icon",
                             .usage = "usage: quorrel-icon OUT.png\n"
                                      "  Draws the desktop icon, 256x256, from the built-in logo into OUT.png.\n",
                             .operand = [&out](std::string_view path) -> base::Status {
                               if (!out.empty()) return base::refuse("unexpected argument: one OUT.png");
                               out = path;
                               return {};
                             },
                             .check = [&out](const files::GivenOptions&) -> base::Status {
                               if (out.empty()) return base::refuse("OUT.png: is missing");
                               return {};
                             }};
  if (const std::optional<int> status = files::readCommandLine(table, files::argumentsOf(argc, argv))) return *status;
  const std::vector<uint8_t> icon = scaledIcon(assets::builtInContent().logo);
  if (!writePngFile(out, {icon, kIconSize, kIconSize, PngPixels::kRgba})) {
    std::fprintf(stderr, "quorrel-icon: cannot write %s\n", out.c_str());
    std::remove(out.c_str());
    return 1;
  }
  return 0;
}
