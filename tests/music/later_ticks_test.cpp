#include "music/later_ticks.h"

#include <gtest/gtest.h>

#include <vector>

#include "music/effect_steps.h"
#include "music/instrument_tick.h"
#include "music/xm_loader.h"
#include "tests/music/replay_fixture.h"

using namespace xmtest;
using enum music::ChannelRequest;

namespace {

std::vector<int> offsets(const std::vector<TickState>& ticks) {
  std::vector<int> out;
  for (const TickState& s : ticks) out.push_back(s.periodOffset);
  return out;
}

std::vector<int> periods(const std::vector<TickState>& ticks) {
  std::vector<int> out;
  for (const TickState& s : ticks) out.push_back(s.period);
  return out;
}

}  // namespace

TEST(LaterTicks, ArpeggioStepsThroughThreeNotesInBothTables) {
  struct Case {
    const char* name;
    uint16_t flags;
    std::vector<int> offsets;
  };
  const Case cases[] = {
      {"amiga", 0, {0, 1439 - 1712, 1142 - 1712, 0, 1439 - 1712, 1142 - 1712}},
      {"linear", 1, {0, 192, 448, 0, 192, 448}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan = oneChannelModule({{0, 0, cell(49, 1, 0x0, 0x37)}});
    plan.flags = c.flags;
    Replay replay(plan);
    const std::vector<TickState> ticks = replay.run(6);
    EXPECT_EQ(offsets(ticks), c.offsets);
    for (const TickState& s : ticks) EXPECT_TRUE(s.requests.has(kFrequency));
    EXPECT_EQ(ticks[5].period, c.flags ? 4608 : 1712);
  }
}

TEST(LaterTicks, NothingRequestedWithoutAnEffect) {
  Replay replay(oneChannelModule({{0, 0, cell(49, 1, 0x0, 0x00)}, {1, 0, cell(0, 0, 0x8, 0x80)}}, 4, 3));
  const std::vector<TickState> ticks = replay.run(6);
  for (int t : {1, 2, 4, 5}) EXPECT_EQ(ticks[t].requests, music::ChannelRequests{}) << t;
}

TEST(LaterTicks, PortamentoSlidesWithinItsLimits) {
  struct Case {
    const char* name;
    std::vector<CellPlan> cells;
    int startPeriod;  // forced after tick 0; 0 keeps the note's
    std::vector<int> periods;
  };
  const Case cases[] = {
      {"up by 4 per unit of speed", {{0, 0, cell(49, 1, 0x1, 0x02)}}, 0, {1712, 1704, 1696, 1688}},
      {"up stops at 56", {{0, 0, cell(49, 1, 0x1, 0x02)}}, 60, {1712, 56, 56, 56}},
      {"down has no musical limit", {{0, 0, cell(49, 1, 0x2, 0x40)}}, 0, {1712, 1968, 2224, 2480}},
      {"down stops before overflowing",
       {{0, 0, cell(49, 1, 0x2, 0x40)}},
       music::kMaximumPortaPeriod - 100,
       {1712, music::kMaximumPortaPeriod, music::kMaximumPortaPeriod, music::kMaximumPortaPeriod}},
      {"up with no speed yet stays", {{0, 0, cell(49, 1, 0x1, 0x00)}}, 0, {1712, 1712, 1712, 1712}},
      {"down with no speed yet stays", {{0, 0, cell(49, 1, 0x2, 0x00)}}, 0, {1712, 1712, 1712, 1712}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(oneChannelModule(c.cells));
    std::vector<TickState> ticks = {replay.step()};
    if (c.startPeriod) replay.channel().period = c.startPeriod;
    for (int t = 1; t < 4; ++t) {
      ticks.push_back(replay.step());
      EXPECT_EQ(ticks.back().requests, kFrequency);
    }
    EXPECT_EQ(periods(ticks), c.periods);
  }
}

// A tracker's period is a 16-bit word: up stops at 1, down holds at 31999 only while the
// word still reads as positive, and slides on round the word from past 32767.
TEST(LaterTicks, TrackerPortamentoFollowsItsSixteenBitPeriod) {
  struct Case {
    const char* name;
    music::Cell cell;
    int startPeriod;
    std::vector<int> periods;
  };
  const Case cases[] = {
      {"up stops at 1", cell(49, 1, 0x1, 0x02), 5, {1712, 1, 1, 1}},
      {"down holds at 31999", cell(49, 1, 0x2, 0x40), 31500, {1712, 31756, 31999, 31999}},
      {"down from past 32767 goes round", cell(49, 1, 0x2, 0xFF), 64000, {1712, 65020, 504, 1524}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan = oneChannelModule({{0, 0, c.cell}});
    plan.tracker = "FastTracker v2.00";
    Replay replay(plan);
    std::vector<TickState> ticks = {replay.step()};
    replay.channel().period = c.startPeriod;
    for (int t = 1; t < 4; ++t) ticks.push_back(replay.step());
    EXPECT_EQ(periods(ticks), c.periods);
  }
}

TEST(LaterTicks, TonePortamentoStopsOnItsTarget) {
  Replay replay(oneChannelModule({{0, 0, cell(49, 1)}, {1, 0, cell(50, 0, 0x3, 0x10)}}, 4, 4));
  replay.run(4);
  const std::vector<TickState> ticks = replay.run(4);
  EXPECT_EQ(periods(ticks), (std::vector<int>{1712, 1648, 1615, 1615}));
  for (int t = 1; t < 4; ++t) EXPECT_EQ(ticks[t].requests, kFrequency);

  music::Channel up{};
  up.period = 100;
  up.tonePortaTarget = 130;
  up.tonePortaSpeed = 5;
  music::slideToNote(up);
  EXPECT_EQ(up.period, 120);
  music::slideToNote(up);
  EXPECT_EQ(up.period, 130);
}

TEST(LaterTicks, VibratoRunsThroughItsCycle) {
  Replay replay(oneChannelModule({{0, 0, cell(49, 1, 0x4, 0x8F)}}, 4, 10));
  const std::vector<TickState> ticks = replay.run(10);
  // Positions sounded: 0 on tick 0 and tick 1, then 8, 16, 24, -32, -24, -16, -8, 0.
  EXPECT_EQ(offsets(ticks), (std::vector<int>{0, 0, -84, -116, -84, 0, 84, 116, 84, 0}));
  EXPECT_EQ(replay.channel().vibratoPosition, 8);
  for (const TickState& s : ticks) EXPECT_EQ(s.period, 1712);

  Replay still(oneChannelModule({{0, 0, cell(49, 1, 0x4, 0x0F)}}, 4, 4));
  still.step();
  still.channel().vibratoPosition = 16;
  EXPECT_EQ(offsets(still.run(3)), (std::vector<int>{-116, -116, -116}));
}

TEST(LaterTicks, VolumeSlides) {
  struct Case {
    const char* name;
    uint8_t effect, parameter, startVolume;
    std::vector<int> volumes;
  };
  const Case cases[] = {
      {"up wins when both nibbles are set", 0xA, 0x42, 20, {20, 24, 28, 32}},
      {"down stops at 0", 0xA, 0x07, 20, {20, 13, 6, 0}},
      {"up stops at 64", 0xA, 0xF0, 40, {40, 55, 64, 64}},
      {"vibrato and volume slide share the memory", 0x6, 0x02, 20, {20, 18, 16, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(oneChannelModule({{0, 0, cell(49, 1, c.effect, c.parameter)}}, 4, 4,
                                   plainSample(c.startVolume)));
    std::vector<int> volumes;
    for (const TickState& s : replay.run(4)) {
      volumes.push_back(s.volume);
      EXPECT_TRUE(s.requests.has(kVolume));
    }
    EXPECT_EQ(volumes, c.volumes);
  }
}

TEST(LaterTicks, ReleasedNoteFadesEveryTick) {
  Replay replay(oneChannelModule({{0, 0, cell(49, 1)}, {1, 0, cell(255)}}, 4, 3,
                                 sustainedInstrument(0x100)));
  replay.run(3);
  std::vector<int> fades;
  for (int t = 0; t < 5; ++t) {
    const TickState s = replay.step();
    fades.push_back(replay.channel().fadeVolume);
    EXPECT_TRUE(s.requests.has(kVolume));
  }
  EXPECT_EQ(fades, (std::vector<int>{65024, 64512, 64000, 63488, 62976}));
}

TEST(LaterTicks, TonePortamentoWithVolumeSlide) {
  Replay replay(oneChannelModule({
                    {0, 0, cell(49, 1, 0xC, 0x20)},
                    {1, 0, cell(50, 0, 0x3, 0x10)},
                    {2, 0, cell(49, 0, 0x5, 0x01)},
                },
                4, 3));
  replay.run(6);
  const std::vector<TickState> ticks = replay.run(3);
  EXPECT_EQ(periods(ticks), (std::vector<int>{1615, 1679, 1712}));
  EXPECT_FALSE(ticks[0].requests.has(kStart) || ticks[0].requests.has(kFrequency));
  EXPECT_EQ(ticks[2].volume, 30);
  EXPECT_EQ(replay.channel().note, 48);
}

TEST(LaterTicks, InstrumentVibratoSwingsByItsDepthInPeriodUnits) {
  // The wave peaks at 63 (sine) or 64; a depth of d swings the period by at most d units,
  // toward 0 where it divides unevenly; the sweep ramps the depth up over its ticks.
  struct Case {
    uint8_t type, sweep, depth, rate;
    std::vector<int> offsets;
  };
  const Case cases[] = {
      {0, 0, 15, 64, {0, 14, 0, -14, 0}},  // sine: 63 x 15 / 64 = 14.8
      {1, 0, 8, 64, {8, 8, -8, -8, 8}},    // square
      {3, 0, 15, 64, {15, 7, 0, -7, 15}},   // ramp down: 32 x 15 / 64 = 7.5
      {1, 2, 8, 0, {4, 8, 8, 8, 8}},       // sweep of 2 ticks: half depth, then full
      {0, 0, 1, 64, {0, 0, 0, 0, 0}},      // 63 / 64 truncates to nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " depth " << int(c.depth));
    music::Instrument instrument{};
    instrument.vibratoWaveform = static_cast<music::AutoVibratoWaveform>(c.type);
    instrument.vibratoSweep = c.sweep;
    instrument.vibratoDepth = c.depth;
    instrument.vibratoRate = c.rate;
    music::Channel channel{};
    music::restartInstrument(channel, instrument);
    std::vector<int> got;
    for (int t = 0; t < 5; ++t) {
      channel.periodOffset = 0;
      music::instrumentTick(channel, instrument, music::playRulesFor(music::TrackerFamily::kFastTracker));
      got.push_back(channel.periodOffset);
    }
    EXPECT_EQ(got, c.offsets);
  }
}
