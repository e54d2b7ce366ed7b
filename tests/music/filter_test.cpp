// IT's resonant filter: its coefficients over the cutoff and resonance, and a filtered render
// through the player, pinned to its bytes so that every build can be held to them.
#include "mixer/filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "music/player.h"
#include "music/sequencer.h"
#include "music/xm_loader.h"
#include "tests/music/it_writer.h"

namespace {

// The filter's gain at DC (z = 1) and at half the output rate (z = -1).
double gainAt(const mixer::VoiceFilter& f, double z) { return f.a0 / (1.0 - f.b0 / z - f.b1 / (z * z)); }

TEST(ResonantFilter, PassesWhatLiesBelowTheCutoffAndHoldsBackWhatLiesAbove) {
  struct Case {
    int cutoff, factor, resonance;
    double nyquistBelow;  // the gain at half the rate stays below this
  };
  const Case cases[] = {
      {0, 512, 0, 1e-4},      // 130 Hz
      {64, 512, 0, 0.02},     // about 840 Hz
      {127, 512, 0, 0.5},     // about 5 kHz
      {127, 256, 0, 0.02},    // the envelope halfway: as cutoff 64
      {64, 512, 127, 0.05},   // resonant
      {127, 0, 0, 1e-4},      // the envelope closed: as cutoff 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutoff * 1000 + c.resonance);
    mixer::VoiceFilter f = {};
    mixer::setFilter(f, c.cutoff, c.factor, c.resonance, 44100);
    EXPECT_TRUE(f.on);
    EXPECT_NEAR(gainAt(f, 1.0), 1.0, 1e-3);  // the float coefficients round a little
    EXPECT_LT(std::abs(gainAt(f, -1.0)), c.nyquistBelow);
  }
  // Out-of-range values are held to the ranges; a higher cutoff lets more through.
  mixer::VoiceFilter low = {}, high = {}, held = {};
  mixer::setFilter(low, 20, 512, 0, 44100);
  mixer::setFilter(high, 100, 512, 0, 44100);
  mixer::setFilter(held, 500, 9999, -5, 44100);
  EXPECT_LT(std::abs(gainAt(low, -1.0)), std::abs(gainAt(high, -1.0)));
  mixer::VoiceFilter top = {};
  mixer::setFilter(top, 127, 512, 0, 44100);
  EXPECT_EQ(std::memcmp(&held, &top, sizeof held), 0);
}

// Renders a one-note IT module whose effect column holds `first` and `second` (letter, value)
// on its first two rows, and gives the frames.
std::vector<float> renderFiltered(std::pair<uint8_t, uint8_t> first, std::pair<uint8_t, uint8_t> second,
                                  int32_t framesPerCall = 8192) {
  ittest::ModulePlan plan;
  ittest::SamplePlan sample;
  for (int k = 0; k < 256; ++k) sample.values.push_back(static_cast<int16_t>(k % 32 < 16 ? 90 : -90));  // a square
  sample.loop = true, sample.loopBegin = 0, sample.loopEnd = 256;
  plan.samples = {sample};
  std::vector<uint8_t> packed = {0x81, 0x0B, 60, 1, first.first, first.second, 0};
  if (second.first != 0) packed.insert(packed.end(), {0x81, 0x08, second.first, second.second});
  packed.push_back(0);
  plan.patterns = {{8, packed}};
  const base::Result<music::LoadedModule> loaded = music::loadSongBytes(ittest::writeIt(plan));
  if (!loaded) return {};
  music::Player player;
  music::startPlayer(player, **loaded, 44100);
  std::vector<float> frames(2 * 8192);
  for (int32_t done = 0; done < 8192; done += framesPerCall) {
    music::render(player, frames.data() + 2 * done, std::min(framesPerCall, 8192 - done));
  }
  return frames;
}

uint64_t fnv1a(const std::vector<float>& values) {
  uint64_t hash = 14695981039346656037ull;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      hash ^= (bits >> (8 * b)) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

constexpr uint8_t kZ = 26;

TEST(ResonantFilter, FiltersAnItVoiceToTheSameBytesEverywhere) {
  const std::vector<float> plain = renderFiltered({0, 0}, {0, 0});
  const std::vector<float> open = renderFiltered({kZ, 0x7F}, {kZ, 0x80});  // cutoff 127, no resonance
  const std::vector<float> filtered = renderFiltered({kZ, 0x30}, {kZ, 0x8C});
  ASSERT_EQ(plain.size(), 2u * 8192);
  EXPECT_EQ(plain, open);  // an open filter is no filter: the voice keeps the plain paths
  EXPECT_NE(plain, filtered);
  // A low cutoff takes the square's edges off: fewer large steps from frame to frame.
  const auto edges = [](const std::vector<float>& v) {
    int count = 0;
    for (size_t k = 2; k < v.size(); k += 2) count += std::abs(v[k] - v[k - 2]) > 1000.0f;
    return count;
  };
  EXPECT_LT(edges(filtered), edges(plain) / 4);
  // The filter carries its state from one call to the next: the frames do not depend on how
  // the output is cut up.
  EXPECT_EQ(renderFiltered({kZ, 0x30}, {kZ, 0x8C}, 997), filtered);
  EXPECT_EQ(fnv1a(filtered), 0xd9125d4746b8129dull) << std::hex << fnv1a(filtered);
}

}  // namespace
