#include "gfx/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "assets/built_in_content.h"

namespace {

struct Bgra {
  uint8_t b, g, r, a;
  bool operator==(const Bgra&) const = default;
};

Bgra pixelAt(const gfx::Surface& s, int x, int y) {
  const uint8_t* p = s.pixels + (static_cast<size_t>(y) * s.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void setPixel(gfx::Surface& s, int x, int y, Bgra v) {
  uint8_t* p = s.pixels + (static_cast<size_t>(y) * s.width + x) * 4;
  p[0] = v.b;
  p[1] = v.g;
  p[2] = v.r;
  p[3] = v.a;
}

// A source whose every pixel names its own column and row, with full alpha.
gfx::Surface labelledImage(int w, int h) {
  gfx::Surface s;
  EXPECT_TRUE(s.create(w, h, 0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) setPixel(s, x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255});
  }
  return s;
}

gfx::Surface filled(int w, int h, Bgra v) {
  gfx::Surface s;
  EXPECT_TRUE(s.create(w, h, 0));
  s.fill(v.r, v.g, v.b, v.a);
  return s;
}

constexpr Bgra kBackground{1, 2, 3, 4};

TEST(SurfaceCreate, AllocatesAndReleases) {
  gfx::Surface s;
  ASSERT_TRUE(s.create(6, 4, 12));
  EXPECT_EQ(s.width, 6);
  EXPECT_EQ(s.height, 4);
  EXPECT_EQ(s.yOffset, 12);
  EXPECT_NE(s.pixels, nullptr);
  ASSERT_TRUE(s.create(2, 2, 3));  // a second create replaces the buffer
  EXPECT_EQ(s.width, 2);
  s.release();
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
}

TEST(SurfaceCreate, RefusesSizesItCannotHoldAndStaysEmpty) {
  struct Case {
    int32_t w, h;
  };
  for (Case c : {Case{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {std::numeric_limits<int32_t>::max(), 2},
                 {65536, 65536}}) {
    gfx::Surface s;
    ASSERT_TRUE(s.create(4, 4, 0));
    EXPECT_FALSE(s.create(c.w, c.h, 9)) << c.w << "x" << c.h;
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.yOffset, 9);  // stored before the allocation is tried
  }
}

TEST(SurfaceFill, StoresBgraBytesInEveryPixel) {
  struct Case {
    uint8_t r, g, b, a;
  };
  // Uniform bytes (the frame's clear) and mixed ones, on even and odd pixel counts:
  // an odd count still fills its last pixel.
  for (Case c : {Case{255, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9}, {1, 2, 3, 4}}) {
    for (int w : {4, 3}) {
      gfx::Surface s = filled(w, 3, {0xAA, 0xAA, 0xAA, 0xAB});
      s.fill(c.r, c.g, c.b, c.a);
      for (int i = 0; i < w * 3; ++i) {
        ASSERT_EQ(pixelAt(s, i % w, i / w), (Bgra{c.b, c.g, c.r, c.a})) << "pixel " << i << " of " << w << "x3";
      }
    }
  }
}

TEST(SurfaceFill, EmptySurfaceIsLeftAlone) {
  gfx::Surface s;
  s.fill(1, 2, 3, 4);
  EXPECT_EQ(s.pixels, nullptr);
}

// Copies a labelled 10x10 image to (x, y) of a 20x16 destination and checks every
// destination pixel: inside the placed image it shows the matching source pixel,
// elsewhere it is untouched.
void expectPlacedAt(int x, int y) {
  gfx::Surface dst = filled(20, 16, kBackground);
  gfx::Surface img = labelledImage(10, 10);
  dst.copyFrom(img, x, y);
  for (int dy = 0; dy < dst.height; ++dy) {
    for (int dx = 0; dx < dst.width; ++dx) {
      int64_t sx = int64_t{dx} - x, sy = int64_t{dy} - y;
      bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
      Bgra want = inside ? Bgra{static_cast<uint8_t>(sx), static_cast<uint8_t>(sy), 7, 255} : kBackground;
      ASSERT_EQ(pixelAt(dst, dx, dy), want) << "draw at " << x << "," << y << " pixel " << dx << "," << dy;
    }
  }
}

TEST(SurfaceCopyFrom, PlacesTheImageClippedToTheDestination) {
  struct Case {
    int x, y;
  };
  // Inside, every edge crossed, just outside each edge, and far away.
  for (Case c : {Case{0, 0}, {5, 3}, {-4, 0}, {17, 2}, {20, 0}, {0, 16}, {-10, 0}, {0, -10}, {-3, -7},
                 {14, 11}, {-9, 15}, {1000, -1000}, {-2147483647, 5}}) {
    expectPlacedAt(c.x, c.y);
  }
}

TEST(SurfaceCopyFrom, NegativeColumnShowsTheImagesRightPart) {
  gfx::Surface dst = filled(20, 16, kBackground);
  gfx::Surface img = labelledImage(10, 10);
  dst.copyFrom(img, -4, 0);
  EXPECT_EQ(pixelAt(dst, 0, 0).b, 4);  // source column 4 in destination column 0
  EXPECT_EQ(pixelAt(dst, 5, 0).b, 9);
  EXPECT_EQ(pixelAt(dst, 6, 0), kBackground);
}

TEST(SurfaceCopyFrom, CountsRowsFromTheTop) {
  gfx::Surface dst = filled(20, 16, kBackground);
  gfx::Surface img = labelledImage(10, 10);
  dst.copyFrom(img, 0, 0);
  EXPECT_EQ(pixelAt(dst, 0, 0).g, 0);  // top row on top row
  EXPECT_EQ(pixelAt(dst, 0, 9).g, 9);
  EXPECT_EQ(pixelAt(dst, 0, 10), kBackground);
}

// Both blits place the source's top-left corner on (x, y) and clip alike: the pixels an
// opaque copy changes are exactly those the blend of the same image changes.
TEST(SurfaceBlits, CopyAndBlendPlaceAndClipAlike) {
  struct Case {
    int x, y;
  };
  for (Case c : {Case{0, 0}, {5, 3}, {-4, -2}, {17, 13}, {-9, 15}, {19, 0}, {20, 0}, {0, 16}, {-10, 4}}) {
    gfx::Surface copied = filled(20, 16, {0, 0, 0, 0});
    gfx::Surface blended = filled(20, 16, {0, 0, 0, 0});
    gfx::Surface img = labelledImage(9, 10);  // odd width: the blend's last-column rule is taken too
    copied.copyFrom(img, c.x, c.y);
    blended.blendFrom(c.x, c.y, img, 0, 0, img.width, img.height);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 20; ++x) {
        ASSERT_EQ(pixelAt(copied, x, y) == Bgra{}, pixelAt(blended, x, y) == Bgra{})
            << "placed at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(SurfaceCopyFrom, CopiesAlphaAndTransparentPixelsOpaquely) {
  gfx::Surface dst = filled(4, 4, {9, 9, 9, 9});
  gfx::Surface img = filled(2, 2, {0, 0, 0, 0});
  dst.copyFrom(img, 1, 1);
  EXPECT_EQ(pixelAt(dst, 1, 1), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(dst, 0, 0), (Bgra{9, 9, 9, 9}));
}

TEST(SurfaceBlits, EmptySurfacesDrawNothing) {
  gfx::Surface empty;
  gfx::Surface dst = filled(4, 4, kBackground);
  dst.copyFrom(empty, 0, 0);
  dst.blendFrom(0, 0, empty, 0, 0, 4, 4);
  EXPECT_EQ(pixelAt(dst, 0, 0), kBackground);
  gfx::Surface img = labelledImage(2, 2);
  empty.copyFrom(img, 0, 0);
  empty.blendFrom(0, 0, img, 0, 0, 2, 2);
  EXPECT_EQ(empty.pixels, nullptr);
}

// Every (source channel, destination channel, alpha) triple through each way of
// running the paired row blend, against the one-pixel formula. Pixel k of a row carries
// destination value k in all four bytes; the row's source has channel value s and alpha a.
TEST(SurfaceBlend, PairedRowsMatchTheFormulaForEveryValue) {
  constexpr int kRow = 256;
  std::vector<uint8_t> src(kRow * 4), dst(kRow * 4);
  for (const gfx::PairedRowBlender& blender : gfx::pairedRowBlenders()) {
    for (int a = 0; a < 256; ++a) {
      for (int s = 0; s < 256; ++s) {
        for (int k = 0; k < kRow; ++k) {
          uint8_t* p = &src[k * 4];
          p[0] = static_cast<uint8_t>(s);
          p[1] = static_cast<uint8_t>(255 - s);
          p[2] = static_cast<uint8_t>(s ^ k);
          p[3] = static_cast<uint8_t>(a);
          std::memset(&dst[k * 4], k, 4);
        }
        blender.blend(dst.data(), src.data(), kRow);
        for (int k = 0; k < kRow; ++k) {
          for (int c = 0; c < 4; ++c) {
            uint8_t want = gfx::blendPairedChannel(src[k * 4 + c], static_cast<uint8_t>(k), static_cast<uint8_t>(a));
            ASSERT_EQ(dst[k * 4 + c], want)
                << blender.name << ": a=" << a << " s=" << int(src[k * 4 + c]) << " d=" << k;
          }
        }
      }
    }
  }
}

// Rows of random pixels with mixed, often transparent alphas, of every length up to a few
// steps of the widest blender, so each step width and tail is taken; the destination has
// runs of black, which the darkening passes over without writing.
TEST(SurfaceBlend, PairedRowsMatchTheFormulaOnRandomRowsOfAnyLength) {
  std::mt19937 random(12345);
  for (const gfx::PairedRowBlender& blender : gfx::pairedRowBlenders()) {
    for (int count = 0; count <= 72; ++count) {
      for (int trial = 0; trial < 50; ++trial) {
        std::vector<uint8_t> src(count * 4 + 4), dst(count * 4 + 4);
        for (auto& v : src) v = static_cast<uint8_t>(random());
        for (size_t i = 0; i < dst.size();) {
          const bool black = random() % 2 != 0;
          for (size_t run = 1 + random() % 96; run > 0 && i < dst.size(); --run, ++i) {
            dst[i] = black ? 0 : static_cast<uint8_t>(random());
          }
        }
        // Runs of transparent pixels, some longer than the widest step, between runs of
        // pixels with any alpha.
        bool transparent = random() % 2 != 0;
        for (int p = 0; p < count;) {
          int run = 1 + static_cast<int>(random() % 24);
          for (; run > 0 && p < count; --run, ++p) {
            if (transparent) src[p * 4 + 3] = 0;
          }
          transparent = !transparent;
        }
        std::vector<uint8_t> before = dst;
        blender.blend(dst.data(), src.data(), count);
        for (int i = 0; i < count * 4; ++i) {
          uint8_t a = src[(i / 4) * 4 + 3];
          ASSERT_EQ(dst[i], gfx::blendPairedChannel(src[i], before[i], a))
              << blender.name << ": count " << count << " byte " << i;
        }
        // The pixel after the row is never touched.
        ASSERT_EQ(std::memcmp(&dst[count * 4], &before[count * 4], 4), 0) << blender.name;

        dst = before;
        blender.darken(dst.data(), count);
        for (int i = 0; i < count * 4; ++i) {
          ASSERT_EQ(dst[i], gfx::blendPairedChannel(src[i], before[i], 0))
              << blender.name << ": darkened, count " << count << " byte " << i;
        }
        ASSERT_EQ(std::memcmp(&dst[count * 4], &before[count * 4], 4), 0) << blender.name;
      }
    }
  }
}

TEST(SurfaceBlend, EveryProcessorRunsAtLeastTheLaneArithmetic) {
  std::vector<gfx::PairedRowBlender> blenders = gfx::pairedRowBlenders();
  ASSERT_FALSE(blenders.empty());
  EXPECT_STREQ(blenders.front().name, "portable");
#ifdef __SSE2__
  EXPECT_GE(blenders.size(), 2u);
#endif
#ifdef QUORREL_EXPECT_WASM_BLEND
  // The browser build must blend with its own lanes, or these tests would miss them.
  EXPECT_STREQ(blenders.back().name, "wasm-simd128");
#endif
}

TEST(SurfaceBlend, WorkedValuesOfThePairedAndLastColumnRules) {
  struct Case {
    const char* what;
    uint8_t s, d, a;
    uint8_t paired, lastColumn;
  };
  for (Case c : {Case{"alpha 230 over 100", 200, 100, 230, 189, 189},
                 {"black alpha 230 over 255", 0, 255, 230, 24, 25},
                 {"transparent over 200", 77, 200, 0, 199, 200},
                 {"transparent over 1", 77, 1, 0, 0, 1},
                 {"transparent over 0", 77, 0, 0, 0, 0},
                 {"opaque 255", 255, 0, 255, 254, 255}}) {
    // A 3-wide blend: columns 0 and 1 take the paired rule, column 2 the last-column rule.
    gfx::Surface dst = filled(3, 1, {c.d, c.d, c.d, c.d});
    gfx::Surface src = filled(3, 1, {c.s, c.s, c.s, c.a});
    dst.blendFrom(0, 0, src, 0, 0, 3, 1);
    EXPECT_EQ(pixelAt(dst, 0, 0).r, c.paired) << c.what;
    EXPECT_EQ(pixelAt(dst, 1, 0).g, c.paired) << c.what;
    EXPECT_EQ(pixelAt(dst, 2, 0).b, c.lastColumn) << c.what;
    EXPECT_EQ(pixelAt(dst, 2, 0).a, c.d) << c.what << ": the last column keeps its alpha";
  }
}

TEST(SurfaceBlend, DestinationAlphaTakesThePairedFormula) {
  gfx::Surface dst = filled(2, 1, {255, 255, 255, 255});
  gfx::Surface src = filled(2, 1, {0, 0, 0, 0});
  dst.blendFrom(0, 0, src, 0, 0, 2, 1);
  EXPECT_EQ(pixelAt(dst, 0, 0), (Bgra{254, 254, 254, 254}));
  gfx::Surface black = filled(2, 1, {0, 0, 0, 0});
  black.blendFrom(0, 0, src, 0, 0, 2, 1);
  EXPECT_EQ(pixelAt(black, 1, 0), (Bgra{0, 0, 0, 0}));
  // Alpha 230 over dA 100: (230*230 + 100*25) >> 8 = 216.
  gfx::Surface dstA = filled(2, 1, {0, 0, 0, 100});
  gfx::Surface srcA = filled(2, 1, {0, 0, 0, 230});
  dstA.blendFrom(0, 0, srcA, 0, 0, 2, 1);
  EXPECT_EQ(pixelAt(dstA, 0, 0).a, 216);
}

TEST(SurfaceBlend, EachPixelOfAPairUsesItsOwnAlpha) {
  gfx::Surface dst = filled(2, 1, {100, 100, 100, 0});
  gfx::Surface src;
  ASSERT_TRUE(src.create(2, 1, 0));
  setPixel(src, 0, 0, {200, 200, 200, 255});
  setPixel(src, 1, 0, {200, 200, 200, 0});
  dst.blendFrom(0, 0, src, 0, 0, 2, 1);
  EXPECT_EQ(pixelAt(dst, 0, 0).b, 199);  // 200*255 >> 8
  EXPECT_EQ(pixelAt(dst, 1, 0).b, 99);   // 100*255 >> 8
}

TEST(SurfaceBlend, ClippedWidthOfOneUsesOnlyTheLastColumnRule) {
  gfx::Surface dst = filled(4, 1, {255, 255, 255, 255});
  gfx::Surface src = filled(4, 1, {0, 0, 0, 0});
  // Placed at column 3, only one column survives the clip: transparent leaves it as it is.
  dst.blendFrom(3, 0, src, 0, 0, 4, 1);
  EXPECT_EQ(pixelAt(dst, 3, 0), (Bgra{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(dst, 2, 0), (Bgra{255, 255, 255, 255}));
}

// A blend whose source rectangle pokes out of the source on the left and top: the
// source's own edges cut it, moving the destination start right and down.
TEST(SurfaceBlend, ClipsToTheDestinationThenToTheSource) {
  gfx::Surface dst = filled(8, 8, {10, 10, 10, 10});
  gfx::Surface src = labelledImage(4, 4);
  // Placed at column 1, row 2; source rectangle (-1, -1) 4x4.
  dst.blendFrom(1, 2, src, -1, -1, 4, 4);
  // Source (0, 0) lands on destination (2, 3); 3x3 pixels are blended, paired part
  // columns 2-3, last column 4.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x <= 4 && y >= 3 && y <= 5;
      Bgra got = pixelAt(dst, x, y);
      if (!inside) {
        ASSERT_EQ(got, (Bgra{10, 10, 10, 10})) << x << "," << y;
        continue;
      }
      auto sx = static_cast<uint8_t>(x - 2), sy = static_cast<uint8_t>(y - 3);
      if (x == 4) {  // last column: opaque source taken as it is, alpha kept
        ASSERT_EQ(got, (Bgra{sx, sy, 7, 10})) << x << "," << y;
      } else {
        ASSERT_EQ(got, (Bgra{gfx::blendPairedChannel(sx, 10, 255), gfx::blendPairedChannel(sy, 10, 255),
                             gfx::blendPairedChannel(7, 10, 255), gfx::blendPairedChannel(255, 10, 255)}))
            << x << "," << y;
      }
    }
  }
}

TEST(SurfaceBlend, RectanglesOutsideEitherSurfaceDrawNothing) {
  gfx::Surface src = labelledImage(4, 4);
  struct Case {
    int x, y, srcX, srcY, w, h;
  };
  for (Case c : {Case{9, 0, 0, 0, 4, 4}, {-5, 0, 0, 0, 4, 4}, {0, 9, 0, 0, 4, 4}, {0, -9, 0, 0, 4, 4},
                 {0, 0, 4, 0, 4, 4}, {0, 0, 0, 4, 4, 4}, {0, 0, -4, 0, 4, 4}, {0, 0, 0, 0, 0, 4},
                 {0, 0, 0, 0, 4, -3}, {2147483647, 0, 0, 0, 2147483647, 4}, {-2147483647, 0, 0, 0, 4, 4}}) {
    gfx::Surface dst = filled(8, 8, kBackground);
    dst.blendFrom(c.x, c.y, src, c.srcX, c.srcY, c.w, c.h);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(pixelAt(dst, i % 8, i / 8), kBackground) << "case x=" << c.x;
  }
}

// Runs are visible pixels widened to whole column steps, joined across gaps narrower than
// kShortestGap and split at wider ones; the last may end at the image's edge.
TEST(VisibleRuns, CoverTheVisiblePixelsInWholeStepsSplitAtWideGaps) {
  static_assert(gfx::VisibleRuns::kColumnStep == 8 && gfx::VisibleRuns::kShortestGap == 16, "the cases below");
  gfx::Surface image = filled(83, 3, {0, 0, 0, 0});
  // Row 0: 2..5 widen to [0, 8); 23 to [16, 24), 8 columns on: joined; 40 to [40, 48), 16
  // columns on: split; 81 to [80, 83) at the edge.
  for (int x : {2, 3, 4, 5, 23, 40, 81}) setPixel(image, x, 0, {0, 0, 0, 230});
  // Row 1: a coloured pixel with alpha 0 (transparent) and a black one with alpha 1.
  setPixel(image, 10, 1, {255, 255, 255, 0});
  setPixel(image, 42, 1, {0, 0, 0, 1});
  // Row 2 stays transparent.
  const gfx::VisibleRuns runs = gfx::findVisibleRuns(image);
  EXPECT_EQ(runs.width(), 83);
  EXPECT_EQ(runs.height(), 3);
  using Pairs = std::vector<std::pair<int32_t, int32_t>>;
  auto asPairs = [&](int32_t y) {
    Pairs pairs;
    for (const gfx::VisibleRuns::Run& run : runs.row(y)) pairs.emplace_back(run.start, run.length);
    return pairs;
  };
  EXPECT_EQ(asPairs(0), (Pairs{{0, 24}, {40, 8}, {80, 3}}));
  EXPECT_EQ(asPairs(1), (Pairs{{40, 8}}));
  EXPECT_TRUE(runs.row(2).empty());
  EXPECT_TRUE(runs.row(-1).empty());
  EXPECT_TRUE(runs.row(3).empty());
  EXPECT_TRUE(gfx::findVisibleRuns(gfx::Surface{}).row(0).empty());
  EXPECT_EQ(gfx::findVisibleRuns(gfx::Surface{}).overBlack(), nullptr);
}

// Blending through runs must give the bytes of blending the whole rectangle, wherever the
// image lands: random images with transparent holes of every width (alpha 230 as the logo
// has, and any other), odd and even widths, placed to be clipped on every side so that the
// paired part and the odd last column start and end inside runs and gaps alike.
TEST(VisibleRuns, BlendGivesTheBytesOfTheWholeRectangle) {
  std::mt19937 random(2024);
  auto randomImage = [&](int w, int h) {
    gfx::Surface image;
    EXPECT_TRUE(image.create(w, h, 0));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w;) {
        const int kind = static_cast<int>(random() % 3);  // hole, logo colour, any alpha
        for (int run = 1 + static_cast<int>(random() % 40); run > 0 && x < w; --run, ++x) {
          const auto channel = [&] { return static_cast<uint8_t>(random()); };
          const uint8_t alpha = kind == 0 ? 0 : kind == 1 ? 230 : channel();
          setPixel(image, x, y, {channel(), channel(), channel(), alpha});
        }
      }
    }
    return image;
  };
  auto randomFrame = [&](int w, int h) {
    gfx::Surface frame;
    EXPECT_TRUE(frame.create(w, h, 0));
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    for (size_t i = 0; i < bytes;) {
      // What the logo covers is mostly black, with a lone lit byte here and there.
      const bool black = random() % 2 != 0;
      for (size_t run = 1 + random() % 400; run > 0 && i < bytes; --run, ++i) {
        const bool lit = !black || random() % 97 == 0;
        frame.pixels[i] = lit ? static_cast<uint8_t>(1 + random() % 255) : 0;
      }
    }
    return frame;
  };
  for (int w : {1, 2, 3, 7, 16, 33, 64, 65, 99}) {
    for (int trial = 0; trial < 30; ++trial) {
      const int h = 1 + static_cast<int>(random() % 9);
      const gfx::Surface image = randomImage(w, h);
      const gfx::VisibleRuns runs = gfx::findVisibleRuns(image);
      const int frameW = 20 + static_cast<int>(random() % 60), frameH = 1 + static_cast<int>(random() % 12);
      const gfx::Surface frame = randomFrame(frameW, frameH);
      const int x = static_cast<int>(random() % (frameW + w + 4)) - w - 2;
      const int y = static_cast<int>(random() % (frameH + h + 4)) - h - 2;
      gfx::Surface whole = filled(frameW, frameH, {}), visible = filled(frameW, frameH, {});
      const size_t bytes = static_cast<size_t>(frameW) * frameH * 4;
      std::memcpy(whole.pixels, frame.pixels, bytes);
      std::memcpy(visible.pixels, frame.pixels, bytes);
      whole.blendFrom(x, y, image, 0, 0, w, h);
      visible.blendVisibleFrom(x, y, image, runs);
      ASSERT_EQ(std::memcmp(whole.pixels, visible.pixels, bytes), 0)
          << w << "x" << h << " image at " << x << "," << y << " on " << frameW << "x" << frameH;
    }
  }
}

// Runs found in another image, or in none, are not trusted to describe this one.
TEST(VisibleRuns, RunsOfAnotherSizeBlendTheWholeRectangle) {
  gfx::Surface image = filled(6, 2, {50, 60, 70, 230});
  gfx::Surface narrower = filled(4, 2, {0, 0, 0, 0});
  std::vector<gfx::VisibleRuns> others;
  others.push_back(gfx::findVisibleRuns(narrower));
  others.push_back(gfx::findVisibleRuns(gfx::Surface{}));
  for (const gfx::VisibleRuns& runs : others) {
    gfx::Surface want = filled(8, 4, kBackground), got = filled(8, 4, kBackground);
    want.blendFrom(1, 1, image, 0, 0, 6, 2);
    got.blendVisibleFrom(1, 1, image, runs);
    ASSERT_EQ(std::memcmp(want.pixels, got.pixels, 8 * 4 * 4), 0);
  }
}

TEST(SurfaceLoadGlyph, DecodesTheSheetTopRowFirstWithFontAlpha) {
  const assets::FontContent font = assets::builtInContent().font;
  gfx::Surface glyph;
  ASSERT_TRUE(glyph.create(8, 3, 0));
  glyph.loadGlyph(font, 5, 1);  // y 1 is the sheet's top row, stored last
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 8; ++j) {
      uint8_t index = font.sheet[(255 - i) * font.sheetWidth + 5 + j];
      const uint8_t* bgr = &font.palette[index * 3];
      bool black = bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0;
      EXPECT_EQ(pixelAt(glyph, j, i), (Bgra{bgr[0], bgr[1], bgr[2], static_cast<uint8_t>(black ? 0 : 100)}));
    }
  }
}

TEST(SurfaceLoadGlyph, PaletteIndexZeroIsTransparentAndTheOthersHalfOpaque) {
  // Indices 1..9 of the font palette are all coloured; index 0 is the black background.
  const assets::FontContent font = assets::builtInContent().font;
  ASSERT_EQ(font.palette.size(), 30u);
  for (int index = 0; index < 10; ++index) {
    const uint8_t* bgr = &font.palette[index * 3];
    bool black = bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0;
    EXPECT_EQ(black, index == 0) << "palette entry " << index;
  }
}

TEST(SurfaceLoadGlyph, ReadsOutsideTheSheetAsBackground) {
  gfx::Surface glyph;
  ASSERT_TRUE(glyph.create(4, 2, 0));
  glyph.loadGlyph(assets::builtInContent().font, 318, 0);  // row 0 lies above the sheet; columns 320 on lie right of it
  EXPECT_EQ(pixelAt(glyph, 2, 0), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(glyph, 3, 1), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(glyph, 3, 0), (Bgra{0, 0, 0, 0}));
}

// Content that never passed its checks: colours past the palette's end and pixels past
// the image's end decode as transparent black instead of being read.
TEST(SurfaceLoadGlyph, ReadsColoursAndPixelsTheContentLacksAsBackground) {
  assets::FontContent font;
  font.sheetWidth = 3;
  font.sheetHeight = 2;
  font.sheet = {1, 7, 1, 1};  // two pixels short of 3 x 2; index 7 is past the palette
  font.palette = {0, 0, 0, 10, 20, 30};
  gfx::Surface glyph;
  ASSERT_TRUE(glyph.create(3, 2, 0));
  glyph.loadGlyph(font, 0, 1);
  // The top row is stored last, so it is the one the sheet is short of.
  EXPECT_EQ(pixelAt(glyph, 0, 0), (Bgra{10, 20, 30, 100}));
  EXPECT_EQ(pixelAt(glyph, 1, 0), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(glyph, 2, 0), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(glyph, 0, 1), (Bgra{10, 20, 30, 100}));
  EXPECT_EQ(pixelAt(glyph, 1, 1), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(glyph, 2, 1), (Bgra{10, 20, 30, 100}));

  assets::LogoContent logo{2, 1, {1, 2}, {0, 0, 0, 40, 50, 60}};
  gfx::Surface image;
  ASSERT_TRUE(image.create(2, 1, 0));
  image.loadLogo(logo);
  EXPECT_EQ(pixelAt(image, 0, 0), (Bgra{40, 50, 60, 230}));
  EXPECT_EQ(pixelAt(image, 1, 0), (Bgra{0, 0, 0, 0}));
}

TEST(SurfaceLoadLogo, DecodesBottomRowFirstWithLogoAlpha) {
  const assets::LogoContent content = assets::builtInContent().logo;
  gfx::Surface logo;
  ASSERT_TRUE(logo.create(content.width, content.height, 0));
  logo.loadLogo(content);
  for (int i : {0, 1, 150, 299}) {
    for (int j = 0; j < content.width; ++j) {
      uint8_t index = content.image[(299 - i) * content.width + j];
      const uint8_t* bgr = &content.palette[index * 3];
      bool black = bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0;
      ASSERT_EQ(pixelAt(logo, j, i), (Bgra{bgr[0], bgr[1], bgr[2], static_cast<uint8_t>(black ? 0 : 230)}))
          << j << "," << i;
    }
  }
}

}  // namespace
