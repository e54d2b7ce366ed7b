#include "music/sequencer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/music/replay_fixture.h"

using namespace xmtest;

namespace {

std::vector<std::pair<int, int>> positions(Replay& replay, int ticks) {
  std::vector<std::pair<int, int>> out;
  for (const TickState& s : replay.run(ticks)) out.emplace_back(s.order, s.row);
  return out;
}

ModulePlan orderModule(uint16_t songLength, uint16_t restart, std::vector<uint16_t> rows,
                       uint16_t tempo = 1) {
  ModulePlan plan;
  plan.tempo = tempo;
  plan.songLength = songLength;
  plan.restartPosition = restart;
  plan.orders.clear();
  for (size_t p = 0; p < rows.size(); ++p) {
    PatternPlan pattern;
    pattern.rows = rows[p];
    plan.patterns.push_back(pattern);
    plan.orders.push_back(static_cast<uint8_t>(p));
  }
  return plan;
}

}  // namespace

TEST(Sequencer, TickLengthIsTwoAndAHalfSecondsPerBpmInWholeFrames) {
  music::Player player;
  player.outputRate = 44100;
  const std::pair<int, int> worked[] = {{125, 882}, {32, 3445}, {255, 432}};
  for (auto [bpm, frames] : worked) {
    music::setBpm(player, bpm);
    EXPECT_EQ(player.bpm, bpm);
    EXPECT_EQ(player.framesPerTick, frames) << bpm;
  }
  for (int bpm = 1; bpm <= 255; ++bpm) {
    music::setBpm(player, bpm);
    ASSERT_EQ(player.framesPerTick, 110250 / bpm) << bpm;
  }
  player.outputRate = 48000;
  music::setBpm(player, 125);
  EXPECT_EQ(player.framesPerTick, 960);
}

TEST(Sequencer, ResetStartsAtTheFirstRowWithCleanChannels) {
  ModulePlan plan = orderModule(1, 0, {2}, 6);
  plan.channels = 3;
  plan.bpm = 140;
  Replay replay(plan);
  music::Player& player = replay.player();
  replay.run(7);
  player.channelTable[1].volume = 99;
  player.voiceTable[40].sample = &music::EmptySample;
  music::startPlayer(player, *replay.module(), 44100);
  EXPECT_EQ(player.nextOrderPosition, -1);
  EXPECT_EQ(player.nextRow, -1);
  EXPECT_EQ(player.speed, 6);
  EXPECT_EQ(player.globalVolume, 64);
  EXPECT_EQ(player.framesLeftInTick, 0);
  EXPECT_EQ(player.framesPerTick, 110250 / 140);
  EXPECT_EQ(player.ramp.rampLength, 128);
  EXPECT_EQ(player.channelTable[1].volume, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(player.channelTable[i].voice, i);
  EXPECT_EQ(player.voiceTable[40].sample, nullptr);
  const TickState first = replay.step();
  EXPECT_EQ(first.order, 0);
  EXPECT_EQ(first.row, 0);
  EXPECT_EQ(first.tick, 0);
}

TEST(Sequencer, WalksRowsAndOrdersAndReturnsToTheRestartPosition) {
  struct Case {
    const char* name;
    ModulePlan plan;
    int ticks;
    std::vector<std::pair<int, int>> expected;
  };
  const Case cases[] = {
      {"restart at entry 2 of 4", orderModule(4, 2, {1, 1, 1, 1}), 8,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}, {3, 0}, {2, 0}, {3, 0}}},
      {"one entry repeats its pattern", orderModule(1, 0, {3}), 7,
       {{0, 0}, {0, 1}, {0, 2}, {0, 0}, {0, 1}, {0, 2}, {0, 0}}},
      {"rows of a two-tick speed", orderModule(2, 0, {2, 1}, 2), 8,
       {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 0}}},
      {"speed 0 ticks like speed 1", orderModule(1, 0, {3}, 0), 4, {{0, 0}, {0, 1}, {0, 2}, {0, 0}}},
      {"order list of 0 entries plays the first", orderModule(0, 0, {2}), 3,
       {{0, 0}, {0, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(c.plan);
    ASSERT_NE(replay.module(), nullptr);
    EXPECT_EQ(positions(replay, c.ticks), c.expected);
  }
}

TEST(Sequencer, SpeedAndTempoEffectsApplyFromTheirOwnRow) {
  ModulePlan plan = orderModule(1, 0, {4}, 6);
  plan.channels = 2;
  plan.patterns[0].cells = {
      {0, 0, cell(0, 0, 0xF, 3)},                                   // this row already lasts 3 ticks
      {1, 0, cell(0, 0, 0xF, 0x1F)}, {1, 1, cell(0, 0, 0xF, 0x02)},  // the later channel wins
      {2, 0, cell(0, 0, 0xF, 0x20)},                                 // 32 BPM
  };
  Replay replay(plan);
  const std::vector<TickState> ticks = replay.run(6);
  std::vector<std::pair<int, int>> rowTick;
  for (const TickState& s : ticks) rowTick.emplace_back(s.row, s.tick);
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2},
                                                     {1, 0}, {1, 1}, {2, 0}};
  EXPECT_EQ(rowTick, expected);
  EXPECT_EQ(replay.player().bpm, 32);
  EXPECT_EQ(replay.player().framesPerTick, 3445);

  ModulePlan slow = orderModule(1, 0, {1}, 6);
  slow.patterns[0].cells = {{0, 0, cell(0, 0, 0xF, 0x1F)}};
  Replay slowReplay(slow);
  slowReplay.step();
  EXPECT_EQ(slowReplay.player().speed, 31);
}

// render runs a tick wherever the one before has lasted its framesPerTick frames, however
// the frames are split between calls: the first at frame 0, then every 882 frames.
TEST(Sequencer, RenderRunsATickEverySamplesPerTickFramesHoweverSplit) {
  const std::vector<std::vector<int>> splits = {
      {884, 884, 884, 884, 884},  // blocks: block 1 starts with 880 frames of the second tick
      {882, 882, 1, 881, 1},       // runs that end exactly on a tick
      {1, 1, 1, 2000, 7, 3000},    // anything at all
  };
  for (const std::vector<int>& split : splits) {
    Replay replay(orderModule(1, 0, {256}, 1));  // one row per tick: the row counts the ticks
    music::Player& player = replay.player();
    std::vector<float> out;
    int64_t frames = 0;
    for (int run : split) {
      out.assign(static_cast<size_t>(run) * 2, 1.0f);
      music::render(player, out.data(), run);
      frames += run;
      const int64_t ticks = (frames + 881) / 882;
      ASSERT_EQ(player.row + 1, ticks) << frames;
      ASSERT_EQ(player.framesLeftInTick, ticks * 882 - frames) << frames;
      for (float value : out) ASSERT_EQ(value, 0.0f);  // written, not added to
    }
  }
}

// One pass ends only where a row start would go to an order position already played;
// rows that a pattern loop or a pattern delay repeats inside an order belong to the pass.
// Speed 1 at 125 BPM: every row is one tick of 882 frames.
TEST(Sequencer, OnePassEndsOnlyAtAJumpBackToAnOrderAlreadyPlayed) {
  const struct {
    const char* name;
    uint16_t orders;
    uint16_t restart;
    std::vector<CellPlan> cells;  // on pattern p for order p, 4 rows each
    int rows;                     // rows in the pass
  } cases[] = {
      {"the order list, then the restart", 2, 0, {}, 8},
      {"the restart to an order after the first", 3, 1, {}, 12},
      {"a pattern loop played twice more", 1, 0,
       {{0, 0, cell(0, 0, 0xE, 0x60)}, {3, 0, cell(0, 0, 0xE, 0x62)}}, 12},
      {"a loop in the second order", 2, 0,
       {{4 + 1, 0, cell(0, 0, 0xE, 0x60)}, {4 + 2, 0, cell(0, 0, 0xE, 0x61)}}, 10},
      {"a row delayed by two more", 1, 0, {{1, 0, cell(0, 0, 0xE, 0xE2)}}, 6},
      {"a jump back to the first order", 3, 0, {{4 + 3, 0, cell(0, 0, 0xB, 0)}}, 8},
      {"a jump to the order playing", 2, 0, {{4 + 1, 0, cell(0, 0, 0xB, 1)}}, 6},
      {"a jump ahead over an order, then the restart", 4, 0, {{0, 0, cell(0, 0, 0xB, 2)}}, 9},
      {"a break past the last order", 2, 0, {{4 + 1, 0, cell(0, 0, 0xD, 0)}}, 6},
      {"a break into the next order's second row", 2, 0, {{2, 0, cell(0, 0, 0xD, 1)}}, 6},
  };
  constexpr int64_t kRowFrames = 882;
  for (const auto& c : cases) {
    ModulePlan plan = orderModule(c.orders, c.restart, std::vector<uint16_t>(c.orders, 4));
    // Cells are placed by (order x 4 + row), each order with its own pattern.
    for (const CellPlan& at : c.cells) {
      plan.patterns[static_cast<size_t>(at.row / 4)].cells.push_back({at.row % 4, at.channel, at.cell});
    }
    const music::LoadedModule module = loadBytes(writeModule(plan));
    ASSERT_NE(module, nullptr) << c.name;
    EXPECT_EQ(music::onePassFrames(*module, 44100, 1 << 30), c.rows * kRowFrames) << c.name;
  }
}

TEST(Sequencer, OnePassLongerThanTheLimitIsCut) {
  const music::LoadedModule module = loadBytes(writeModule(orderModule(2, 0, {64, 64})));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(music::onePassFrames(*module, 44100, 128 * 882), 128 * 882);
  EXPECT_EQ(music::onePassFrames(*module, 44100, 128 * 882 - 1), -1);
}
