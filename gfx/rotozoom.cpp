#include "gfx/rotozoom.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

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

// The frame is drawn in blocks of this many columns and rows.
constexpr int32_t kBlockColumns = 32;
constexpr int32_t kBlockRows = 16;

// The two ways a plane is read: its texels themselves, or their entries in its colours.
struct TexelReader {
  const uint32_t* texels;
  uint32_t operator()(uint32_t at) const { return texels[at]; }
};
struct EntryReader {
  const uint8_t* entries;
  const uint32_t* colours;
  uint32_t operator()(uint32_t at) const { return colours[entries[at]]; }
};

// One row of a block: the places first, in a loop of plain lane arithmetic, then the reads.
// A fixed count (kColumns > 0) lets the compiler unroll the places' loop. (Unrolling the
// reads as well measured slower in the frame pass, where the tile comes from farther caches.)
template <int32_t kColumns, typename Reader>
void drawBlockRow(uint8_t* out, const Reader& read, uint32_t u, uint32_t v, const uint32_t* alongU,
                  const uint32_t* alongV, uint32_t uMask, uint32_t vMask, int32_t rowBits, int32_t count = kColumns) {
  const int32_t n = kColumns > 0 ? kColumns : count;
  std::array<uint32_t, kBlockColumns> at;
  for (int32_t x = 0; x < n; ++x) {
    at[static_cast<size_t>(x)] = ((((v + alongV[x]) >> 16) & vMask) << rowBits) | (((u + alongU[x]) >> 16) & uMask);
  }
  int32_t x = 0;
  for (; x + 2 <= n; x += 2) {
    const uint64_t pair = read(at[static_cast<size_t>(x)]) | (uint64_t{read(at[static_cast<size_t>(x) + 1])} << 32);
    std::memcpy(out + static_cast<size_t>(x) * 4, &pair, 8);
  }
  for (; x < n; ++x) {
    const uint32_t texel = read(at[static_cast<size_t>(x)]);
    std::memcpy(out + static_cast<size_t>(x) * 4, &texel, 4);
  }
}

// The whole frame in blocks, read through reader.
template <typename Reader>
void drawBlocks(Surface& frame, const Reader& read, const RotozoomTile& tile, uint32_t cu, uint32_t cv, uint32_t du,
                uint32_t dv) {
  const uint32_t uMask = (1u << tile.widthBits) - 1;
  const uint32_t vMask = (1u << tile.heightBits) - 1;
  const int32_t rowBits = tile.widthBits;
  const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
  const int32_t width = std::min(frame.width, kMaxRotozoomWidth);
  std::array<uint32_t, kBlockColumns> alongU, alongV;
  for (int32_t x = 0; x < kBlockColumns; ++x) {
    alongU[static_cast<size_t>(x)] = static_cast<uint32_t>(x) * du;
    alongV[static_cast<size_t>(x)] = static_cast<uint32_t>(x) * dv;
  }
  const auto left = static_cast<uint32_t>(-(frame.width / 2));
  const auto top = static_cast<uint32_t>(-(frame.height / 2));
  for (int32_t by = 0; by < frame.height; by += kBlockRows) {
    const int32_t rows = std::min(kBlockRows, frame.height - by);
    for (int32_t bx = 0; bx < width; bx += kBlockColumns) {
      const int32_t columns = std::min(kBlockColumns, width - bx);
      const uint32_t across = left + static_cast<uint32_t>(bx);
      const uint32_t down = top + static_cast<uint32_t>(by);
      uint32_t u = cu + across * du - down * dv;
      uint32_t v = cv + across * dv + down * du;
      uint8_t* out = frame.pixels + static_cast<size_t>(by) * rowBytes + static_cast<size_t>(bx) * 4;
      for (int32_t y = 0; y < rows; ++y, u -= dv, v += du, out += rowBytes) {
        if (columns == kBlockColumns) {
          drawBlockRow<kBlockColumns>(out, read, u, v, alongU.data(), alongV.data(), uMask, vMask, rowBits);
        } else {
          drawBlockRow<0>(out, read, u, v, alongU.data(), alongV.data(), uMask, vMask, rowBits, columns);
        }
      }
    }
  }
}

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
  // The plane's colours, in the order the texels first show them.
  std::map<uint32_t, uint8_t> entryOf;
  tile.entries.resize(tile.texels.size());
  for (size_t i = 0; i < tile.texels.size(); ++i) {
    auto [at, added] = entryOf.try_emplace(tile.texels[i], static_cast<uint8_t>(entryOf.size()));
    if (added && entryOf.size() > tile.colours.size()) {
      tile.entries.clear();
      break;
    }
    if (added) tile.colours[at->second] = tile.texels[i];
    tile.entries[i] = at->second;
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
  // Pixel (x, y) shows the texel under (cu + (x - w/2) du - (y - h/2) dv, cv + (x - w/2) dv +
  // (y - h/2) du); unsigned arithmetic wraps around the plane, whose tiles repeat every 65536
  // texels at most, so any sum of steps reaching a pixel gives that pixel's place exactly.
  // The frame is walked in small blocks: the texels one block reads lie near each other in
  // the tile at any turn, where a whole frame row may cross the tile many times. A plane of
  // entries is a quarter of the bytes to keep near.
  if (!tile.entries.empty()) {
    drawBlocks(frame, EntryReader{tile.entries.data(), tile.colours.data()}, tile, cu, cv, du, dv);
  } else {
    drawBlocks(frame, TexelReader{tile.texels.data()}, tile, cu, cv, du, dv);
  }
}

void advanceRotozoom(Rotozoom& rotozoom) {
  const int32_t step = rotozoom.phaseStep;
  rotozoom.turnPhase = wrapPhase(rotozoom.turnPhase + step);
  rotozoom.zoomPhase = wrapPhase(rotozoom.zoomPhase + step * 3 / 2);
  rotozoom.driftPhase = wrapPhase(rotozoom.driftPhase + step / 2);
}

}  // namespace gfx
