// The IT loader: its packed samples, header, patterns, effect translation, samples and
// instruments, and the refusals, through modules built here by tests/music/it_writer.h.
#include "music/it_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "music/instrument_tick.h"
#include "music/it_samples.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/xm_loader.h"
#include "tests/music/it_writer.h"

using ittest::ModulePlan;
using ittest::SamplePlan;

namespace {

base::Result<music::LoadedModule> load(const std::vector<uint8_t>& bytes) { return music::loadSongBytes(bytes); }

// One pattern entry that brings a new mask: the channel byte with its top bit, the mask and
// the fields its low bits bring.
std::vector<uint8_t> entry(int channel, uint8_t mask, std::initializer_list<uint8_t> fields) {
  std::vector<uint8_t> bytes;
  bytes.reserve(2 + fields.size());
  bytes.push_back(static_cast<uint8_t>((channel + 1) | 0x80));
  bytes.push_back(mask);
  for (uint8_t field : fields) bytes.push_back(field);
  return bytes;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<uint8_t> kRowEnd = {0};

SamplePlan plainSample(size_t frames = 64) {
  SamplePlan s;
  for (size_t k = 0; k < frames; ++k) s.values.push_back(static_cast<int16_t>(static_cast<int32_t>(k * 7 % 200) - 100));
  return s;
}

// A sample-mode module of one pattern with `packed` rows and one sample.
ModulePlan oneSampleModule(std::vector<uint8_t> packed, uint16_t rows = 4) {
  ModulePlan plan;
  plan.samples = {plainSample()};
  plan.patterns = {{rows, std::move(packed)}};
  return plan;
}

music::Cell cellAt(const music::Module& m, int pattern, int row, int channel) {
  music::Cell cell;
  std::memcpy(&cell, m.patterns[pattern].cells + (static_cast<size_t>(row) * m.channelCount + channel) * sizeof(cell),
              sizeof(cell));
  return cell;
}

// A test signal with quiet, smooth, loud and jumping stretches, so the packer goes through
// every width.
std::vector<int16_t> testSignal(size_t frames, bool sixteenBit) {
  std::vector<int16_t> values(frames);
  uint32_t noise = 12345;
  const double full = sixteenBit ? 32767.0 : 127.0;
  for (size_t k = 0; k < frames; ++k) {
    noise = noise * 1103515245u + 12345u;
    const size_t part = (k / 3000) % 4;
    double v = 0;
    if (part == 1) v = full * 0.3 * std::sin(static_cast<double>(k) * 0.01);
    if (part == 2) v = full * ((noise >> 16) / 32768.0 - 1.0);
    if (part == 3) v = (k / 40) % 2 ? full : -full;
    values[k] = static_cast<int16_t>(std::lround(v));
  }
  return values;
}

}  // namespace

TEST(ItSamples, UnpacksAHandMadeStream) {
  // 8-bit, from width 9: 5; to width 4; 3 and -2; to width 9 (the narrow code, then 7 in
  // three bits); 0x80. The sums are 5, 8, 6 and 134 (-122); 2.15 sums them again.
  const std::vector<uint8_t> block = {0x06, 0x00, 0x05, 0x06, 0x8E, 0xE3, 0x01, 0x01};
  struct Case {
    bool deltaOfDelta;
    std::vector<int8_t> values;
  };
  for (const Case& c : {Case{false, {5, 8, 6, -122}}, Case{true, {5, 13, 19, -103}}}) {
    SCOPED_TRACE(c.deltaOfDelta ? "2.15" : "2.14");
    base::ByteReader in(block);
    std::vector<int16_t> out(4);
    EXPECT_TRUE(music::unpackItSample(in, out.data(), out.size(), {false, c.deltaOfDelta}));
    for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], c.values[k] * 256) << k;
    EXPECT_TRUE(in.atEnd());
  }
}

TEST(ItSamples, OwnPackedSamplesComeBackExactly) {
  for (const bool sixteenBit : {false, true}) {
    for (const bool deltaOfDelta : {false, true}) {
      SCOPED_TRACE(std::string(sixteenBit ? "16-bit" : "8-bit") + (deltaOfDelta ? " 2.15" : " 2.14"));
      // Over two blocks and into a third.
      const size_t frames = 2 * static_cast<size_t>(sixteenBit ? music::kItBlockFrames16 : music::kItBlockFrames8) + 777;
      const std::vector<int16_t> values = testSignal(frames, sixteenBit);
      const std::vector<uint8_t> packed = ittest::packItSample(values, sixteenBit, deltaOfDelta);
      // The quiet and smooth stretches pack well below the widest code.
      EXPECT_LT(packed.size() * 8, frames * (sixteenBit ? 17 : 9) * 3 / 4);
      base::ByteReader in(packed);
      std::vector<int16_t> out(frames, 0x5555);
      EXPECT_TRUE(music::unpackItSample(in, out.data(), frames, {sixteenBit, deltaOfDelta}));
      EXPECT_TRUE(in.atEnd());
      size_t wrong = 0;
      for (size_t k = 0; k < frames; ++k) {
        const int32_t expected = sixteenBit ? values[k] : values[k] * 256;
        if (out[k] != expected && wrong++ == 0) ADD_FAILURE() << "frame " << k << ": " << out[k] << " for " << expected;
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST(ItSamples, ACutBlockOrAWidthWithoutRoomLeavesZeros) {
  // 9-bit 5, then the widest code naming width 0 or 10, or a block cut after its first byte.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t first;
  };
  const Case cases[] = {
      {"width 10", {0x03, 0x00, 0x05, 0x12, 0x02}, 5 * 256},   // 0x109: (0x109 + 1) & 0xFF = 10
      {"width 0", {0x03, 0x00, 0x05, 0xFE, 0x03}, 5 * 256},    // 0x1FF: 0
      {"cut short", {0x06, 0x00, 0x05}, 0},                    // fewer than 9 bits
      {"no block", {0x01}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::ByteReader in(c.bytes);
    std::vector<int16_t> out(8, 0);
    EXPECT_FALSE(music::unpackItSample(in, out.data(), out.size(), {false, false}));
    EXPECT_EQ(out[0], c.first);
    for (size_t k = 1; k < out.size(); ++k) EXPECT_EQ(out[k], 0) << k;
  }
}

TEST(ItLoader, ReadsTheHeaderOrdersAndChannels) {
  ModulePlan plan = oneSampleModule(join({entry(2, 0x01, {60}), kRowEnd}));
  plan.flags = 0x01 | 0x10 | 0x20;  // stereo, Amiga slides, old effects, compatible Gxx
  plan.globalVolume = 100;
  plan.speed = 3;
  plan.tempo = 140;
  plan.channelPanning[0] = 0;
  plan.channelPanning[1] = 64;
  plan.channelPanning[2] = 100;  // surround plays centred
  plan.orders = {0, 254, 7, 0, 255, 0};  // a skip mark, a pattern the file lacks, the end mark
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->format, music::ModuleFormat::kImpulseTracker);
  EXPECT_EQ(m->rules.family, music::TrackerFamily::kImpulseTracker);
  EXPECT_TRUE(m->rules.oldEffects);
  EXPECT_TRUE(m->rules.compatibleGxx);
  EXPECT_TRUE(m->rules.keyOffFades);
  EXPECT_TRUE(m->rules.channelPanning);
  EXPECT_FALSE(m->linearPeriods);
  EXPECT_EQ(m->initialGlobalVolume, 50);
  EXPECT_EQ(m->defaultTempo, 3);
  EXPECT_EQ(m->defaultBpm, 140);
  EXPECT_EQ(m->channelCount, 3);  // the highest channel the patterns use
  EXPECT_EQ(m->channelPanning[0], 0);
  EXPECT_EQ(m->channelPanning[1], 255);
  EXPECT_EQ(m->channelPanning[2], 128);
  ASSERT_EQ(m->songLength, 3);
  EXPECT_EQ(m->orderTable[0], 0);
  EXPECT_EQ(m->orderTable[1], 7);
  EXPECT_EQ(m->orderTable[2], 0);
  ASSERT_EQ(m->patternCount, 8);  // the missing ones play as 64 empty rows
  EXPECT_EQ(m->patterns[7].rowCount, 64);
  EXPECT_EQ(m->instrumentCount, 1);  // sample mode: one instrument for each sample

  plan.flags = 0x08;  // mono: every channel in the middle
  const music::LoadedModule mono = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(mono, nullptr);
  EXPECT_TRUE(mono->linearPeriods);
  EXPECT_EQ(mono->channelPanning[0], 128);
}

TEST(ItLoader, UnpacksPatternsWithTheirMasksAndLastValues) {
  const std::vector<uint8_t> packed = join({
      // Row 0: channel 0 with note C-5, instrument 1, volume 40, Axx 04; channel 1 a key-off.
      entry(0, 0x0F, {60, 1, 40, 1, 4}), entry(1, 0x01, {255}), kRowEnd,
      // Row 1: channel 0 repeats its last note, instrument, volume and effect (mask 0xF0),
      // channel 1 a note cut, which becomes EC0.
      entry(0, 0xF0, {}), entry(1, 0x01, {254}), kRowEnd,
      // Row 2: channel 0 by its last mask (no mask byte): the repeated fields again; channel
      // 3 is muted in the header, so its note is dropped.
      {0x01}, entry(3, 0x01, {62}), kRowEnd,
      // Row 3: notes out of the XM's range play nothing; a note fade is kept as one.
      entry(0, 0x01, {5}), entry(1, 0x01, {119}), entry(2, 0x01, {250}), kRowEnd,
  });
  ModulePlan plan = oneSampleModule(packed);
  plan.channelPanning[3] = 32 | 0x80;
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->channelCount, 3);
  const music::Cell full = {49, 1, 0x10 + 40, 0xF, 4};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const music::Cell c = cellAt(*m, 0, row, 0);
    EXPECT_EQ(std::memcmp(&c, &full, sizeof c), 0);
  }
  EXPECT_EQ(cellAt(*m, 0, 0, 1).note, 255);
  EXPECT_EQ(cellAt(*m, 0, 1, 1).note, 0);
  EXPECT_EQ(cellAt(*m, 0, 1, 1).effect, 0xE);
  EXPECT_EQ(cellAt(*m, 0, 1, 1).parameter, 0xC0);
  EXPECT_EQ(cellAt(*m, 0, 3, 0).note, 0);
  EXPECT_EQ(cellAt(*m, 0, 3, 1).note, 0);
  EXPECT_EQ(cellAt(*m, 0, 3, 2).note, 253);  // the note fade, as the player's cells hold it
}

TEST(ItLoader, StoresEachEffectAsTheCellThatPlaysIt) {
  struct Case {
    uint8_t letter, parameter;  // IT: A = 1
    uint8_t effect, xmParameter;  // an XM effect, a letter code ('D'...), or 0, 0: left unplayed
  };
  const Case cases[] = {
      // As the XM effects they play as.
      {1, 0x05, 0xF, 0x05},   {1, 0x40, 0, 0},        {20, 0x90, 0xF, 0x90},  {2, 0x03, 0xB, 0x03},
      {3, 0x20, 0xD, 0x32},   {3, 0xC8, 0, 0},        {7, 0x20, 0x3, 0x20},   {8, 0x48, 0x4, 0x48},
      {9, 0x23, 0x1D, 0x12},  {9, 0x00, 0x1D, 0x00},  {15, 0x10, 0x9, 0x10},  {17, 0x34, 0x1B, 0x34},
      {18, 0x44, 0x7, 0x44},  {19, 0x11, 0xE, 0x31},  {19, 0x32, 0xE, 0x42},  {19, 0x33, 0, 0},
      {19, 0x81, 0x8, 17},    {19, 0xB2, 0xE, 0x62},  {19, 0xC3, 0xE, 0xC3},  {19, 0xD1, 0xE, 0xD1},
      {19, 0xE2, 0xE, 0xE2},  {19, 0x91, 0, 0},       {22, 0x80, 0x10, 0x40}, {22, 0xFF, 0x10, 0x40},
      {24, 0xC0, 0x8, 0xC0},
      // As the letter commands, their parameters as stored: the fine forms and the memories
      // play from them.
      {4, 0x30, 'D', 0x30},   {4, 0x3F, 'D', 0x3F},   {4, 0x34, 'D', 0x34},   {4, 0x00, 'D', 0x00},
      {5, 0x12, 'E', 0x12},   {5, 0xF3, 'E', 0xF3},   {6, 0xE3, 'F', 0xE3},   {10, 0x00, 'J', 0x00},
      {11, 0x02, 'K', 0x02},  {12, 0x20, 'L', 0x20},  {13, 0x20, 'M', 0x20},  {14, 0x0F, 'N', 0x0F},
      {16, 0x10, 'P', 0x10},  {20, 0x05, 'T', 0x05},  {21, 0x11, 'U', 0x11},  {23, 0x10, 'W', 0x10},
      {19, 0x73, 'S', 0x73},  {19, 0xA1, 'S', 0xA1},  {26, 0x10, 'Z', 0x10},  {25, 0x11, 'Y', 0x11},
  };
  std::vector<uint8_t> packed;
  for (const Case& c : cases) {
    const std::vector<uint8_t> row = join({entry(0, 0x08, {c.letter, c.parameter}), kRowEnd});
    packed.insert(packed.end(), row.begin(), row.end());
  }
  const music::LoadedModule m =
      moduleOrNull(load(writeIt(oneSampleModule(packed, static_cast<uint16_t>(std::size(cases))))));
  ASSERT_NE(m, nullptr);
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(std::string(1, static_cast<char>('A' + c.letter - 1)) + " " + std::to_string(c.parameter));
    const music::Cell cell = cellAt(*m, 0, static_cast<int>(row), 0);
    EXPECT_EQ(cell.effect, c.effect);
    EXPECT_EQ(cell.parameter, c.xmParameter);
  }
}

TEST(ItLoader, TranslatesTheVolumeColumn) {
  struct Case {
    uint8_t value;
    bool effectTaken;  // a Bxx beside it
    uint8_t column, effect, parameter;
  };
  const Case cases[] = {
      {0, false, 0x10, 0, 0},       {64, false, 0x50, 0, 0},      {68, false, 0x93, 0, 0},
      {78, false, 0x83, 0, 0},      {88, false, 0x73, 0, 0},      {98, false, 0x63, 0, 0},
      {65, false, 0, 0, 0},         {108, false, 0, 0x2, 12},     {118, false, 0, 0x1, 12},
      {108, true, 0, 0xB, 1},       {160, false, 0, 0x8, 127},    {160, true, 0xC7, 0xB, 1},
      {196, false, 0, 0x3, 8},      {196, true, 0xF0, 0xB, 1},    {205, false, 0xB2, 0, 0},
      {213, false, 0, 0, 0},
  };
  std::vector<uint8_t> packed;
  for (const Case& c : cases) {
    const std::vector<uint8_t> row = c.effectTaken ? join({entry(0, 0x0C, {c.value, 2, 1}), kRowEnd})
                                                   : join({entry(0, 0x04, {c.value}), kRowEnd});
    packed.insert(packed.end(), row.begin(), row.end());
  }
  const music::LoadedModule m =
      moduleOrNull(load(writeIt(oneSampleModule(packed, static_cast<uint16_t>(std::size(cases))))));
  ASSERT_NE(m, nullptr);
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(std::to_string(c.value) + (c.effectTaken ? " beside Bxx" : ""));
    const music::Cell cell = cellAt(*m, 0, static_cast<int>(row), 0);
    EXPECT_EQ(cell.volume, c.column);
    EXPECT_EQ(cell.effect, c.effect);
    EXPECT_EQ(cell.parameter, c.parameter);
  }
}

TEST(ItLoader, ReadsEverySampleLayoutAsSigned16BitValues) {
  const std::vector<int16_t> eight = {0, 1, -1, 127, -128, 64};
  const std::vector<int16_t> sixteen = {0, 1000, -1000, 32767, -32768, 12345};
  struct Case {
    const char* name;
    SamplePlan sample;
    std::vector<int16_t> expected;
  };
  auto with = [](std::vector<int16_t> values, auto change) {
    SamplePlan s;
    s.values = std::move(values);
    change(s);
    return s;
  };
  std::vector<int16_t> eightWide;
  for (int16_t v : eight) eightWide.push_back(static_cast<int16_t>(v * 256));
  const Case cases[] = {
      {"8-bit", with(eight, [](SamplePlan&) {}), eightWide},
      {"8-bit unsigned", with(eight, [](SamplePlan& s) { s.isSigned = false; }), eightWide},
      {"16-bit", with(sixteen, [](SamplePlan& s) { s.sixteenBit = true; }), sixteen},
      {"16-bit unsigned", with(sixteen, [](SamplePlan& s) { s.sixteenBit = true, s.isSigned = false; }), sixteen},
      {"8-bit packed 2.14", with(eight, [](SamplePlan& s) { s.compressed = true; }), eightWide},
      {"16-bit packed 2.15", with(sixteen, [](SamplePlan& s) { s.sixteenBit = s.compressed = s.deltaOfDelta = true; }),
       sixteen},
      {"stereo: the mean of its sides",
       with({100, -100, 1000, 300, 100, -1000}, [](SamplePlan& s) { s.sixteenBit = s.stereo = true; }), {200, 0, 0}},
      {"packed stereo", with({100, -100, 1000, 300, 100, -1000}, [](SamplePlan& s) {
         s.sixteenBit = s.stereo = s.compressed = true;
       }), {200, 0, 0}},
      {"global volume 32 halves it", with(sixteen, [](SamplePlan& s) { s.sixteenBit = true, s.globalVolume = 32; }),
       {0, 500, -500, 16383, -16384, 6172}},
      {"no data", with(sixteen, [](SamplePlan& s) { s.hasData = false; }), {}},
      {"longer than the file: cut", with(eight, [](SamplePlan& s) { s.length = 1000; }), eightWide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan = oneSampleModule(join({entry(0, 0x01, {60}), kRowEnd}));
    plan.samples = {c.sample};
    const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->samplePoolCount, 1);
    const mixer::Sample& s = *m->samplePool[0];
    ASSERT_EQ(s.length, c.expected.size());
    EXPECT_EQ(s.bitsPerSample, 16);
    for (size_t k = 0; k < c.expected.size(); ++k) EXPECT_EQ(s.data[k], c.expected[k]) << k;
    if (!c.expected.empty()) {
      EXPECT_EQ(s.data[-1], 0);
    }
  }
}

TEST(ItLoader, KeepsTheSustainLoopBeforeTheLoop) {
  struct Case {
    const char* name;
    void (*set)(SamplePlan&);
    mixer::LoopMode mode;
    uint32_t start, length;
    mixer::LoopMode releasedMode = mixer::LoopMode::kEmpty;  // kEmpty: no twin for a released key
    uint32_t releasedStart = 0, releasedLength = 0;
  };
  const Case cases[] = {
      {"none", [](SamplePlan&) {}, mixer::LoopMode::kNone, 0, 64},
      {"loop", [](SamplePlan& s) { s.loop = true, s.loopBegin = 10, s.loopEnd = 30; }, mixer::LoopMode::kForward, 10, 20},
      {"ping-pong", [](SamplePlan& s) { s.loop = s.pingPong = true, s.loopBegin = 10, s.loopEnd = 30; },
       mixer::LoopMode::kPingPong, 10, 20},
      {"sustain first", [](SamplePlan& s) {
         s.loop = true, s.loopBegin = 10, s.loopEnd = 30;
         s.sustain = s.sustainPingPong = true, s.sustainBegin = 4, s.sustainEnd = 8;
       }, mixer::LoopMode::kPingPong, 4, 4, mixer::LoopMode::kForward, 10, 20},
      {"sustain, then to the end", [](SamplePlan& s) { s.sustain = true, s.sustainBegin = 4, s.sustainEnd = 8; },
       mixer::LoopMode::kForward, 4, 4, mixer::LoopMode::kNone, 0, 64},
      {"past the end: held inside", [](SamplePlan& s) { s.loop = true, s.loopBegin = 40, s.loopEnd = 900; },
       mixer::LoopMode::kForward, 40, 24},
      {"empty loop: none", [](SamplePlan& s) { s.loop = true, s.loopBegin = 30, s.loopEnd = 30; },
       mixer::LoopMode::kNone, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan = oneSampleModule(join({entry(0, 0x01, {60}), kRowEnd}));
    c.set(plan.samples[0]);
    const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
    ASSERT_NE(m, nullptr);
    const mixer::Sample& s = *m->samplePool[0];
    EXPECT_EQ(s.loopMode, c.mode);
    EXPECT_EQ(s.loopStart, c.start);
    EXPECT_EQ(s.loopLength, c.length);
    // What the interpolation reads past the loop: the loop's start again, or its last value.
    const uint32_t end = s.loopStart + s.loopLength;
    if (c.mode == mixer::LoopMode::kForward && !s.afterRelease) {
      EXPECT_EQ(s.data[end], s.data[s.loopStart]);
    }
    if (c.mode == mixer::LoopMode::kPingPong && !s.afterRelease) {
      EXPECT_EQ(s.data[end], s.data[end - 1]);
    }
    if (c.releasedMode == mixer::LoopMode::kEmpty) {
      EXPECT_EQ(s.afterRelease, nullptr);
      continue;
    }
    ASSERT_NE(s.afterRelease, nullptr);
    // The sustain loop's end lies inside the frames the released key still plays: untouched.
    EXPECT_EQ(s.data[end], plainSample().values[end] * 256);
    EXPECT_EQ(s.afterRelease->data, s.data);
    EXPECT_EQ(s.afterRelease->loopMode, c.releasedMode);
    EXPECT_EQ(s.afterRelease->loopStart, c.releasedStart);
    EXPECT_EQ(s.afterRelease->loopLength, c.releasedLength);
  }
}

TEST(ItLoader, ALetGoKeyLeavesTheSustainLoop) {
  // A note, then a key-off two rows later.
  ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {60, 1}), kRowEnd, kRowEnd, entry(0, 0x01, {255}), kRowEnd}));
  plan.speed = 1;
  SamplePlan& sample = plan.samples[0];
  sample.loop = true, sample.loopBegin = 10, sample.loopEnd = 30;
  sample.sustain = true, sample.sustainBegin = 4, sample.sustainEnd = 8;
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  music::Player player;
  music::startPlayer(player, *m, 44100);
  std::vector<const mixer::Sample*> played;
  for (int row = 0; row < 4; ++row) {
    music::playerTick(player);
    played.push_back(player.voiceTable[player.channelTable[0].voice].sample);
  }
  const mixer::Sample* held = m->samplePool[0];
  EXPECT_EQ(played, (std::vector<const mixer::Sample*>{held, held, held->afterRelease, held->afterRelease}));
}

TEST(ItLoader, ANoteWithoutAnInstrumentPlaysItsKeyAnew) {
  // A note, a key-off (which fades it: the instrument has no envelope), then a note alone.
  ittest::InstrumentPlan ins;
  ins.fadeout = 128;
  ModulePlan plan = oneSampleModule(join({entry(0, 0x07, {60, 1, 40}), kRowEnd, entry(0, 0x01, {255}), kRowEnd,
                                          kRowEnd, entry(0, 0x01, {62}), kRowEnd}));
  plan.flags |= 0x04;
  plan.speed = 1;
  plan.instruments = {ins};
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  music::Player player;
  music::startPlayer(player, *m, 44100);
  std::vector<int> fade;
  for (int row = 0; row < 4; ++row) {
    music::playerTick(player);
    fade.push_back(player.channelTable[0].fadeVolume);
  }
  EXPECT_EQ(fade, (std::vector<int>{65536, 65536 - 8192, 65536 - 2 * 8192, 65536}));
  EXPECT_FALSE(player.channelTable[0].keyOff);
  EXPECT_EQ(player.channelTable[0].volume, 40);  // the channel's volume, not the sample's 64
}

TEST(ItLoader, ANoteFadeFadesWithTheKeyDown) {
  ittest::InstrumentPlan ins;
  ins.fadeout = 128;  // an eighth of the way each tick
  ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {60, 1}), kRowEnd, entry(0, 0x01, {246}), kRowEnd, kRowEnd}));
  plan.flags |= 0x04;
  plan.speed = 1;
  plan.instruments = {ins};
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  music::Player player;
  music::startPlayer(player, *m, 44100);
  std::vector<int> fade;
  for (int row = 0; row < 3; ++row) {
    music::playerTick(player);
    fade.push_back(player.channelTable[0].fadeVolume);
  }
  EXPECT_EQ(fade, (std::vector<int>{65536, 65536 - 8192, 65536 - 2 * 8192}));
  EXPECT_FALSE(player.channelTable[0].keyOff);
}

TEST(ItLoader, PlaysANoteAtItsSamplesC5Speed) {
  struct Case {
    uint8_t note;  // IT: 60 is C-5
    uint32_t c5Speed;
    uint16_t flags;
    double step;  // samples per frame at 44,100 Hz
  };
  const Case cases[] = {
      {60, 44100, 0x09, 1.0}, {72, 22050, 0x09, 1.0},  {60, 8363, 0x09, 8363.0 / 44100},
      {48, 30000, 0x09, 15000.0 / 44100}, {60, 44100, 0x01, 1.0}, {67, 16000, 0x01, 16000 * std::pow(2.0, 7 / 12.0) / 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.note) + " at " + std::to_string(c.c5Speed) + (c.flags & 8 ? " linear" : " Amiga"));
    ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {c.note, 1}), kRowEnd}));
    plan.flags = c.flags;
    plan.samples[0].c5Speed = c.c5Speed;
    const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
    ASSERT_NE(m, nullptr);
    music::Player player;
    music::startPlayer(player, *m, 44100);
    music::playerTick(player);
    const mixer::Voice& voice = player.voiceTable[player.channelTable[0].voice];
    ASSERT_NE(voice.sample, nullptr);
    const double step = static_cast<double>(voice.step.units) * mixer::SamplePosition::kFractionScale;
    EXPECT_NEAR(step / c.step, 1.0, 0.002);
  }
}

TEST(ItLoader, ReadsInstrumentKeyboardsEnvelopesAndFadeOut) {
  ittest::InstrumentPlan ins;
  ins.fadeout = 32;
  ins.keyboard[60] = {67, 2};  // C-5 plays sample 2 a fifth up
  ins.keyboard[61] = {61, 0};  // no sample
  ins.volume.flags = 0x07;
  for (int k = 0; k < 25; ++k) ins.volume.nodes.push_back({static_cast<int8_t>(64 - 2 * k), static_cast<uint16_t>(4 * k)});
  ins.volume.loopStart = 20, ins.volume.loopEnd = 24, ins.volume.sustainStart = 2, ins.volume.sustainEnd = 5;
  ins.panning.flags = 0x09;  // on, carried on
  ins.panning.nodes = {{-32, 0}, {32, 10}, {0, 20}};
  ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {60, 1}), kRowEnd}));
  plan.flags |= 0x04;
  plan.instruments = {ins};
  plan.samples = {plainSample(), plainSample()};
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->instrumentCount, 1);
  ASSERT_EQ(m->samplePoolCount, 2);
  const music::Instrument& i = m->instruments[0];
  ASSERT_EQ(i.sampleCount, 2);  // the samples it names, in key order
  EXPECT_EQ(i.samples[i.keymap[0]], m->samplePool[0]);
  EXPECT_EQ(i.samples[i.keymap[48]], m->samplePool[1]);  // XM C-4 is IT C-5
  EXPECT_EQ(i.keyTranspose[48], 7);
  EXPECT_EQ(i.keyTranspose[47], 0);
  EXPECT_GE(i.keymap[49], i.sampleCount);
  EXPECT_EQ(i.fadeout, 32 * 64);
  EXPECT_TRUE(i.sustainLoops);
  EXPECT_EQ(i.volumePointCount, 25);
  EXPECT_EQ(i.volumeEnvelope[24].x, 96);
  EXPECT_EQ(i.volumeEnvelope[24].y, 16);
  EXPECT_EQ(i.volumeEnvelopeMode, (music::EnvelopeMode{true, true, true}));
  EXPECT_EQ(i.volumeSustainPoint, 2);
  EXPECT_EQ(i.volumeSustainEnd, 5);
  EXPECT_EQ(i.volumeLoopStart, 20);
  EXPECT_EQ(i.volumeLoopEnd, 24);
  ASSERT_EQ(i.panningPointCount, 3);
  EXPECT_EQ(i.panningEnvelope[0].y, 0);
  EXPECT_EQ(i.panningEnvelope[1].y, 64);
  EXPECT_EQ(i.panningEnvelope[2].y, 32);
  EXPECT_EQ(i.panningEnvelopeMode, (music::EnvelopeMode{true, false, false}));
  EXPECT_FALSE(i.volumeCarry);
  EXPECT_TRUE(i.panningCarry);

  // The transposed key sounds a fifth above the plain one.
  music::Player player;
  music::startPlayer(player, *m, 44100);
  music::playerTick(player);
  const double step =
      static_cast<double>(player.voiceTable[player.channelTable[0].voice].step.units) * mixer::SamplePosition::kFractionScale;
  EXPECT_NEAR(step, 8363.0 * std::pow(2.0, 7 / 12.0) / 44100, 0.001);
}

TEST(ItLoader, ANoteTakesItsSamplesElseItsInstrumentsDefaultPanning) {
  struct Case {
    const char* name;
    uint8_t instrumentPanning, samplePanning;
    int32_t panning;
  };
  const Case cases[] = {
      {"neither: the channel's", 0x80 | 10, 10, 64},
      {"the instrument's", 0, 10, 0},
      {"the sample's first", 0, 0x80 | 64, 255},
      {"the sample's alone", 0x80, 0x80 | 16, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ittest::InstrumentPlan ins;
    ins.defaultPanning = c.instrumentPanning;
    ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {60, 1}), kRowEnd}));
    plan.flags |= 0x04;
    plan.channelPanning[0] = 16;
    plan.instruments = {ins};
    plan.samples[0].defaultPanning = c.samplePanning;
    const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
    ASSERT_NE(m, nullptr);
    music::Player player;
    music::startPlayer(player, *m, 44100);
    music::playerTick(player);
    EXPECT_EQ(player.channelTable[0].panning, c.panning);
    EXPECT_EQ(player.voiceTable[player.channelTable[0].voice].panning, c.panning);
  }
}

TEST(ItLoader, RefusesABrokenModuleWithOneLine) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  auto module = [](void (*change)(ModulePlan&)) {
    ModulePlan plan = oneSampleModule(join({entry(0, 0x01, {60}), kRowEnd}));
    change(plan);
    return writeIt(plan);
  };
  std::vector<uint8_t> cut = module([](ModulePlan&) {});
  cut.resize(0x80);
  std::vector<uint8_t> tablesCut = module([](ModulePlan& s) { s.samples.resize(20); });
  tablesCut.resize(0xC0 + 2 + 30);
  const Case cases[] = {
      {"header cut", cut, "the IT header is cut short"},
      {"offset tables cut", tablesCut, "the IT header is cut short"},
      {"pattern offset", module([](ModulePlan& s) { s.patternOffset = {{0, 99999}}; }),
       "pattern 1 is said to start at byte 99999, past the end of the file"},
      {"sample header offset", module([](ModulePlan& s) { s.sampleOffset = {{0, 99999}}; }),
       "sample 1 is said to start at byte 99999, past the end of the file"},
      {"sample data past the end", module([](ModulePlan& s) { s.samples[0].dataOffset = 99999; }),
       "the data of sample 1 is said to start at byte 99999, past the end of the file"},
      {"instrument offset", module([](ModulePlan& s) {
         s.flags |= 0x04;
         s.instruments.resize(1);
         s.instrumentOffset = {{0, 99999}};
       }), "instrument 1 is said to start at byte 99999, past the end of the file"},
      {"33 channels", module([](ModulePlan& s) {
         std::vector<uint8_t> rows;
         for (int c = 0; c < 33; ++c) {
           const std::vector<uint8_t> e = entry(c, 0x01, {60});
           rows.insert(rows.end(), e.begin(), e.end());
         }
         rows.push_back(0);
         s.patterns[0].packed = rows;
       }), "the module plays 33 channels, more than the 32 this player mixes"},
      {"no channel used", module([](ModulePlan& s) { s.patterns[0].packed = {0, 0}; }),
       "the module's patterns use no channel, so nothing in it can play"},
      {"129 instruments", module([](ModulePlan& s) {
         s.flags |= 0x04;
         s.instruments.resize(129);
       }), "the module declares more than 128 instruments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Result<music::LoadedModule> result = load(c.bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.reason(), c.reason);
  }
}

TEST(ItEnvelopes, TheSustainLoopRepeatsWhileTheKeyIsDownThenTheLoopTakesOver) {
  music::Instrument ins = {};
  ins.sustainLoops = true;
  ins.volumePointCount = 5;
  const uint16_t ticks[] = {0, 2, 4, 6, 8};
  for (int k = 0; k < 5; ++k) ins.volumeEnvelope[k] = {ticks[k], static_cast<uint16_t>(64 - 8 * k)};
  ins.volumeSustainPoint = 1, ins.volumeSustainEnd = 2;  // ticks 2..4 while held
  ins.volumeLoopStart = 3, ins.volumeLoopEnd = 4;         // ticks 6..8 once let go
  ins.volumeEnvelopeMode = {true, true, true};
  ins.fadeout = 1000;
  const music::PlayRules rules = music::playRulesFor(music::TrackerFamily::kImpulseTracker);
  music::Channel channel = {};
  channel.fadeVolume = 65536;
  std::vector<int> held, released;
  for (int t = 0; t < 9; ++t) {
    held.push_back(channel.volumeEnvelopeTick);
    music::instrumentTick(channel, ins, rules);
  }
  EXPECT_EQ(held, (std::vector<int>{0, 1, 2, 3, 4, 2, 3, 4, 2}));
  music::releaseKey(channel, ins, rules);
  for (int t = 0; t < 9; ++t) {
    released.push_back(channel.volumeEnvelopeTick);
    music::instrumentTick(channel, ins, rules);
  }
  EXPECT_EQ(released, (std::vector<int>{3, 4, 5, 6, 7, 8, 6, 7, 8}));
  EXPECT_EQ(channel.fadeVolume, 65536 - 9 * 1000);

  // A sustain loop of one point holds there.
  ins.volumeSustainEnd = 1;
  channel = {};
  for (int t = 0; t < 6; ++t) music::instrumentTick(channel, ins, rules);
  EXPECT_EQ(channel.volumeEnvelopeTick, 2);
}

TEST(ItEnvelopes, ACarriedEnvelopeGoesOnUnderTheNextNote) {
  for (const bool carry : {false, true}) {
    SCOPED_TRACE(carry ? "carried" : "restarted");
    music::Instrument ins = {};
    ins.volumePointCount = 2;
    ins.volumeEnvelope[1] = {100, 64};
    ins.volumeEnvelopeMode = {true, false, false};
    ins.volumeCarry = carry;
    music::Channel channel = {};
    channel.volumeEnvelopeTick = 37;
    music::restartInstrument(channel, ins);
    EXPECT_EQ(channel.volumeEnvelopeTick, carry ? 37 : 0);
  }
}

TEST(ItEnvelopes, AKeyOffWithoutAnEnvelopeFadesTheNoteOut) {
  music::Instrument ins = {};
  ins.fadeout = 4096;
  for (const bool fades : {false, true}) {
    SCOPED_TRACE(fades ? "IT" : "XM");
    music::PlayRules rules = music::playRulesFor(music::TrackerFamily::kFastTracker);
    rules.keyOffFades = fades;
    music::Channel channel = {};
    channel.volume = 64;
    channel.envelopeVolume = 64;
    channel.fadeVolume = 65536;
    music::releaseKey(channel, ins, rules);
    for (int t = 0; t < 4; ++t) music::instrumentTick(channel, ins, rules);
    EXPECT_EQ(channel.volume, fades ? 64 : 0);
    EXPECT_EQ(channel.fadeVolume, fades ? 65536 - 4 * 4096 : 65536);
  }
}

TEST(ItNewNoteActions, TheLastNoteSoundsOnAsItsInstrumentSays) {
  struct Case {
    const char* name;
    uint8_t action, check, duplicateAction;
    uint8_t secondNote;  // IT note of the row after the first C-5
    bool background;     // the first note sounds on in a background voice
    bool keyOff, fading;
  };
  const Case cases[] = {
      {"cut", 0, 0, 0, 62, false, false, false},
      {"continue", 1, 0, 0, 62, true, false, false},
      {"note off", 2, 0, 0, 62, true, true, false},
      {"note fade", 3, 0, 0, 62, true, false, true},
      {"a duplicate note is cut", 1, 1, 0, 60, false, false, false},
      {"another note is no duplicate", 1, 1, 0, 62, true, false, false},
      {"a duplicate note lets its key go", 1, 1, 1, 60, true, true, false},
      {"a duplicate instrument fades", 1, 3, 2, 62, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ittest::InstrumentPlan ins;
    ins.newNoteAction = c.action;
    ins.duplicateCheck = c.check;
    ins.duplicateAction = c.duplicateAction;
    ins.fadeout = 64;
    ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {60, 1}), kRowEnd, entry(0, 0x03, {c.secondNote, 1}), kRowEnd}));
    plan.flags |= 0x04;
    plan.speed = 1;
    plan.instruments = {ins};
    plan.samples[0].loop = true, plan.samples[0].loopBegin = 0, plan.samples[0].loopEnd = 64;
    const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->instruments[0].newNoteAction, static_cast<music::NewNoteAction>(c.action));
    music::Player player;
    music::startPlayer(player, *m, 44100);
    music::playerTick(player);
    music::playerTick(player);
    const music::BackgroundNote& note = player.backgroundNotes[0];
    ASSERT_EQ(note.active, c.background);
    const mixer::Voice& channelVoice = player.voiceTable[player.channelTable[0].voice];
    EXPECT_EQ(channelVoice.sample, m->samplePool[0]);  // the new note
    if (!c.background) continue;
    const mixer::Voice& behind = player.voiceTable[mixer::kFirstBackgroundVoice];
    EXPECT_EQ(note.channel.voice, mixer::kFirstBackgroundVoice);
    EXPECT_EQ(behind.sample, m->samplePool[0]);
    EXPECT_GT(behind.volume, 0);
    EXPECT_EQ(note.channel.keyOff, c.keyOff);
    EXPECT_EQ(note.fading, c.fading);
    EXPECT_EQ(note.note, 48);
  }
}

TEST(ItNewNoteActions, AFadedBackgroundNoteFreesItsVoice) {
  ittest::InstrumentPlan ins;
  ins.newNoteAction = 3;  // fade
  ins.fadeout = 256;      // a quarter of the way each tick
  ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {60, 1}), kRowEnd, entry(0, 0x03, {62, 1}), kRowEnd}), 16);
  plan.flags |= 0x04;
  plan.speed = 1;
  plan.instruments = {ins};
  plan.samples[0].loop = true, plan.samples[0].loopBegin = 0, plan.samples[0].loopEnd = 64;
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  music::Player player;
  music::startPlayer(player, *m, 44100);
  std::vector<int> fade;
  for (int t = 0; t < 6; ++t) {
    music::playerTick(player);
    fade.push_back(player.backgroundNotes[0].active ? player.backgroundNotes[0].channel.fadeVolume : -1);
  }
  EXPECT_EQ(fade, (std::vector<int>{-1, 49152, 32768, 16384, -1, -1}));
  // The voice ramps out and ends; nothing raises it again.
  EXPECT_TRUE(player.voiceTable[mixer::kFirstBackgroundVoice].handedOver);
  EXPECT_EQ(player.voiceTable[mixer::kFirstBackgroundVoice].leftVolume, 0);
}

// ---- Letter commands ----------------------------------------------------------------------

namespace {

// Plays `plan` tick by tick and gives `value` of the player after each tick.
template <typename Value>
std::vector<int> ticksOf(const ModulePlan& plan, int ticks, Value value) {
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  std::vector<int> values;
  if (m == nullptr) return values;
  music::Player player;
  music::startPlayer(player, *m, 44100);
  for (int t = 0; t < ticks; ++t) {
    music::playerTick(player);
    values.push_back(value(player));
  }
  return values;
}

// One channel's letter commands on consecutive rows of a module at speed 3, the first row
// starting a note.
ModulePlan letterRows(std::initializer_list<std::pair<uint8_t, uint8_t>> commands) {
  std::vector<uint8_t> packed;
  bool first = true;
  for (const auto& [letter, parameter] : commands) {
    const std::vector<uint8_t> row = first ? entry(0, 0x0B, {60, 1, letter, parameter}) : entry(0, 0x08, {letter, parameter});
    packed.insert(packed.end(), row.begin(), row.end());
    packed.push_back(0);
    first = false;
  }
  ModulePlan plan = oneSampleModule(packed, static_cast<uint16_t>(commands.size() + 1));
  plan.speed = 3;
  plan.samples[0].loop = true, plan.samples[0].loopBegin = 0, plan.samples[0].loopEnd = 64;
  return plan;
}

constexpr uint8_t kD = 4, kE = 5, kF = 6, kM = 13, kN = 14, kP = 16, kS = 19, kT = 20, kW = 23, kO = 15, kY = 25;

}  // namespace

TEST(ItLetterCommands, SlideTheirValuesTickByTickWithFineFormsAndMemories) {
  struct Case {
    const char* name;
    ModulePlan plan;
    std::function<int(const music::Player&)> value;
    std::vector<int> expected;  // after each of 6 ticks: two rows of 3
  };
  const auto mix = [](const music::Player& p) { return p.channelTable[0].mixVolume; };
  const auto pan = [](const music::Player& p) { return p.channelTable[0].panning; };
  const auto bpm = [](const music::Player& p) { return p.bpm; };
  const auto global = [](const music::Player& p) { return p.globalVolume; };
  const auto period = [](const music::Player& p) { return p.channelTable[0].period - p.channelTable[0].notePeriod; };
  ModulePlan quietChannel = letterRows({{kN, 0x02}, {kN, 0x00}});
  quietChannel.channelVolume[0] = 20;
  ModulePlan centred = letterRows({{kP, 0x40}, {kP, 0xF2}});
  centred.channelPanning[0] = 32;
  const Case cases[] = {
      {"Mxx sets the channel volume, NxF slides it up once", letterRows({{kM, 0x30}, {kN, 0x2F}}), mix,
       {48, 48, 48, 50, 50, 50}},
      {"the header's channel volume, N0x down on later ticks, N00 again", quietChannel, mix, {20, 18, 16, 16, 14, 12}},
      {"M20 plays the voice at half the volume of M40", letterRows({{kM, 0x20}, {kM, 0x40}}),
       [](const music::Player& p) { return p.voiceTable[p.channelTable[0].voice].volume; }, {63, 63, 63, 127, 127, 127}},
      {"Mxx stops at 64, N0F slides down on later ticks", letterRows({{kM, 0x50}, {kN, 0x0F}}), mix, {64, 64, 64, 64, 49, 34}},
      {"T0x slows the tempo on later ticks, T1x speeds it up", letterRows({{kT, 0x05}, {kT, 0x13}}), bpm,
       {125, 120, 115, 115, 118, 121}},
      {"W0x slides the global volume in IT's half steps", letterRows({{kW, 0x04}, {kW, 0x00}}), global,
       {64, 62, 60, 60, 58, 56}},
      {"Px0 pans left by four times x on later ticks, PFx right once", centred, pan, {128, 112, 96, 104, 104, 104}},
      {"Yxy swings the voice's panning by the sine (a 64th of a turn each tick here), Y00 goes on",
       letterRows({{kY, 0x48}, {kY, 0x00}}), [](const music::Player& p) { return p.voiceTable[p.channelTable[0].voice].panning; },
       {128, 134, 140, 146, 152, 158}},
      {"a depth of 2 swings a quarter as far", letterRows({{kY, 0x42}, {kY, 0x00}}),
       [](const music::Player& p) { return p.voiceTable[p.channelTable[0].voice].panning; }, {128, 129, 131, 132, 134, 135}},
      {"one memory for E and F", letterRows({{kF, 0x02}, {kE, 0x00}}), period, {0, -8, -16, -16, -8, 0}},
      {"EFx slides once, E00 plays it again", letterRows({{kE, 0xF3}, {kE, 0x00}}), period, {12, 12, 12, 24, 24, 24}},
      {"Dxy with both digits set and neither F slides nothing", letterRows({{kD, 0x23}, {kD, 0x00}}),
       [](const music::Player& p) { return p.channelTable[0].volume; }, {64, 64, 64, 64, 64, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ticksOf(c.plan, 6, c.value), c.expected);
  }
}

TEST(ItLetterCommands, SAxSetsTheHighPartOfTheNextOffset) {
  ModulePlan plan = oneSampleModule(join({entry(0, 0x08, {kS, 0xA1}), kRowEnd, entry(0, 0x0B, {60, 1, kO, 0x02}), kRowEnd}));
  plan.speed = 1;
  plan.samples[0] = plainSample(70000);
  const std::vector<int> start = ticksOf(plan, 2, [](const music::Player& p) {
    return p.voiceTable[p.channelTable[0].voice].position.whole();
  });
  EXPECT_EQ(start, (std::vector<int>{0, 65536 + 2 * 256}));
}

TEST(ItLetterCommands, S7xActsOnTheChannelsPastNotesAndGivesTheSoundingOneItsAction) {
  struct Case {
    const char* name;
    uint8_t instrumentAction;  // 0 cut, 1 continue
    uint8_t firstRowS, thirdRowS;  // S7x parameters, 0 none
    std::vector<int> background;   // whether the first note sounds in the background, per row
  };
  const Case cases[] = {
      {"S70 cuts the note left behind", 1, 0, 0x70, {0, 1, 0}},
      {"S71 lets its key go: it sounds on", 1, 0, 0x71, {0, 1, 1}},
      {"S74 lets a note its instrument would cut sound on", 0, 0x74, 0, {0, 1, 1}},
      {"S73 cuts a note its instrument would let sound on", 1, 0x73, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ittest::InstrumentPlan ins;
    ins.newNoteAction = c.instrumentAction;
    ins.fadeout = 64;
    const auto withS = [](std::vector<uint8_t> cell, uint8_t s) {
      if (s == 0) return cell;
      cell[1] |= 0x08;
      cell.push_back(kS);
      cell.push_back(s);
      return cell;
    };
    ModulePlan plan = oneSampleModule(join({withS(entry(0, 0x03, {60, 1}), c.firstRowS), kRowEnd,
                                            entry(0, 0x03, {62, 1}), kRowEnd,
                                            withS(entry(0, 0x00, {}), c.thirdRowS), kRowEnd}));
    plan.flags |= 0x04;
    plan.speed = 1;
    plan.instruments = {ins};
    plan.samples[0].loop = true, plan.samples[0].loopBegin = 0, plan.samples[0].loopEnd = 64;
    EXPECT_EQ(ticksOf(plan, 3, [](const music::Player& p) { return p.backgroundNotes[0].active ? 1 : 0; }),
              c.background);
  }
}

// ---- Instruments' own shaping ---------------------------------------------------------------

namespace {

// An instrument-mode module whose one instrument plays `note` (IT's numbering) on row 0 at
// speed 1, its sample looping.
ModulePlan oneInstrumentModule(const ittest::InstrumentPlan& ins, uint8_t note = 60) {
  ModulePlan plan = oneSampleModule(join({entry(0, 0x03, {note, 1}), kRowEnd}), 32);
  plan.flags |= 0x04;
  plan.speed = 1;
  plan.instruments = {ins};
  plan.samples[0].loop = true, plan.samples[0].loopBegin = 0, plan.samples[0].loopEnd = 64;
  return plan;
}

}  // namespace

TEST(ItInstruments, ShapeTheirNotesVolumePanningAndPitch) {
  const auto voiceVolume = [](const music::Player& p) { return p.voiceTable[p.channelTable[0].voice].volume; };
  const auto panning = [](const music::Player& p) { return p.channelTable[0].panning; };
  const auto shift = [](const music::Player& p) { return p.channelTable[0].pitchShift; };
  ittest::InstrumentPlan plain;
  ittest::InstrumentPlan halfVolume;
  halfVolume.globalVolume = 64;
  ittest::InstrumentPlan spread;
  spread.pitchPanSeparation = 8;
  ittest::InstrumentPlan bend;
  bend.pitch.flags = 0x01;
  bend.pitch.nodes = {{0, 0}, {8, 2}};  // up 4 semitones over two ticks
  ittest::InstrumentPlan filterEnvelope = bend;
  filterEnvelope.pitch.flags = 0x81;  // the same envelope for the filter: the pitch stays
  struct Case {
    const char* name;
    ModulePlan plan;
    std::function<int(const music::Player&)> value;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"full volume", oneInstrumentModule(plain), voiceVolume, {127, 127}},
      {"an instrument at half its global volume", oneInstrumentModule(halfVolume), voiceVolume, {63, 63}},
      {"two keys over the centre pan right by two eighths of 8 steps of 4", oneInstrumentModule(spread, 62), panning,
       {136, 136}},
      {"the centre key pans as the channel", oneInstrumentModule(spread, 60), panning, {128, 128}},
      {"the pitch envelope in 1/64 semitones", oneInstrumentModule(bend), shift, {0, 128, 256, 256}},
      {"a filter envelope leaves the pitch", oneInstrumentModule(filterEnvelope), shift, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ticksOf(c.plan, static_cast<int>(c.expected.size()), c.value), c.expected);
  }

  // Four semitones up play the sample 2^(4/12) times as fast.
  const std::vector<int> steps = ticksOf(oneInstrumentModule(bend), 3, [](const music::Player& p) {
    return static_cast<int>(p.voiceTable[p.channelTable[0].voice].step.units >> 16);
  });
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_NEAR(static_cast<double>(steps[2]) / steps[0], std::pow(2.0, 4.0 / 12.0), 1e-3);
}

TEST(ItInstruments, TakeTheAutoVibratoOfTheSampleTheirMiddleKeyPlays) {
  ittest::InstrumentPlan ins;
  ModulePlan plan = oneInstrumentModule(ins);
  plan.samples[0].vibratoSpeed = 32, plan.samples[0].vibratoDepth = 12, plan.samples[0].vibratoRate = 40;
  plan.samples[0].vibratoWaveform = 1;
  const music::LoadedModule m = moduleOrNull(load(writeIt(plan)));
  ASSERT_NE(m, nullptr);
  const music::Instrument& loaded = m->instruments[0];
  EXPECT_EQ(loaded.vibratoRate, 32);
  EXPECT_EQ(loaded.vibratoDepth, 12);
  EXPECT_EQ(loaded.vibratoSweep, 40);
  EXPECT_EQ(loaded.vibratoWaveform, music::AutoVibratoWaveform::kRampDown);
  // Its depth grows by the rate each tick, up to the depth x 256.
  plan.samples[0].vibratoRate = 200;
  EXPECT_EQ(ticksOf(plan, 18, [](const music::Player& p) { return p.channelTable[0].autoVibratoAmount; }).back(),
            12 * 256);
  EXPECT_EQ(ticksOf(plan, 3, [](const music::Player& p) { return p.channelTable[0].autoVibratoAmount; }),
            (std::vector<int>{200, 400, 600}));
}

TEST(ItInstruments, S77RestsTheVolumeEnvelopeAndS78WakesItWhereItWas) {
  ittest::InstrumentPlan ins;
  ins.volume.flags = 0x01;
  ins.volume.nodes = {{64, 0}, {0, 2}};  // silent after two ticks
  const auto withS = [](uint8_t s) { return entry(0, 0x08, {kS, s}); };
  for (const auto& [rows, expected] : {
           std::pair{join({entry(0, 0x03, {60, 1}), kRowEnd, kRowEnd, kRowEnd, kRowEnd}), std::vector<int>{64, 32, 0, 0}},
           std::pair{join({entry(0, 0x03, {60, 1}), kRowEnd, withS(0x77), kRowEnd, kRowEnd, withS(0x78), kRowEnd}),
                     std::vector<int>{64, 64, 64, 32}},  // resting, it did not move on
       }) {
    ModulePlan plan = oneInstrumentModule(ins);
    plan.patterns[0].packed = rows;
    EXPECT_EQ(ticksOf(plan, 4, [](const music::Player& p) { return p.channelTable[0].envelopeVolume; }), expected);
  }
}
