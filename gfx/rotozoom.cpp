#include "gfx/rotozoom.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "assets/content.h"
#include "gfx/frame.h"
#include "gfx/surface.h"

namespace gfx {

namespace {

constexpr int32_t kMaxRotozoomWidth = kFrameWidth;
constexpr int32_t kTileMargin = 64;    // columns and rows of checkerboard at least around the picture
constexpr int32_t kCheckerBits = 5;    // 32-pixel squares
constexpr uint32_t kCheckerDark = 0x080a1c;
constexpr uint32_t kCheckerLight = 0x161c3c;

int32_t bitsFor(int32_t length) {
  int32_t bits = 0;
  while ((1 << bits) < length) ++bits;
  return bits;
}

}  // namespace

RotozoomTile makeRotozoomTile(const assets::LogoContent& picture) {
  RotozoomTile tile;
  const int32_t w = picture.width;
  const int32_t h = picture.height;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || picture.image.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return tile;
  tile.widthBits = bitsFor(w + kTileMargin);
  tile.heightBits = bitsFor(h + kTileMargin);
  const int32_t tw = 1 << tile.widthBits;
  const int32_t th = 1 << tile.heightBits;
  tile.texels.resize(static_cast<size_t>(tw) * static_cast<size_t>(th));
  const int32_t left = (tw - w) / 2;
  const int32_t top = (th - h) / 2;
  for (int32_t y = 0; y < th; ++y) {
    for (int32_t x = 0; x < tw; ++x) {
      uint32_t texel = (((x >> kCheckerBits) ^ (y >> kCheckerBits)) & 1) != 0 ? kCheckerLight : kCheckerDark;
      const int32_t px = x - left;
      const int32_t py = y - top;
      if (px >= 0 && px < w && py >= 0 && py < h) {
        const uint8_t index = picture.image[static_cast<size_t>(h - 1 - py) * static_cast<size_t>(w) + static_cast<size_t>(px)];
        const size_t at = size_t{index} * 3;
        if (at + 3 <= picture.palette.size()) {
          const uint8_t* bgr = picture.palette.data() + at;
          const uint32_t colour = bgr[0] | (uint32_t{bgr[1]} << 8) | (uint32_t{bgr[2]} << 16);
          if (colour != 0) texel = colour;  // black is the picture's clear, as for the logo
        }
      }
      tile.texels[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)] = texel;
    }
  }
  tile.columns.resize(tile.texels.size());
  for (int32_t y = 0; y < th; ++y) {
    for (int32_t x = 0; x < tw; ++x) {
      tile.columns[static_cast<size_t>(x) * static_cast<size_t>(th) + static_cast<size_t>(y)] =
          tile.texels[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)];
    }
  }
  return tile;
}

void startRotozoom(Rotozoom& rotozoom, int32_t widest, int32_t phaseStep) {
  rotozoom.widest = std::clamp(widest, 10, 400);
  rotozoom.phaseStep = phaseStep;
  rotozoom.turnPhase = 0;
  rotozoom.zoomPhase = kPhaseTurn / 4;  // starts at its widest
  rotozoom.driftPhase = 0;
}

void drawRotozoom(const Rotozoom& rotozoom, const RotozoomTile& tile, Surface& frame) {
  if (frame.pixels == nullptr || tile.texels.empty()) return;
  // The zoom in 1/1000 percent: from a third of the widest up to the widest.
  const int64_t zoom = int64_t{rotozoom.widest} * (2000 + smoothSine(rotozoom.zoomPhase)) / 3;
  // One frame pixel's step across the tile, in 1/65536 of a texel, turned by the angle.
  const int64_t step = (int64_t{65536} * 100 * 1000) / std::max<int64_t>(zoom, 1);
  const auto cosine = static_cast<int32_t>(step * smoothCosine(rotozoom.turnPhase) / 1000);
  const auto sine = static_cast<int32_t>(step * smoothSine(rotozoom.turnPhase) / 1000);
  const auto du = static_cast<uint32_t>(cosine);
  const auto dv = static_cast<uint32_t>(sine);
  const int32_t tw = 1 << tile.widthBits;
  const int32_t th = 1 << tile.heightBits;
  // The point under the frame's middle drifts around the tile's middle on a slow figure.
  const auto cu = static_cast<uint32_t>((int64_t{tw} * 65536 / 2) + int64_t{smoothSine(rotozoom.driftPhase)} * tw * 65536 / 4000);
  const auto cv = static_cast<uint32_t>((int64_t{th} * 65536 / 2) + int64_t{smoothSine(rotozoom.driftPhase * 2 + kPhaseTurn / 8)} * th * 65536 / 4000);
  // Texels are read from the layout a frame row runs along. The coordinate whose whole part
  // picks the layout's row (the major one) comes out of its shift already multiplied by the
  // row's length; the minor one is masked to a place in that row.
  const bool steep = std::abs(int64_t{sine}) > std::abs(int64_t{cosine});
  const int32_t minorBits = steep ? tile.heightBits : tile.widthBits;
  const int32_t majorBits = steep ? tile.widthBits : tile.heightBits;
  const uint32_t minorMask = (1u << minorBits) - 1;
  const uint32_t majorMask = ((1u << majorBits) - 1) << minorBits;
  const int32_t majorShift = 16 - minorBits;
  const uint32_t* texels = steep ? tile.columns.data() : tile.texels.data();
  const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
  const int32_t width = std::min(frame.width, kMaxRotozoomWidth);
  // Each column's offset along the frame row, the same for every row; unsigned arithmetic
  // wraps around the plane, whose tiles repeat every 65536 texels at most.
  std::array<uint32_t, kMaxRotozoomWidth> alongU, alongV, at;
  for (int32_t x = 0; x < width; ++x) {
    alongU[static_cast<size_t>(x)] = static_cast<uint32_t>(x) * du;
    alongV[static_cast<size_t>(x)] = static_cast<uint32_t>(x) * dv;
  }
  const uint32_t* alongMajor = steep ? alongU.data() : alongV.data();
  const uint32_t* alongMinor = steep ? alongV.data() : alongU.data();
  const auto left = static_cast<uint32_t>(-(frame.width / 2));
  for (int32_t y = 0; y < frame.height; ++y) {
    const auto down = static_cast<uint32_t>(y - frame.height / 2);
    const uint32_t u = cu + left * du - down * dv;
    const uint32_t v = cv + left * dv + down * du;
    const uint32_t major = steep ? u : v;
    const uint32_t minor = steep ? v : u;
    // The places first, in a loop of plain lane arithmetic, then the reads.
    for (int32_t x = 0; x < width; ++x) {
      at[static_cast<size_t>(x)] = (((major + alongMajor[x]) >> majorShift) & majorMask) | (((minor + alongMinor[x]) >> 16) & minorMask);
    }
    uint8_t* row = frame.pixels + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, &texels[at[static_cast<size_t>(x)]], 4);
  }
}

void advanceRotozoom(Rotozoom& rotozoom) {
  const int32_t step = rotozoom.phaseStep;
  rotozoom.turnPhase = wrapPhase(rotozoom.turnPhase + step);
  rotozoom.zoomPhase = wrapPhase(rotozoom.zoomPhase + step * 3 / 2);
  rotozoom.driftPhase = wrapPhase(rotozoom.driftPhase + step / 2);
}

}  // namespace gfx
