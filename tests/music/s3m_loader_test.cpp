#include "music/s3m_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "music/channel.h"
#include "music/letter_commands.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/xm_loader.h"

namespace {

// One cell as the test writes it: its channel slot, row, and the stored bytes (note 255 and
// volume 255 are "none", letter 0 no command).
struct S3mCell {
  int channel;
  int row;
  uint8_t note = 255;
  uint8_t instrument = 0;
  uint8_t volume = 255;
  uint8_t letter = 0;
  uint8_t parameter = 0;
};

struct S3mSamplePlan {
  uint8_t type = 1;         // 1 a sample, 0 empty, 2 and up AdLib
  uint8_t flags = 0;        // 1 loop, 2 stereo, 4 16-bit
  uint8_t packing = 0;
  uint32_t length = 8;      // frames
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t volume = 48;
  uint32_t c2spd = 8363;
  std::vector<uint8_t> data;  // the stored bytes; 8-bit unsigned ramp when empty
};

struct S3mPlan {
  std::vector<uint8_t> orders = {0, 255};
  std::vector<uint8_t> channels = {0, 8};  // settings of the first slots; the others 255
  std::vector<S3mCell> cells;
  std::vector<S3mSamplePlan> samples = {S3mSamplePlan{}};
  uint16_t flags = 0;
  uint16_t version = 0x1320;
  uint16_t sampleFormat = 2;  // unsigned
  uint8_t globalVolume = 64;
  uint8_t speed = 6;
  uint8_t tempo = 125;
  uint8_t masterVolume = 0xB0;  // stereo
  std::vector<uint8_t> panning;  // the default-panning table, when given
  int patterns = 1;
};

void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}
size_t paragraphEnd(std::vector<uint8_t>& out) {
  out.resize((out.size() + 15) / 16 * 16, 0);
  return out.size();
}

// An S3M file as Scream Tracker lays it out: header, orders, parapointers, the panning table,
// then instrument headers, packed patterns and sample data, each on a 16-byte paragraph.
std::vector<uint8_t> s3mFile(const S3mPlan& plan) {
  std::vector<uint8_t> out(96, 0);
  std::memcpy(out.data(), "test tune", 9);
  out[28] = 0x1A;
  out[29] = 16;
  put16(out, 32, static_cast<uint32_t>(plan.orders.size()));
  put16(out, 34, static_cast<uint32_t>(plan.samples.size()));
  put16(out, 36, static_cast<uint32_t>(plan.patterns));
  put16(out, 38, plan.flags);
  put16(out, 40, plan.version);
  put16(out, 42, plan.sampleFormat);
  std::memcpy(out.data() + 44, "SCRM", 4);
  out[48] = plan.globalVolume;
  out[49] = plan.speed;
  out[50] = plan.tempo;
  out[51] = plan.masterVolume;
  out[53] = plan.panning.empty() ? 0 : 252;
  for (size_t c = 0; c < 32; ++c) out[64 + c] = c < plan.channels.size() ? plan.channels[c] : 255;
  out.insert(out.end(), plan.orders.begin(), plan.orders.end());
  const size_t pointers = out.size();
  out.resize(out.size() + 2 * (plan.samples.size() + static_cast<size_t>(plan.patterns)), 0);
  std::vector<uint8_t> panning = plan.panning;
  panning.resize(plan.panning.empty() ? 0 : 32, 0);
  out.insert(out.end(), panning.begin(), panning.end());

  std::vector<size_t> headers;
  for (size_t i = 0; i < plan.samples.size(); ++i) {
    headers.push_back(paragraphEnd(out));
    put16(out, pointers + 2 * i, static_cast<uint32_t>(out.size() / 16));
    out.resize(out.size() + 80, 0);
  }
  for (int p = 0; p < plan.patterns; ++p) {
    const size_t at = paragraphEnd(out);
    put16(out, pointers + 2 * (plan.samples.size() + static_cast<size_t>(p)), static_cast<uint32_t>(at / 16));
    std::vector<uint8_t> packed;
    for (int row = 0; row < 64; ++row) {
      for (const S3mCell& c : plan.cells) {
        if (c.row != row || p != 0) continue;
        uint8_t what = static_cast<uint8_t>(c.channel);
        if (c.note != 255 || c.instrument != 0) what |= 0x20;
        if (c.volume != 255) what |= 0x40;
        if (c.letter != 0) what |= 0x80;
        packed.push_back(what);
        if (what & 0x20) packed.insert(packed.end(), {c.note, c.instrument});
        if (what & 0x40) packed.push_back(c.volume);
        if (what & 0x80) packed.insert(packed.end(), {c.letter, c.parameter});
      }
      packed.push_back(0);
    }
    out.resize(at + 2, 0);
    put16(out, at, static_cast<uint32_t>(packed.size() + 2));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < plan.samples.size(); ++i) {
    const S3mSamplePlan& s = plan.samples[i];
    const size_t h = headers[i];
    out[h] = s.type;
    std::memcpy(out.data() + h + 76, s.type >= 2 ? "SCRI" : "SCRS", 4);
    if (s.type != 1) continue;
    const size_t at = paragraphEnd(out);
    out[h + 13] = static_cast<uint8_t>((at / 16) >> 16);
    put16(out, h + 14, static_cast<uint32_t>((at / 16) & 0xFFFF));
    put32(out, h + 16, s.length);
    put32(out, h + 20, s.loopStart);
    put32(out, h + 24, s.loopEnd);
    out[h + 28] = s.volume;
    out[h + 30] = s.packing;
    out[h + 31] = s.flags;
    put32(out, h + 32, s.c2spd);
    std::vector<uint8_t> data = s.data;
    if (data.empty()) {
      for (uint32_t k = 0; k < s.length; ++k) data.push_back(static_cast<uint8_t>(128 + k * 8));
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

music::Cell cellAt(const music::Module& module, int row, int channel) {
  music::Cell cell;
  std::memcpy(&cell, module.patterns[0].cells + (row * module.channelCount + channel) * 5, 5);
  return cell;
}

base::Result<music::LoadedModule> load(const S3mPlan& plan) { return music::loadSongBytes(s3mFile(plan)); }

TEST(S3mLoader, ReadsOrdersChannelsAndCells) {
  S3mPlan plan;
  plan.orders = {254, 0, 254, 1, 255, 0, 0};
  plan.patterns = 2;
  // Slot 1 is disabled and slot 3 an AdLib channel: the module keeps slots 0, 2 and 4.
  plan.channels = {0, 0x80 | 1, 9, 16, 2};
  plan.panning = {0, 0, 0x20 | 5, 0, 0};  // slot 2 panned to 5 of 15
  plan.globalVolume = 48;
  plan.speed = 4;
  plan.tempo = 150;
  plan.cells = {{0, 0, 0x40, 1, 20}, {2, 0, 0x00, 0, 255}, {4, 0, 0x7B}, {0, 1, 254}, {1, 1, 0x40, 1},
                {4, 1, 0x40, 1, 255, 4, 0x0F}};
  const base::Result<music::LoadedModule> loaded = load(plan);
  ASSERT_TRUE(loaded) << loaded.reason();
  const music::Module& m = *loaded.value();
  EXPECT_EQ(m.format, music::ModuleFormat::kS3m);
  EXPECT_EQ(m.rules.family, music::TrackerFamily::kScreamTracker);
  EXPECT_FALSE(m.linearPeriods);
  EXPECT_EQ(m.songLength, 2);  // the 254 markers skipped, the orders after 255 not played
  EXPECT_EQ(m.orderTable[0], 0);
  EXPECT_EQ(m.orderTable[1], 1);
  EXPECT_EQ(m.channelCount, 3);
  EXPECT_EQ(m.channelPanning[0], 3 * 17);   // a left channel
  EXPECT_EQ(m.channelPanning[1], 5 * 17);   // the table's
  EXPECT_EQ(m.channelPanning[2], 3 * 17);
  EXPECT_EQ(m.initialGlobalVolume, 48);
  EXPECT_EQ(m.defaultTempo, 4);
  EXPECT_EQ(m.defaultBpm, 150);
  // C-4 is the XM's C-4 (49), C-0 its first note and B-7 its last; 254 cuts.
  EXPECT_EQ(cellAt(m, 0, 0).note, 49);
  EXPECT_EQ(cellAt(m, 0, 0).instrument, 1);
  EXPECT_EQ(cellAt(m, 0, 0).volume, 0x10 + 20);
  EXPECT_EQ(cellAt(m, 0, 1).note, 1);
  EXPECT_EQ(cellAt(m, 0, 1).volume, 0);  // no volume
  EXPECT_EQ(cellAt(m, 0, 2).note, 96);
  EXPECT_EQ(cellAt(m, 1, 0).note, 254);
  EXPECT_EQ(cellAt(m, 1, 1).note, 0);  // the disabled slot's cell is dropped
  EXPECT_EQ(cellAt(m, 1, 2).effect, 'D');
  EXPECT_EQ(cellAt(m, 1, 2).parameter, 0x0F);

  // A mono header plays every channel in the centre.
  plan.masterVolume = 0x30;
  const base::Result<music::LoadedModule> mono = load(plan);
  ASSERT_TRUE(mono) << mono.reason();
  EXPECT_EQ(mono.value()->channelPanning[0], 128);
  EXPECT_EQ(mono.value()->channelPanning[1], 128);
}

TEST(S3mLoader, StoresEachLetterCommandAsItsEffect) {
  const struct {
    uint8_t letter;
    uint8_t parameter;
    uint8_t effect;
    uint8_t stored;
  } cases[] = {
      {1, 0x40, 'A', 0x40},   {2, 0x03, 0xB, 0x03},  {3, 0x12, 0xD, 0x12},  {4, 0xF2, 'D', 0xF2},
      {5, 0xE3, 'E', 0xE3},   {6, 0xF1, 'F', 0xF1},  {7, 0x20, 0x3, 0x20},  {8, 0x48, 0x4, 0x48},
      {9, 0x21, 0x1D, 0x21},  {10, 0x37, 'J', 0x37}, {11, 0x02, 'K', 0x02}, {12, 0x20, 'L', 0x20},
      {15, 0x10, 0x9, 0x10},  {17, 0x83, 0x1B, 0x83}, {18, 0x44, 0x7, 0x44}, {20, 0x90, 'T', 0x90},
      {21, 0x44, 'U', 0x44},  {22, 0x30, 0x10, 0x30}, {24, 0x40, 'X', 0x40}, {19, 0x8C, 'S', 0x8C},
      {26, 0x11, 0, 0},       {0, 0, 0, 0},
  };
  S3mPlan plan;
  int row = 0;
  for (const auto& c : cases) plan.cells.push_back({0, row++, 255, 0, 255, c.letter, c.parameter});
  const base::Result<music::LoadedModule> loaded = load(plan);
  ASSERT_TRUE(loaded) << loaded.reason();
  row = 0;
  for (const auto& c : cases) {
    char command[8];
    std::snprintf(command, sizeof command, "%c%02X", '@' + c.letter, c.parameter);
    SCOPED_TRACE(command);
    EXPECT_EQ(cellAt(*loaded.value(), row, 0).effect, c.effect);
    EXPECT_EQ(cellAt(*loaded.value(), row, 0).parameter, c.stored);
    ++row;
  }
}

// S and X stay under their letter, to take the shared parameter as stored, and play as these.
TEST(S3mLoader, PlaysSAndXAsTheXmEffectsTheyActAs) {
  const struct {
    uint8_t effect;
    uint8_t parameter;
    uint8_t played;
    uint8_t playedParameter;
  } cases[] = {
      {'X', 0x40, 0x8, 0x80}, {'X', 0x80, 0x8, 0xFF}, {'X', 0xA4, 0x8, 128},  {'S', 0x8C, 0x8, 0xCC},
      {'S', 0x31, 0xE, 0x41}, {'S', 0xB2, 0xE, 0x62}, {'S', 0xC3, 0xE, 0xC3}, {'S', 0xD2, 0xE, 0xD2},
      {'S', 0xE4, 0xE, 0xE4}, {'S', 0x28, 0xE, 0x58}, {'S', 0xA1, 0, 0},      {'D', 0x12, 'D', 0x12},
  };
  for (const auto& c : cases) {
    char command[8];
    std::snprintf(command, sizeof command, "%c%02X", c.effect, c.parameter);
    SCOPED_TRACE(command);
    const music::LetterEffect played = music::playedLetter(c.effect, c.parameter);
    EXPECT_EQ(played.effect, c.played);
    EXPECT_EQ(played.parameter, c.playedParameter);
  }
}

TEST(S3mLoader, ReadsEverySampleFormat) {
  const struct {
    const char* name;
    uint8_t flags;
    uint16_t sampleFormat;
    std::vector<uint8_t> data;  // two frames
    int16_t first;
    int16_t second;
  } cases[] = {
      {"8-bit unsigned", 0, 2, {0x80, 0xFF}, 0, 127 * 256},
      {"8-bit signed", 0, 1, {0x80, 0x7F}, -128 * 256, 127 * 256},
      {"16-bit unsigned", 4, 2, {0x00, 0x80, 0xFF, 0xFF}, 0, 32767},
      {"16-bit signed", 4, 1, {0x00, 0x80, 0x01, 0x00}, -32768, 1},
      // Left then right, mixed to their mean.
      {"8-bit stereo", 2, 2, {0xC0, 0x80, 0x40, 0x80}, 0, 0},
      {"16-bit stereo", 6, 1, {0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00}, 0x2000, 0x1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    S3mPlan plan;
    plan.sampleFormat = c.sampleFormat;
    S3mSamplePlan two;
    two.flags = c.flags;
    two.length = 2;
    two.data = c.data;
    plan.samples = {two};
    const base::Result<music::LoadedModule> loaded = load(plan);
    ASSERT_TRUE(loaded) << loaded.reason();
    const mixer::Sample& sample = *loaded.value()->instruments[0].samples[0];
    ASSERT_EQ(sample.length, 2u);
    EXPECT_EQ(sample.data[0], c.first);
    EXPECT_EQ(sample.data[1], c.second);
  }
  // A master volume below 48 scales the samples down with it; above, they stay.
  for (const uint8_t master : {0x98, 0xF0}) {
    S3mPlan plan;
    plan.sampleFormat = 1;
    plan.masterVolume = master;
    S3mSamplePlan one;
    one.length = 1;
    one.data = {0x40};
    plan.samples = {one};
    const base::Result<music::LoadedModule> loaded = load(plan);
    ASSERT_TRUE(loaded) << loaded.reason();
    EXPECT_EQ(loaded.value()->instruments[0].samples[0]->data[0], master == 0x98 ? 0x2000 : 0x4000);
  }
}

TEST(S3mLoader, KeepsLoopsVolumeAndTheC2spdAsPitch) {
  const struct {
    uint32_t c2spd;
    int relativeNote;
    int finetune;
  } pitches[] = {{8363, 0, 0}, {16726, 12, 0}, {4181, -12, 0}, {0, 0, 0}, {8860, 1, 0}, {8608, 0, 64}};
  for (const auto& p : pitches) {
    SCOPED_TRACE(p.c2spd);
    S3mPlan plan;
    S3mSamplePlan looped;
    looped.flags = 1;
    looped.length = 16;
    looped.loopStart = 4;
    looped.loopEnd = 40;
    looped.volume = 70;
    looped.c2spd = p.c2spd;
    plan.samples = {looped};
    const base::Result<music::LoadedModule> loaded = load(plan);
    ASSERT_TRUE(loaded) << loaded.reason();
    const mixer::Sample& sample = *loaded.value()->instruments[0].samples[0];
    EXPECT_EQ(sample.relativeNote, p.relativeNote);
    EXPECT_NEAR(sample.finetune, p.finetune, 1);
    EXPECT_EQ(sample.volume, 64);  // held at 64
    EXPECT_EQ(sample.loopMode, mixer::LoopMode::kForward);
    EXPECT_EQ(sample.loopStart, 4u);
    EXPECT_EQ(sample.loopLength, 12u);  // held inside the sample
    EXPECT_EQ(sample.data[16], sample.data[4]);  // the loop's guard value
  }
  // Without its flag the loop is not played; an empty slot plays nothing.
  S3mPlan plan;
  S3mSamplePlan unflagged;
  unflagged.length = 16;
  unflagged.loopStart = 4;
  unflagged.loopEnd = 12;
  S3mSamplePlan empty;
  empty.type = 0;
  plan.samples = {unflagged, empty};
  const base::Result<music::LoadedModule> loaded = load(plan);
  ASSERT_TRUE(loaded) << loaded.reason();
  EXPECT_EQ(loaded.value()->instruments[0].samples[0]->loopMode, mixer::LoopMode::kNone);
  EXPECT_EQ(loaded.value()->instruments[1].sampleCount, 0);
}

TEST(S3mLoader, RefusesWhatItCannotRead) {
  S3mPlan plan;
  plan.cells = {{0, 63, 0x40, 1, 255, 4, 0x01}};
  const std::vector<uint8_t> good = s3mFile(plan);
  const size_t pointers = 96 + 2;  // after the two orders
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
  auto withPointer = [&](size_t slot, uint16_t paragraph) {
    std::vector<uint8_t> bytes = good;
    put16(bytes, pointers + 2 * slot, paragraph);
    return bytes;
  };
  // The pattern starts on the paragraph after the instrument header; its packed rows follow.
  const size_t patternAt = size_t{good[pointers + 2]} * 16 + size_t{good[pointers + 3]} * 4096;
  std::vector<uint8_t> tooManyInstruments = good;
  put16(tooManyInstruments, 34, 129);
  std::vector<uint8_t> noChannels = good;
  std::memset(noChannels.data() + 64, 255, 32);
  std::vector<uint8_t> adlib = good;
  adlib[size_t{good[pointers]} * 16] = 2;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"a header cut short", cut(60), "the S3M header is cut short"},
      {"parapointers cut short", cut(pointers + 2), "the order table and parapointers run past the end of the file"},
      {"an instrument past the end", withPointer(0, 0xFFF0), "instrument 1's header lies past the end of the file"},
      {"an instrument in the header", withPointer(0, 2), "instrument 1's parapointer points into the module's header"},
      {"a pattern past the end", withPointer(1, 0xFFF0), "pattern 0 lies past the end of the file"},
      {"a pattern in the header", withPointer(1, 3), "pattern 0's parapointer points into the module's header"},
      {"a pattern cut short", cut(patternAt + 20), "pattern 0's rows run past the end of the file"},
      {"too many instruments", tooManyInstruments, "the module declares more than 128 instruments"},
      {"no sample channel", noChannels, "the module enables no sample channel, so nothing in it can play"},
      {"an AdLib instrument", adlib, "instrument 1 is an AdLib instrument, which this player does not play"},
  };
  ASSERT_TRUE(music::loadSongBytes(good));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Result<music::LoadedModule> loaded = music::loadSongBytes(c.bytes);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.reason(), c.reason);
  }
  // Sample data the file does not hold in full is kept as far as it goes.
  const base::Result<music::LoadedModule> shortSample = music::loadSongBytes(cut(good.size() - 3));
  ASSERT_TRUE(shortSample) << shortSample.reason();
  EXPECT_EQ(shortSample.value()->instruments[0].samples[0]->length, 5u);
}

// Plays the first rows of a plan and gives channel 0 after each tick.
std::vector<music::Channel> play(const S3mPlan& plan, int ticks) {
  const base::Result<music::LoadedModule> loaded = load(plan);
  EXPECT_TRUE(loaded) << loaded.reason();
  if (!loaded) return {};
  std::vector<music::Player> player(1);
  music::startPlayer(player[0], *loaded.value(), 44100);
  std::vector<music::Channel> seen;
  for (int t = 0; t < ticks; ++t) {
    music::playerTick(player[0]);
    seen.push_back(player[0].channelTable[0]);
  }
  return seen;
}

// A row-0 note of instrument 1 (volume 48) with `letter` and `parameter`, then the cells given.
S3mPlan noteWith(uint8_t letter, uint8_t parameter, std::vector<S3mCell> more = {}) {
  S3mPlan plan;
  plan.cells = {{0, 0, 0x40, 1, 255, letter, parameter}};
  plan.cells.insert(plan.cells.end(), more.begin(), more.end());
  return plan;
}

TEST(S3mRules, VolumeSlidesByTheirFineAndFastForms) {
  const struct {
    const char* name;
    uint8_t letter;
    uint8_t parameter;
    uint16_t flags;
    int afterTickZero;
    int afterRow;
  } cases[] = {
      {"D02 down on later ticks", 4, 0x02, 0, 48, 48 - 10},
      {"D20 up", 4, 0x20, 0, 48, 58},
      {"D0F slides, on the row start too", 4, 0x0F, 0, 33, 0},
      {"DF0 likewise up", 4, 0xF0, 0, 63, 64},
      {"D3F fine up once", 4, 0x3F, 0, 51, 51},
      {"DF3 fine down once", 4, 0xF3, 0, 45, 45},
      {"DFF fine up", 4, 0xFF, 0, 63, 63},
      {"D32 slides down", 4, 0x32, 0, 48, 38},
      {"fast slides: on the row start too", 4, 0x02, 0x40, 46, 48 - 12},
      {"K slides on the row start with fast slides", 11, 0x02, 0x40, 46, 48 - 12},
      {"L03 slides only after it otherwise", 12, 0x03, 0, 48, 33},
      {"K's fine slide acts once", 11, 0xF3, 0, 45, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    S3mPlan plan = noteWith(c.letter, c.parameter);
    plan.flags = c.flags;
    const auto ticks = play(plan, 6);
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_EQ(ticks[0].volume, c.afterTickZero);
    EXPECT_EQ(ticks[5].volume, c.afterRow);
  }
  // Scream Tracker 3.00 slid on the row start whatever the flags say.
  S3mPlan old = noteWith(4, 0x02);
  old.version = 0x1300;
  EXPECT_EQ(play(old, 1).back().volume, 46);
}

TEST(S3mRules, CommandsShareOneLastParameter) {
  // D04, then E00 slides the period by E04's 16 units a tick, then K00 slides volume by 4.
  const auto ticks = play(noteWith(4, 0x04, {{0, 1, 255, 0, 255, 5, 0x00}, {0, 2, 255, 0, 255, 11, 0x00}}), 18);
  ASSERT_EQ(ticks.size(), 18u);
  EXPECT_EQ(ticks[5].volume, 48 - 20);
  EXPECT_EQ(ticks[11].period - ticks[6].period, 5 * 16);
  EXPECT_EQ(ticks[17].volume, 48 - 40);
  // Every command sets it: D00 after H82 slides down by 2 (the low nibble, both being set).
  const auto afterVibrato = play(noteWith(8, 0x82, {{0, 1, 255, 0, 255, 4, 0x00}}), 12);
  EXPECT_EQ(afterVibrato[11].volume, 48 - 10);
  // S00 after JC2 is SC2: the note is cut on the row's tick 2.
  const auto cut = play(noteWith(10, 0xC2, {{0, 1, 255, 0, 255, 19, 0x00}}), 9);
  EXPECT_EQ(cut[7].volume, 48);
  EXPECT_EQ(cut[8].volume, 0);
  // H keeps its own: H00 after D04 vibrates with nothing.
  const auto vibrato = play(noteWith(4, 0x04, {{0, 1, 255, 0, 255, 8, 0x00}}), 12);
  EXPECT_EQ(vibrato[9].periodOffset, 0);
}

TEST(S3mRules, PitchTempoAndCut) {
  // EF2 and FE3 act once on the row start; E02 on each tick after it, 4 units an Exx step.
  const int32_t c4 = play(noteWith(0, 0), 1).back().period;
  EXPECT_EQ(play(noteWith(5, 0xF2), 6).back().period, c4 + 8);
  EXPECT_EQ(play(noteWith(6, 0xE3), 6).back().period, c4 - 3);
  EXPECT_EQ(play(noteWith(5, 0x02), 6).back().period, c4 + 5 * 8);
  // U swings a quarter as far as H.
  const auto full = play(noteWith(8, 0x4F), 3);
  const auto fine = play(noteWith(21, 0x4F), 3);
  EXPECT_NE(full[2].periodOffset, 0);
  EXPECT_NEAR(fine[2].periodOffset, full[2].periodOffset / 4, 1);
  // J by the tick: base, +x, +y.
  const auto arpeggio = play(noteWith(10, 0x47), 3);
  EXPECT_EQ(arpeggio[0].periodOffset, 0);
  EXPECT_LT(arpeggio[1].periodOffset, 0);
  EXPECT_LT(arpeggio[2].periodOffset, arpeggio[1].periodOffset);
  // A note cut silences the channel on its row.
  EXPECT_EQ(play(noteWith(0, 0, {{0, 1, 254}}), 7).back().volume, 0);

  // A40 is 64 ticks a row (no BPM), T90 144 BPM; T10 is no tempo in Scream Tracker.
  S3mPlan tempo;
  tempo.cells = {{0, 0, 255, 0, 255, 1, 0x40}, {1, 0, 255, 0, 255, 20, 0x90}};
  const base::Result<music::LoadedModule> loaded = load(tempo);
  ASSERT_TRUE(loaded);
  std::vector<music::Player> player(1);
  music::startPlayer(player[0], *loaded.value(), 44100);
  music::playerTick(player[0]);
  EXPECT_EQ(player[0].speed, 0x40);
  EXPECT_EQ(player[0].bpm, 0x90);
}

TEST(S3mRules, NotesTakeScreamTrackersPeriodsFromTheC2spd) {
  const struct {
    uint8_t note;  // as stored: octave, semitone
    uint32_t c2spd;
    int32_t period;
  } cases[] = {
      {0x40, 8363, 1712}, {0x50, 8363, 856},  {0x30, 8363, 3424},  {0x40, 16726, 856},
      {0x42, 8363, 1524}, {0x4B, 8363, 907},  {0x02, 8363, 24384}, {0x40, 10000, 8363 * 1712 / 10000},
      {0x75, 44100, 64},  // held at the highest pitch a note starts at
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    S3mPlan plan;
    plan.samples[0].c2spd = c.c2spd;
    plan.cells = {{0, 0, c.note, 1}};
    EXPECT_EQ(play(plan, 1).back().period, c.period);
  }
}

TEST(S3mRules, AmigaLimitsHoldSlidesInsideThreeOctaves) {
  // F7F from C-4 for a row: past B-5 without the flag, held at B-3's period with it.
  S3mPlan plan = noteWith(6, 0x7F, {{0, 1, 255, 0, 255, 6, 0x7F}});
  const int32_t free = play(plan, 12).back().period;
  plan.flags = 0x10;
  EXPECT_EQ(play(plan, 12).back().period, 113 * 4);
  EXPECT_LT(free, 113 * 4);
}

}  // namespace
