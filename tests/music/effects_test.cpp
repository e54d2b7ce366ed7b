// The effects beyond the built-in song's subset, family by family: a one-channel module
// per case, ticked, with a per-tick table of what the channel holds.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "music/effect_steps.h"
#include "tests/music/replay_fixture.h"

using namespace xmtest;
using enum music::ChannelRequest;

namespace {

// (row, tick, period, volume, panning) of channel 0 after each tick.
struct Row {
  int row, tick, period, volume, panning;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.row << ", " << r.tick << ", " << r.period << ", " << r.volume << ", "
            << r.panning << "}";
}

std::vector<Row> table(Replay& replay, int ticks) {
  std::vector<Row> out;
  for (int i = 0; i < ticks; ++i) {
    const TickState s = replay.step();
    out.push_back({s.row, s.tick, s.period, s.volume, replay.channel().panning});
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<CellPlan> cells;
  std::vector<Row> expected;
};

void runCases(const std::vector<Case>& cases, uint16_t tempo = 3) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan = oneChannelModule(c.cells, 4, tempo);
    plan.flags = 1;  // linear periods: C-4 (note 49) is 4608, 64 a semitone
    Replay replay(plan);
    ASSERT_NE(replay.module(), nullptr);
    EXPECT_EQ(table(replay, static_cast<int>(c.expected.size())), c.expected);
  }
}

}  // namespace

TEST(Effects, VolumeColumn) {
  runCases({
      {"set volume", {{0, 0, cellWithColumn(49, 1, 0x30)}},
       {{0, 0, 4608, 32, 128}, {0, 1, 4608, 32, 128}}},
      {"slide down on later ticks only", {{0, 0, cellWithColumn(49, 1, 0x62)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 62, 128}, {0, 2, 4608, 60, 128}}},
      {"fine slide down once", {{0, 0, cellWithColumn(49, 1, 0x85)}},
       {{0, 0, 4608, 59, 128}, {0, 1, 4608, 59, 128}}},
      {"set panning in steps of 16", {{0, 0, cellWithColumn(49, 1, 0xC3)}},
       {{0, 0, 4608, 64, 48}, {0, 1, 4608, 64, 48}}},
      {"panning slide right", {{0, 0, cellWithColumn(49, 1, 0xE4)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 64, 132}, {0, 2, 4608, 64, 136}}},
      {"tone portamento at 16 x speed", {{0, 0, cell(49, 1)}, {1, 0, cellWithColumn(50, 0, 0xF1)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 64, 128}, {0, 2, 4608, 64, 128},
        {1, 0, 4608, 64, 128}, {1, 1, 4544, 64, 128}}},
      {"the effect column wins over the volume column", {{0, 0, cellWithColumn(49, 1, 0x30, 0xC, 0x10)}},
       {{0, 0, 4608, 16, 128}}},
  });
}

TEST(Effects, FineSlidesAndPanning) {
  runCases({
      {"E1x fine porta up once", {{0, 0, cell(49, 1, 0xE, 0x12)}},
       {{0, 0, 4600, 64, 128}, {0, 1, 4600, 64, 128}}},
      {"E2x fine porta down once", {{0, 0, cell(49, 1, 0xE, 0x21)}},
       {{0, 0, 4612, 64, 128}, {0, 1, 4612, 64, 128}}},
      {"X1x extra-fine porta up", {{0, 0, cell(49, 1, 0x21, 0x13)}},
       {{0, 0, 4605, 64, 128}}},
      {"X2x extra-fine porta down", {{0, 0, cell(49, 1, 0x21, 0x23)}},
       {{0, 0, 4611, 64, 128}}},
      {"EBx fine volume down, remembered", {{0, 0, cell(49, 1, 0xE, 0xB4)}, {1, 0, cell(0, 0, 0xE, 0xB0)}},
       {{0, 0, 4608, 60, 128}, {0, 1, 4608, 60, 128}, {0, 2, 4608, 60, 128}, {1, 0, 4608, 56, 128}}},
      {"8xx set panning", {{0, 0, cell(49, 1, 0x8, 0x20)}}, {{0, 0, 4608, 64, 0x20}}},
      {"Pxy slides left on later ticks", {{0, 0, cell(49, 1, 0x19, 0x03)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 64, 125}, {0, 2, 4608, 64, 122}}},
      {"Cxx is held at 64", {{0, 0, cell(49, 1, 0xC, 0x7F)}}, {{0, 0, 4608, 64, 128}}},
  });
}

TEST(Effects, TickEffectsCutDelayAndRelease) {
  runCases({
      {"ECx cuts the volume on tick x", {{0, 0, cell(49, 1, 0xE, 0xC2)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 64, 128}, {0, 2, 4608, 0, 128}}},
      {"EDx plays the note on tick x", {{0, 0, cell(49, 1)}, {1, 0, cell(61, 1, 0xE, 0xD2)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 64, 128}, {0, 2, 4608, 64, 128},
        {1, 0, 4608, 64, 128}, {1, 1, 4608, 64, 128}, {1, 2, 3840, 64, 128}}},
      {"Kxx lets the key go on tick xx", {{0, 0, cell(49, 1, 0x14, 0x01)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 0, 128}}},
      {"Rxy retriggers every y ticks, halving", {{0, 0, cell(49, 1, 0x1B, 0x71)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 32, 128}, {0, 2, 4608, 16, 128}}},
      {"7xy tremolo leaves the stored volume", {{0, 0, cell(49, 1, 0x7, 0x48)}},
       {{0, 0, 4608, 64, 128}, {0, 1, 4608, 64, 128}, {0, 2, 4608, 64, 128}}},
  });
}

TEST(Effects, RetriggerAndNoteDelayStartTheSample) {
  struct StartCase {
    const char* name;
    music::Cell cell;
    std::vector<bool> starts;  // kStart requested on ticks 0..5
  };
  const StartCase cases[] = {
      {"E92 every second tick", cell(49, 1, 0xE, 0x92), {true, false, true, false, true, false}},
      {"ED3 on tick 3 only", cell(49, 1, 0xE, 0xD3), {false, false, false, true, false, false}},
      {"R02 every second tick", cell(49, 1, 0x1B, 0x02), {true, false, true, false, true, false}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(oneChannelModule({{0, 0, c.cell}}, 1, 6));
    std::vector<bool> starts;
    for (const TickState& s : replay.run(6)) starts.push_back(s.requests.has(kStart));
    EXPECT_EQ(starts, c.starts);
  }
}

// A tracker's note delay on a cell without a note strikes the last note again on its tick;
// our song tool's songs play such a cell as it is, and a channel that never had a note stays
// silent.
TEST(Effects, NoteDelayWithoutANoteReplaysTheLastNote) {
  struct ReplayCase {
    const char* tracker;
    std::vector<CellPlan> cells;
    std::vector<bool> starts;  // kStart requested on ticks 0..3 of row 1
    int period;                // on tick 3 of row 1
  };
  const std::vector<CellPlan> noteThenDelay = {{0, 0, cell(49, 1)}, {1, 0, cell(0, 0, 0xE, 0xD2)}};
  const std::vector<CellPlan> lowNoteThenDelay = {{0, 0, cell(37, 1)}, {1, 0, cell(0, 0, 0xE, 0xD2)}};
  const std::vector<CellPlan> delayOnly = {{1, 0, cell(0, 1, 0xE, 0xD2)}};
  const ReplayCase cases[] = {
      {"FastTracker v2.00", noteThenDelay, {false, false, true, false}, 4608},
      {"FastTracker v2.00", lowNoteThenDelay, {false, false, true, false}, 5376},
      {"OpenMPT 1.28.09.00", noteThenDelay, {false, false, true, false}, 4608},
      {"MilkyTracker", noteThenDelay, {false, false, true, false}, 4608},
      {"Quorrel song tool", noteThenDelay, {false, false, false, false}, 4608},
      {"FastTracker v2.00", delayOnly, {false, false, false, false}, 0},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tracker << " with " << c.cells.size() << " cells");
    ModulePlan plan = oneChannelModule(c.cells, 4, 4);
    plan.tracker = c.tracker;
    plan.flags = 1;
    Replay replay(plan);
    ASSERT_NE(replay.module(), nullptr);
    replay.run(4);
    std::vector<bool> starts;
    std::vector<TickState> ticks = replay.run(4);
    for (const TickState& s : ticks) starts.push_back(s.requests.has(kStart));
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(ticks.back().period, c.period);
  }
}

namespace {

// Orders 0 and 1: the cells' 4-row pattern at speed 1, then an empty one, so a jump or a
// pattern's end shows in the (order, row) it moves to. Two channels, so a second cell of a
// row can stand beside the first.
ModulePlan twoOrderPlan(const std::vector<CellPlan>& cells) {
  ModulePlan plan = oneChannelModule(cells, 4, 1);
  plan.patterns.push_back(plan.patterns[0]);
  plan.patterns[1].cells = {};
  plan.orders = {0, 1};
  plan.songLength = 2;
  plan.channels = 2;
  return plan;
}

}  // namespace

TEST(Effects, FlowEffectsMoveThePosition) {
  struct FlowCase {
    const char* name;
    std::vector<CellPlan> cells;
    std::vector<std::pair<int, int>> positions;  // (order, row) of successive rows
  };
  const FlowCase cases[] = {
      {"Dxx breaks to row x of the next order", {{0, 0, cell(0, 0, 0xD, 0x02)}},
       {{0, 0}, {1, 2}, {1, 3}, {0, 0}}},
      {"Bxx with Dxx goes to that order and row", {{1, 0, cell(0, 0, 0xB, 0x00)}, {1, 1, cell(0, 0, 0xD, 0x03)}},
       {{0, 0}, {0, 1}, {0, 3}, {1, 0}}},
      {"E6x plays from E60 x more times", {{1, 0, cell(0, 0, 0xE, 0x60)}, {2, 0, cell(0, 0, 0xE, 0x61)}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}}},
      {"EEx plays the row x more times", {{1, 0, cell(0, 0, 0xE, 0xE2)}},
       {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}}},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(twoOrderPlan(c.cells));
    ASSERT_NE(replay.module(), nullptr);
    std::vector<std::pair<int, int>> positions;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      const TickState s = replay.step();
      positions.emplace_back(s.order, s.row);
    }
    EXPECT_EQ(positions, c.positions);
  }
}

// FastTracker 2 starts the pattern after an E6x loop at the loop's row when the looping
// pattern ends by itself; a break, or another tracker, starts it at row 0 (or the break's).
TEST(Effects, LoopRowCarriesOverInFastTrackerTwoOnly) {
  const std::vector<CellPlan> loop = {{1, 0, cell(0, 0, 0xE, 0x60)}, {3, 0, cell(0, 0, 0xE, 0x61)}};
  std::vector<CellPlan> loopThenBreak = loop;
  loopThenBreak.push_back({3, 1, cell(0, 0, 0xD, 0x02)});
  struct CarryCase {
    const char* tracker;
    std::vector<CellPlan> cells;
    std::vector<std::pair<int, int>> positions;  // (order, row) from the loop's last row on
  };
  const CarryCase cases[] = {
      {"FastTracker v2.00", loop, {{0, 3}, {0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {0, 0}}},
      {"FastTracker v2.00", loopThenBreak, {{0, 3}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {0, 0}}},
      {"MilkyTracker", loop, {{0, 3}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}}},
      {"OpenMPT 1.28.09.00", loop, {{0, 3}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}}},
      {"Quorrel song tool", loop, {{0, 3}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}}},
  };
  for (const CarryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tracker << " with " << c.cells.size() << " cells");
    ModulePlan plan = twoOrderPlan(c.cells);
    plan.tracker = c.tracker;
    Replay replay(plan);
    ASSERT_NE(replay.module(), nullptr);
    replay.run(3);  // rows 0..2 of the first pass
    std::vector<std::pair<int, int>> positions;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      const TickState s = replay.step();
      positions.emplace_back(s.order, s.row);
    }
    EXPECT_EQ(positions, c.positions);
  }
}

TEST(Effects, GlobalVolumeScalesEveryVoice) {
  Replay replay(oneChannelModule({{0, 0, cell(49, 1, 0x10, 0x20)}, {1, 0, cell(0, 0, 0x11, 0x04)}}, 4, 3));
  std::vector<int> globals, voices;
  for (int t = 0; t < 6; ++t) {
    replay.step();
    globals.push_back(replay.player().globalVolume);
    voices.push_back(replay.player().voiceTable[replay.channel().voice].volume);
  }
  EXPECT_EQ(globals, (std::vector<int>{32, 32, 32, 32, 28, 24}));
  EXPECT_EQ(voices, (std::vector<int>{63, 63, 63, 63, 55, 47}));
}

TEST(Effects, EnvelopesHoldAtSustainLoopAndFade) {
  struct EnvCase {
    const char* name;
    InstrumentPlan instrument;
    std::vector<int> envelope;  // envelopeVolume after each of 8 ticks (key-off on row 1)
    std::vector<int> fade;
  };
  InstrumentPlan sustained = sustainedInstrument(0x2000);
  InstrumentPlan looped = instrumentWith(plainSample(), 0);
  looped.volumeEnvelope = {{0, 0}, {2, 64}, {4, 0}};
  looped.volumePoints = 3;
  looped.volumeType = 1 | 4;  // on, loop
  looped.volumeLoopStart = 0;
  looped.volumeLoopEnd = 2;
  const EnvCase cases[] = {
      {"sustain holds, then falls as the fade runs", sustained,
       {64, 64, 64, 64, 48, 32, 16, 0},
       {65536, 65536, 65536, 65536 - 0x4000, 65536 - 0x8000, 65536 - 0xC000, 0, 0}},
      {"loop goes round from its end to its start", looped,
       {0, 32, 64, 32, 0, 32, 64, 32},
       {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536}},
  };
  for (const EnvCase& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(oneChannelModule({{0, 0, cell(49, 1)}, {1, 0, cell(255)}}, 4, 3, c.instrument));
    std::vector<int> envelope, fade;
    for (int t = 0; t < 8; ++t) {
      replay.step();
      envelope.push_back(replay.channel().envelopeVolume);
      fade.push_back(replay.channel().fadeVolume);
    }
    EXPECT_EQ(envelope, c.envelope);
    EXPECT_EQ(fade, c.fade);
  }
}

// A loop that ends on the sustain point, the key held: our song tool's songs hold there;
// the trackers wrap at the loop end before the sustain is tested, so they keep looping.
TEST(Effects, SustainOnTheLoopEndFollowsTheSongsMaker) {
  InstrumentPlan ins = instrumentWith(plainSample(), 0);
  ins.volumeEnvelope = {{0, 0}, {2, 64}, {4, 32}};
  ins.volumePoints = 3;
  ins.volumeType = 1 | 2 | 4;  // on, sustain, loop
  ins.volumeSustain = 2;
  ins.volumeLoopStart = 1;
  ins.volumeLoopEnd = 2;
  const struct {
    const char* tracker;
    std::vector<int> envelope;  // envelopeVolume after each of 8 ticks, the key held
  } cases[] = {
      {"Quorrel song tool", {0, 32, 64, 48, 32, 32, 32, 32}},
      {"FastTracker v2.00", {0, 32, 64, 48, 64, 48, 64, 48}},
      {"MilkyTracker", {0, 32, 64, 48, 64, 48, 64, 48}},
      {"OpenMPT 1.31.06.00", {0, 32, 64, 48, 64, 48, 64, 48}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tracker);
    ModulePlan plan = oneChannelModule({{0, 0, cell(49, 1)}}, 4, 3, ins);
    plan.tracker = c.tracker;
    Replay replay(plan);
    std::vector<int> envelope;
    for (int t = 0; t < 8; ++t) {
      replay.step();
      envelope.push_back(replay.channel().envelopeVolume);
    }
    EXPECT_EQ(envelope, c.envelope);
  }
}

TEST(Effects, ArpeggioOrderFollowsTheSongsMaker) {
  struct ArpCase {
    const char* name;
    const char* tracker;
    uint16_t speed;
    std::vector<int> offsets;  // periodOffset per tick of one row, arpeggio 037, linear table
  };
  const ArpCase cases[] = {
      {"our song tool: base, +x, +y by the tick", "Quorrel song tool", 6, {0, 192, 448, 0, 192, 448}},
      {"a tracker counts the row down: +y before +x at speed 6", "FastTracker v2.00", 6,
       {0, 448, 192, 0, 448, 192}},
      {"a tracker at speed 5", "MilkyTracker", 5, {0, 192, 0, 448, 192}},
      {"an empty name is a tracker's", "", 4, {0, 0, 448, 192}},
      {"past the tracker's 16-step table: 16 left is the base, more +y", "FastTracker v2.00", 18,
       {0, 448, 0, 0, 448, 192, 0, 448, 192, 0, 448, 192, 0, 448, 192, 0, 448, 192}},
  };
  for (const ArpCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan = oneChannelModule({{0, 0, cell(49, 1, 0x0, 0x37)}}, 4, c.speed);
    plan.flags = 1;
    plan.tracker = c.tracker;
    Replay replay(plan);
    ASSERT_NE(replay.module(), nullptr);
    std::vector<int> offsets;
    for (const TickState& s : replay.run(c.speed)) offsets.push_back(s.periodOffset);
    EXPECT_EQ(offsets, c.offsets);
  }
}

// The header names the tracker; ModPlug Tracker also wrote "FastTracker v2.00", and its
// ADPCM samples or the blocks it appends after the samples tell it apart. Under a name
// written over that one, the file plays as FastTracker 2 even with ModPlug's blocks.
TEST(Effects, RulesFollowTheSongsMaker) {
  const std::vector<uint8_t> text = {'t', 'e', 'x', 't', 2, 0, 0, 0, 'h', 'i'};
  const std::vector<uint8_t> other = {'n', 'o', 'n', 'e', 0, 0, 0, 0};
  struct RuleCase {
    const char* tracker;
    std::vector<uint8_t> trailer;
    music::TrackerFamily family;
    bool coarseFinetune;
  };
  const RuleCase cases[] = {
      {"Quorrel song tool", {}, music::TrackerFamily::kSongTool, false},
      {"FastTracker v2.00", {}, music::TrackerFamily::kFastTracker, true},
      {"FastTracker v2.00", other, music::TrackerFamily::kFastTracker, true},
      {"FastTracker v2.00", text, music::TrackerFamily::kModPlug, false},
      {"Quorrel song tool", text, music::TrackerFamily::kSongTool, false},
      {"*Converted MOD-Fil", {}, music::TrackerFamily::kFastTracker, true},
      {"*MRHPx produktions*", text, music::TrackerFamily::kFastTracker, true},
      {"FastTracker v2.0", text, music::TrackerFamily::kFastTracker, true},
      {"", {}, music::TrackerFamily::kFastTracker, true},
      {"MilkyTracker 1.05.01", {}, music::TrackerFamily::kMilkyTracker, false},
      {"MilkyTracker", text, music::TrackerFamily::kMilkyTracker, false},
      {"OpenMPT 1.28.09.00", {}, music::TrackerFamily::kModPlug, false},
      {"ModPlug Tracker 1.16", {}, music::TrackerFamily::kModPlug, false},
  };
  struct Tune {
    int8_t finetune;
    int whole, coarse;  // linear period of note 49 (key 48): the finetune whole, or floored to 8
  };
  const Tune tunes[] = {{4, 4606, 4608}, {-4, 4610, 4612}, {-28, 4622, 4624}, {127, 4545, 4548}};
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.tracker << "\" with " << c.trailer.size()
                                    << " bytes after the samples");
    for (const Tune& t : tunes) {
      ModulePlan plan = oneChannelModule({{0, 0, cell(49, 1)}}, 4, 6, plainSample(64, t.finetune));
      plan.flags = 1;
      plan.tracker = c.tracker;
      plan.trailer = c.trailer;
      Replay replay(plan);
      ASSERT_NE(replay.module(), nullptr);
      EXPECT_EQ(replay.module()->rules.family, c.family);
      EXPECT_EQ(replay.step().period, c.coarseFinetune ? t.coarse : t.whole) << int{t.finetune};
    }
  }
  // ADPCM samples are ModPlug's, in a file under the name it saves with.
  SamplePlan packed = plainSample();
  packed.reserved = 0xAD;
  for (const auto& [tracker, family] : {std::pair{"FastTracker v2.00", music::TrackerFamily::kModPlug},
                                        std::pair{"*MRHPx produktions*", music::TrackerFamily::kFastTracker}}) {
    ModulePlan plan = oneChannelModule({{0, 0, cell(49, 1)}}, 4, 6, packed);
    plan.tracker = tracker;
    Replay replay(plan);
    ASSERT_NE(replay.module(), nullptr);
    EXPECT_EQ(replay.module()->rules.family, family) << tracker;
  }
}

// Quirks the trackers share and our song tool's songs do not: each case names what to
// read after the given ticks, for our song tool and for a tracker.
TEST(Effects, TrackerQuirksFollowTheSongsMaker) {
  struct QuirkCase {
    const char* name;
    ModulePlan plan;
    int ticks;
    int (*read)(Replay&);
    int songTool, tracker;
  };
  // Bxx after Dxx on one row: the tracker starts the next order at row 0.
  ModulePlan jump = oneChannelModule({}, 4, 1);
  jump.channels = 2;
  jump.songLength = 2;
  jump.orders = {0, 1};
  jump.patterns[0].cells = {{0, 0, cell(0, 0, music::Effect::kPatternBreak, 0x02)},
                            {0, 1, cell(0, 0, music::Effect::kPositionJump, 0x01)}};
  jump.patterns.push_back(PatternPlan{});
  // The volume column's tone portamento and 3xx on one row share the speed memory.
  ModulePlan speeds = oneChannelModule(
      {{0, 0, cell(49, 1)}, {1, 0, cellWithColumn(61, 0, 0xF1, music::Effect::kTonePorta, 0x01)}}, 4, 2);
  // A tone portamento note slides to the channel's finetune (E5F's here), not the sample's.
  ModulePlan tuned = oneChannelModule(
      {{0, 0, cell(49, 1, music::Effect::kExtended, 0x5F)}, {1, 0, cell(49, 0, music::Effect::kTonePorta, 0x01)}}, 4, 2);
  tuned.flags = 1;
  const QuirkCase cases[] = {
      {"Bxx after Dxx", jump, 2, [](Replay& r) { return r.player().orderPosition * 100 + r.player().row; },
       102, 100},
      {"column speed after 3xx", speeds, 3, [](Replay& r) { return int{r.channel().tonePortaSpeed}; }, 1,
       16},
      {"tone portamento target", tuned, 3, [](Replay& r) { return r.channel().tonePortaTarget; }, 4608,
       4552},
  };
  for (const QuirkCase& c : cases) {
    for (const char* tracker : {"Quorrel song tool", "FastTracker v2.00", "MilkyTracker", "OpenMPT 1.31"}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << tracker);
      ModulePlan plan = c.plan;
      plan.tracker = tracker;
      Replay replay(plan);
      ASSERT_NE(replay.module(), nullptr);
      replay.run(c.ticks);
      const bool ours = replay.module()->rules.family == music::TrackerFamily::kSongTool;
      EXPECT_EQ(c.read(replay), ours ? c.songTool : c.tracker);
    }
  }
}

TEST(Effects, SpeedAndTempo) {
  struct TempoCase {
    const char* name;
    music::Cell cell;
    std::vector<int> rows;  // row of each of 7 ticks
    int framesPerTick;
  };
  const TempoCase cases[] = {
      {"F02 two ticks a row", cell(0, 0, 0xF, 0x02), {0, 0, 1, 1, 2, 2, 3}, 882},
      // A tracker would freeze on F00; songs end on it, and players keep the speed.
      {"F00 keeps the speed", cell(0, 0, 0xF, 0x00), {0, 0, 0, 1, 1, 1, 2}, 882},
      {"F20 and up is the tempo", cell(0, 0, 0xF, 0x20), {0, 0, 0, 1, 1, 1, 2}, 3445},
  };
  for (const TempoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay(oneChannelModule({{0, 0, c.cell}}, 4, 3));
    std::vector<int> rows;
    for (const TickState& s : replay.run(7)) rows.push_back(s.row);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(replay.player().framesPerTick, c.framesPerTick);
  }
}

TEST(Effects, PortamentoDownPlaysOnBelowAHundredHertz) {
  // C-4 slid down by 2FF: 1020 linear period units a tick, 8363 Hz halving every 768.
  ModulePlan plan = oneChannelModule({{0, 0, cell(49, 1, 0x2, 0xFF)}, {1, 0, cell(0, 0, 0x2, 0x00)}}, 4, 6);
  plan.flags = 1;
  Replay replay(plan);
  ASSERT_NE(replay.module(), nullptr);
  std::vector<uint64_t> hertz;
  for (int t = 0; t < 12; ++t) {
    replay.step();
    const mixer::Voice& v = replay.player().voiceTable[replay.channel().voice];
    const auto step = static_cast<uint64_t>(v.step.units);
    hertz.push_back((step * 44100 + mixer::SamplePosition::kOneSample / 2) >> mixer::SamplePosition::kFractionBits);
  }
  // Period 9708 on tick 5 is 83 Hz; from 16848 on the rate stops at 1 Hz, not at 100.
  EXPECT_EQ(hertz[5], 83u);
  EXPECT_EQ(hertz[11], 1u);
}
