// The rotozoom: a picture (the logo or one of the show's) laid on a dark checkerboard, tiled
// over the plane, and that plane turned and zoomed in and out under the frame while its
// middle drifts. It covers the whole frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/effect_tables.h"

namespace assets {
struct LogoContent;
}  // namespace assets

namespace gfx {

class Surface;

// One tile of the plane: the picture in the middle of a checkerboard, both sides powers of
// two so that the plane repeats by masking.
struct RotozoomTile {
  int32_t widthBits = 0;   // the tile is 1 << widthBits columns wide
  int32_t heightBits = 0;  // and 1 << heightBits rows high
  std::vector<uint32_t> texels;  // top row first, pixels as the frame holds them (alpha 0)
  // The same plane as entries of colours, where it has no more than 256 of them (else
  // empty): a quarter of the bytes, which the rotozoom reads from the processor's nearer
  // caches.
  std::vector<uint8_t> entries;
  std::array<uint32_t, 256> colours{};
};

// The tile of a picture checked as a logo is (up to 640 x 300): its black pixels show the
// checkerboard, as they would show the scene under the logo. An empty tile when the picture
// has no pixels.
RotozoomTile makeRotozoomTile(const assets::LogoContent& picture);

struct Rotozoom {
  int32_t widest = 100;  // the zoom at its widest, percent (10..400); at its narrowest a third of it
  int32_t phaseStep = kPhaseOne;
  int32_t turnPhase = 0;
  int32_t zoomPhase = 0;
  int32_t driftPhase = 0;
};

void startRotozoom(Rotozoom& rotozoom, int32_t widest, int32_t phaseStep);
// Writes every pixel of the frame (alpha 0) from tile's plane, unless the tile is empty:
// nothing needs clearing first.
void drawRotozoom(const Rotozoom& rotozoom, const RotozoomTile& tile, Surface& frame);
void advanceRotozoom(Rotozoom& rotozoom);

}  // namespace gfx
