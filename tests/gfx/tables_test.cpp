#include "gfx/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "gfx/random.h"

namespace {

TEST(SineTable, HoldsTruncatedSineOfAmplitudeThousand) {
  struct Case {
    int index;
    int32_t value;
  };
  for (Case c : {Case{0, 0}, {1, 15}, {2, 31}, {50, 707}, {100, 1000}, {200, 0}, {300, -1000}, {399, -15}}) {
    EXPECT_EQ(gfx::SineTable[c.index], c.value) << "entry " << c.index;
  }
}

TEST(SineTable, AnyPhaseReducesToATableEntry) {
  EXPECT_EQ(gfx::sineAt(500), gfx::SineTable[100]);
  EXPECT_EQ(gfx::sineAt(-1), gfx::SineTable[399]);
  EXPECT_EQ(gfx::sineAt(-400), gfx::SineTable[0]);
}

TEST(GradientTable, RunsThroughFiveColourRampsAndCloses) {
  struct Case {
    int index;
    uint8_t r, g, b;
  };
  for (Case c : {Case{0, 255, 0, 0}, {10, 204, 51, 0}, {49, 6, 249, 0}, {50, 0, 255, 0}, {125, 128, 128, 127},
                 {150, 0, 0, 255}, {200, 255, 0, 255}, {249, 255, 0, 6}}) {
    const gfx::GradientColour& colour = gfx::GradientTable[c.index];
    EXPECT_EQ(colour.r, c.r) << "entry " << c.index;
    EXPECT_EQ(colour.g, c.g) << "entry " << c.index;
    EXPECT_EQ(colour.b, c.b) << "entry " << c.index;
  }
}

TEST(DepthShadeTable, UsesTheSinglePrecisionShadeStep) {
  gfx::buildStarfieldTables();
  struct Case {
    int z;
    uint32_t bright, blue;
  };
  // 40 and 41 are the depths where an exact 1.275 would give other shades.
  for (Case c : {Case{1, 254, 254}, {4, 251, 250}, {40, 205, 204}, {41, 203, 203}, {100, 128, 128},
                 {150, 65, 64}, {200, 1, 1}}) {
    EXPECT_EQ(gfx::DepthShadeTable[c.z], (c.bright << 16) | (c.bright << 8) | c.blue) << "depth " << c.z;
  }
  // As a pixel: B, G, R, A = 254, 254, 254, 0.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&gfx::DepthShadeTable[1]);
  EXPECT_EQ(bytes[0], 254);
  EXPECT_EQ(bytes[1], 254);
  EXPECT_EQ(bytes[2], 254);
  EXPECT_EQ(bytes[3], 0);
}

TEST(RandomTable, HasTheFixedEndsAndSpread) {
  const int32_t head[] = {882, 115, 244, 143, 124, 130, 11, 964, 93, 41};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), gfx::RandomTable));
  EXPECT_EQ(gfx::RandomTable[gfx::kRandomTableSize - 1], 442);
  EXPECT_TRUE(std::all_of(gfx::RandomTable, gfx::RandomTable + gfx::kRandomTableSize, [](int32_t v) { return v >= 0 && v <= 999; }));
  EXPECT_EQ(std::set<int32_t>(gfx::RandomTable, gfx::RandomTable + gfx::kRandomTableSize).size(), 391u);
}

TEST(TableRandom, ReadsTheEntryAfterTheCursorScaledToTheRange) {
  for (int seed = 0; seed < gfx::kRandomTableSize; ++seed) {
    int next = (seed + 1) % gfx::kRandomTableSize;  // 499 wraps to entry 0
    int32_t value = gfx::RandomTable[next];
    gfx::TableRandom random{seed};
    EXPECT_EQ(gfx::tableRandom(random, 2), value >= 500 ? 1 : 0) << "entry " << next;
    EXPECT_EQ(random.randomCursor, next);
    random.randomCursor = seed;
    EXPECT_EQ(gfx::tableRandom(random, 640), 640 * value / 1000) << "entry " << next;
  }
}

TEST(RandomMod, ReproducesTheUnseededCRuntimeSequence) {
  gfx::RuntimeRandom random;
  // rand() of the Windows C runtime after srand(1), or never seeded.
  for (int32_t expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}) {
    EXPECT_EQ(gfx::randomMod(random, 32768), expected);
  }
  gfx::RuntimeRandom fresh;
  EXPECT_EQ(gfx::randomMod(fresh, 640), 41);
  EXPECT_EQ(gfx::randomMod(fresh, 480), 18467 % 480);
}

// Each generator is its own: drawing from one leaves another where it was.
TEST(RandomSources, GeneratorsKeepTheirOwnPlace) {
  gfx::RuntimeRandom first, second;
  gfx::randomMod(first, 32768);
  EXPECT_EQ(gfx::randomMod(second, 32768), 41);
  EXPECT_EQ(gfx::randomMod(first, 32768), 18467);

  gfx::TableRandom a{10}, b{10};
  gfx::tableRandom(a, 1000);
  EXPECT_EQ(gfx::tableRandom(b, 1000), gfx::RandomTable[11]);
  EXPECT_EQ(a.randomCursor, 11);
}

}  // namespace
