#include "music/xm_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/built_in_content.h"
#include "music/effect_steps.h"
#include "music/player.h"
#include "music/song_stream.h"
#include "tests/music/xm_writer.h"

using namespace xmtest;

namespace {

struct LoadedSong {
  std::string reason;  // empty when the module loaded
  music::LoadedModule module;
  const music::Module* song = nullptr;
  explicit LoadedSong(const ModulePlan& plan) : LoadedSong(writeModule(plan)) {}
  explicit LoadedSong(const std::vector<uint8_t>& bytes) {
    base::Result<music::LoadedModule> loaded = loadResult(bytes);
    if (loaded) {
      module = std::move(loaded).value();
    } else {
      reason = loaded.reason();
    }
    song = module.get();
  }
  const music::Module* operator->() const { return song; }
};

// The reasons a refusal gives, as the tools print them after the file's name.
constexpr char kNotExtendedModule[] = "not an XM module (no \"Extended Module: \" header)";
constexpr char kCannotOpen[] = "the song stream could not be opened";
constexpr char kNoChannels[] = "the module declares 0 channels, so nothing in it can play";
constexpr char kShortPatternHeader[] = "a pattern header gives its length as less than the 9 bytes it holds";
constexpr char kTooManyPatterns[] = "the module stores more than 256 patterns";
constexpr char kTooManyInstruments[] = "the module declares more than 128 instruments";
constexpr char kTooManySamples[] = "an instrument declares more than 256 samples";
constexpr char kVorbisSamples[] = "its samples are Ogg Vorbis compressed (.oxm), which this player does not decode";

music::Cell cellAt(const music::Module* song, int pattern, int row, int channel) {
  music::Cell c;
  std::memcpy(&c, song->patterns[pattern].cells + (row * song->channelCount + channel) * 5, 5);
  return c;
}

bool patternIsEmpty(const music::Module* song, int pattern) {
  const music::Pattern& p = song->patterns[pattern];
  for (int k = 0; k < p.rowCount * song->channelCount * 5; ++k)
    if (p.cells[k] != 0) return false;
  return true;
}

const mixer::Sample& sampleOf(const music::Module* song, int instrument, int slot = 0) {
  return *song->instruments[instrument].samples[slot];
}

ModulePlan moduleWithSample(const SamplePlan& sample) {
  ModulePlan plan;
  plan.patterns = {PatternPlan{}};
  plan.instruments = {instrumentWith(sample)};
  return plan;
}

}  // namespace

TEST(XmLoader, RefusesWhatIsNotAnExtendedModule) {
  ModulePlan plan;
  plan.id = "Extended module: ";
  LoadedSong loaded(plan);
  EXPECT_EQ(loaded.song, nullptr);
  EXPECT_EQ(loaded.reason, kNotExtendedModule);

  LoadedSong tiny(std::vector<uint8_t>{'E', 'x'});
  EXPECT_EQ(tiny.song, nullptr);
  EXPECT_EQ(tiny.reason, kNotExtendedModule);
}

TEST(XmLoader, RefusesWithoutAStream) {
  const std::vector<uint8_t> bytes = assets::builtInContent().song;
  music::MemoryFile song = music::memoryFileOver(bytes);
  music::FileCallbacks callbacks = music::memoryFileCallbacks(song);
  callbacks.seek = nullptr;
  const base::Result<music::LoadedModule> loaded = music::loadSong(callbacks, "IDR_RT_RCDATA1", nullptr);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.reason(), kCannotOpen);
}

TEST(XmLoader, ReadsTheHeader) {
  ModulePlan plan;
  plan.songLength = 3;
  plan.restartPosition = 2;
  plan.channels = 4;
  plan.flags = 1;
  plan.tempo = 5;
  plan.bpm = 140;
  plan.orders = {1, 0, 1};
  plan.patterns = {PatternPlan{}, PatternPlan{}};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  EXPECT_EQ(song->songLength, 3);
  EXPECT_EQ(song->restartPosition, 2);
  EXPECT_EQ(song->channelCount, 4);
  EXPECT_TRUE(song->linearPeriods);
  EXPECT_EQ(song->defaultTempo, 5);
  EXPECT_EQ(song->defaultBpm, 140);
  EXPECT_EQ(song->initialGlobalVolume, 64);
  EXPECT_EQ(song->instrumentCount, 0);
  EXPECT_EQ(song->referencedPatternCount, 2);
  EXPECT_EQ(song->patternCount, 2);
}

TEST(XmLoader, CreatesEmptyPatternsTheOrdersNameButTheFileLacks) {
  ModulePlan plan;
  plan.songLength = 2;
  plan.orders = {12, 3, 200};  // only the first two orders are played
  plan.patterns.assign(10, PatternPlan{});
  plan.patterns[9].cells = {{63, 0, cell(49, 1)}};  // a stored pattern no order names
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  EXPECT_EQ(song->referencedPatternCount, 13);
  EXPECT_EQ(song->patternCount, 13);
  for (int p = 10; p <= 12; ++p) {
    EXPECT_EQ(song->patterns[p].rowCount, 64);
    EXPECT_TRUE(patternIsEmpty(song.song, p));
  }
  EXPECT_EQ(cellAt(song.song, 9, 63, 0).note, 49);
}

TEST(XmLoader, UnpacksCells) {
  ModulePlan plan;
  plan.channels = 2;
  PatternPlan p;
  p.rows = 3;
  p.raw = {
      0x80,                          // row 0 ch 0: packed, nothing
      0x00, 1, 2, 3, 4,              // row 0 ch 1: unpacked with note 0 still takes 4 bytes
      0x83, 97, 128,                 // row 1 ch 0: key-off, instrument 128 kept
      0x9B, 98, 129, 0x0C, 0x20,     // row 1 ch 1: undefined note and instrument read as none
      0x60 | 0x80 | 0x10, 0x7F,      // row 2 ch 0: bits 5 and 6 ignored, parameter only
      49, 1, 0x10, 0x0F, 0x03,       // row 2 ch 1: unpacked
  };
  plan.patterns = {p};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  struct Expect { int row, channel; music::Cell cell; };
  const Expect cases[] = {
      {0, 0, {0, 0, 0, 0, 0}},     {0, 1, {0, 1, 2, 3, 4}},       {1, 0, {255, 128, 0, 0, 0}},
      {1, 1, {0, 0, 0, 0x0C, 0x20}}, {2, 0, {0, 0, 0, 0, 0x7F}}, {2, 1, {49, 1, 0x10, 0x0F, 3}},
  };
  for (const Expect& e : cases) {
    const music::Cell c = cellAt(song.song, 0, e.row, e.channel);
    SCOPED_TRACE(testing::Message() << "row " << e.row << " channel " << e.channel);
    EXPECT_EQ(0, std::memcmp(&c, &e.cell, 5));
  }
}

TEST(XmLoader, PatternWithoutDataIsEmptyAndConsumesNothing) {
  ModulePlan plan;
  plan.songLength = 2;
  plan.orders = {0, 1};
  PatternPlan empty;
  empty.rows = 17;
  empty.noData = true;
  PatternPlan next;
  next.rows = 2;
  next.cells = {{1, 0, cell(30, 1, 0xA, 0x0F)}};
  plan.patterns = {empty, next};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  EXPECT_EQ(song->patterns[0].rowCount, 17);
  EXPECT_TRUE(patternIsEmpty(song.song, 0));
  const music::Cell c = cellAt(song.song, 1, 1, 0);
  EXPECT_EQ(c.note, 30);
  EXPECT_EQ(c.parameter, 0x0F);
}

// Pattern 0 as each case stores it, then pattern 1 with one note and an instrument: those
// come out whole only when the next header is read where the file says it starts.
TEST(XmLoader, EachPatternIsDecodedFromExactlyItsStoredBytes) {
  struct Case {
    const char* name;
    uint32_t headerLength;
    std::vector<uint8_t> raw;    // pattern 0's packed data, 3 rows of 1 channel
    std::vector<uint8_t> notes;  // pattern 0's notes as loaded, row by row
  };
  const Case cases[] = {
      {"all cells stored", 9, {0x81, 49, 0x80, 0x81, 51}, {49, 0, 51}},
      {"data runs short: the rest is empty", 9, {0x81, 49}, {49, 0, 0}},
      {"a cell cut by the data's end keeps its bytes", 9, {0x81, 49, 0x83, 50}, {49, 50, 0}},
      {"bytes after the last cell are passed over", 9, {0x81, 49, 0x80, 0x80, 0x81}, {49, 0, 0}},
      {"a longer header: the data starts after it", 13, {0x80, 0x81, 50, 0x80}, {0, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan;
    plan.songLength = 2;
    plan.orders = {0, 1};
    PatternPlan stored;
    stored.rows = 3;
    stored.raw = c.raw;
    stored.headerLength = c.headerLength;
    PatternPlan next;
    next.rows = 1;
    next.cells = {{0, 0, cell(60, 1, 0xF, 3)}};
    plan.patterns = {stored, next};
    SamplePlan sample;
    sample.bytes = {5, 1, 1};
    plan.instruments = {instrumentWith(sample)};
    LoadedSong song(plan);
    ASSERT_NE(song.song, nullptr);
    ASSERT_EQ(song->patterns[0].rowCount, 3);
    for (int row = 0; row < 3; ++row) {
      const music::Cell got = cellAt(song.song, 0, row, 0);
      EXPECT_EQ(got.note, c.notes[static_cast<size_t>(row)]) << "row " << row;
      EXPECT_EQ(got.instrument, 0) << "row " << row;
    }
    const music::Cell after = cellAt(song.song, 1, 0, 0);
    EXPECT_EQ(0, std::memcmp(&after, &next.cells[0].cell, 5));
    ASSERT_EQ(song->instrumentCount, 1);
    ASSERT_EQ(sampleOf(song.song, 0).length, 3u);
    EXPECT_EQ(sampleOf(song.song, 0).data[2], 0x0700);
  }
}

// FT2 itself stops at 16 samples, but other trackers save more and the key map's byte
// reaches 256 slots; a key map entry past the instrument's samples plays nothing.
TEST(XmLoader, InstrumentsWithNoneOrManySamples) {
  ModulePlan plan;
  plan.patterns = {PatternPlan{}};
  InstrumentPlan none;
  InstrumentPlan full;
  for (int j = 0; j < 23; ++j) {
    SamplePlan s;
    s.bytes.assign(static_cast<size_t>(j + 1), 0);
    full.samples.push_back(s);
    full.keymap[j] = static_cast<uint8_t>(j);
  }
  full.keymap[40] = 23;   // one past the last sample
  full.keymap[41] = 255;
  full.volumePoints = 1;
  full.volumeType = 1;
  full.fadeout = 0x0FFF;
  plan.instruments = {none, full};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  const music::Instrument& a = song->instruments[0];
  EXPECT_EQ(a.sampleCount, 0);
  EXPECT_EQ(a.samples, nullptr);
  for (uint8_t k : a.keymap) EXPECT_EQ(k, 0);
  const music::Instrument& b = song->instruments[1];
  EXPECT_EQ(b.sampleCount, 23);
  EXPECT_EQ(b.samples[22]->length, 23u);
  EXPECT_EQ(b.keymap[22], 22);
  EXPECT_EQ(b.volumeEnvelopeMode, music::EnvelopeMode{});  // one point is no envelope
  EXPECT_EQ(b.fadeout, 0x1FFE);

  music::Channel channel{};
  channel.instrument = 1;
  for (const auto& [key, want] : {std::pair{22, b.samples[22]}, std::pair{40, &music::EmptySample},
                                  std::pair{41, &music::EmptySample}}) {
    channel.note = static_cast<uint8_t>(key);
    EXPECT_EQ(music::findSample(*song.song, channel).sample, want) << "key " << key;
  }
  channel.instrument = 0;
  EXPECT_EQ(music::findSample(*song.song, channel).sample, &music::EmptySample);

  plan.instruments[1].samples.resize(257);
  LoadedSong tooMany(plan);
  EXPECT_EQ(tooMany.song, nullptr);
  EXPECT_EQ(tooMany.reason, kTooManySamples);
}

TEST(XmLoader, SampleFramesLoopsAndGuards) {
  struct Case {
    const char* name;
    uint8_t type;
    uint32_t loopStart, loopLength;  // bytes as stored
    uint32_t wantStart, wantLength;  // frames
    mixer::LoopMode wantMode;
  };
  const Case cases[] = {
      {"16-bit forward loop", 0x11, 200, 400, 100, 200, mixer::LoopMode::kForward},
      {"loop bit without length", 0x11, 200, 0, 0, 500, mixer::LoopMode::kNone},
      {"both loop bits", 0x13, 200, 400, 100, 200, mixer::LoopMode::kPingPong},
      {"no loop ignores loop fields", 0x10, 200, 400, 0, 500, mixer::LoopMode::kNone},
      {"loop past the data is cut at the end", 0x11, 600, 800, 300, 200, mixer::LoopMode::kForward},
      {"loop starting past the data is none", 0x11, 1200, 8, 0, 500, mixer::LoopMode::kNone},
      {"ping-pong from the first frame", 0x12, 0, 1000, 0, 500, mixer::LoopMode::kPingPong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SamplePlan s;
    for (int k = 0; k < 1000; ++k) s.bytes.push_back(static_cast<uint8_t>(k * 7 + 1));
    s.type = c.type;
    s.loopStart = c.loopStart;
    s.loopLength = c.loopLength;
    LoadedSong song(moduleWithSample(s));
    ASSERT_NE(song.song, nullptr);
    const mixer::Sample& out = sampleOf(song.song, 0);
    EXPECT_EQ(out.length, 500u);
    EXPECT_EQ(out.bitsPerSample, 16);
    EXPECT_EQ(out.loopStart, c.wantStart);
    EXPECT_EQ(out.loopLength, c.wantLength);
    EXPECT_EQ(out.loopMode, c.wantMode);
    const uint32_t end = out.loopStart + out.loopLength;
    ASSERT_LE(end, out.length);
    if (out.loopMode == mixer::LoopMode::kForward) {
      EXPECT_EQ(out.data[end], out.data[out.loopStart]);
    }
    if (out.loopMode == mixer::LoopMode::kPingPong) {
      EXPECT_EQ(out.data[end], out.data[end - 1]);
    }
    if (out.loopMode == mixer::LoopMode::kNone) {
      EXPECT_EQ(out.data[out.length], 0);
    }
    EXPECT_EQ(out.data[-1], 0);  // the spare value before the frames
    for (int k = 1; k < 8; ++k) EXPECT_EQ(out.data[out.length + k], 0);
  }
}

// A 16-bit sample stored with an odd byte count: its frames are the whole pairs, and the
// next sample's data, here and in the next instrument, starts where the file puts it.
TEST(XmLoader, OddByteCountOf16BitSampleLeavesTheNextSampleInPlace) {
  SamplePlan odd;
  odd.type = 0x10;
  odd.bytes = {0x00, 0x10, 0x00, 0x10, 0x77};
  SamplePlan next;
  next.bytes = {0x10, 0x10};
  InstrumentPlan both;
  both.samples = {odd, next};
  ModulePlan plan;
  plan.patterns = {PatternPlan{}};
  plan.instruments = {both, instrumentWith(next)};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  const mixer::Sample& sixteen = sampleOf(song.song, 0, 0);
  ASSERT_EQ(sixteen.length, 2u);
  EXPECT_EQ(sixteen.data[0], 0x1000);
  EXPECT_EQ(sixteen.data[1], 0x2000);
  EXPECT_EQ(sixteen.data[2], 0);  // the odd byte is no frame
  for (const mixer::Sample* eight : {&sampleOf(song.song, 0, 1), &sampleOf(song.song, 1)}) {
    ASSERT_EQ(eight->length, 2u);
    EXPECT_EQ(eight->data[0], 0x1000);
    EXPECT_EQ(eight->data[1], 0x2000);
  }
}

// ModPlug's ADPCM packing marks an 8-bit sample with 0xAD in the header's reserved byte:
// 16 signed deltas, then two 4-bit indexes into them per byte, the low nibble first,
// summed into the values; the stored size is (length + 1) / 2 + 16 bytes.
TEST(XmLoader, DecodesAdpcmPackedSamples) {
  SamplePlan packed;
  packed.lengthBytes = 5;  // frames
  packed.reserved = 0xAD;
  packed.bytes = {0, 1, 2, 3, 4, 5, 6, 7, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0x80};
  packed.bytes.insert(packed.bytes.end(), {0x21, 0x8F, 0x03});
  SamplePlan after;
  after.bytes = {9, 1};  // deltas: 9, 10
  ModulePlan plan;
  plan.patterns = {PatternPlan{}};
  InstrumentPlan ins;
  ins.samples = {packed, after};
  plan.instruments = {ins};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  const mixer::Sample& s = sampleOf(song.song, 0, 0);
  ASSERT_EQ(s.length, 5u);
  // Indexes 1, 2, 15, 8, 3: deltas +1, +2, -128, -1, +3.
  const int8_t want[] = {1, 3, -125, -126, -123};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s.data[k], want[k] * 256) << "frame " << k;
  // The next sample's data starts right after the packed bytes.
  const mixer::Sample& next = sampleOf(song.song, 0, 1);
  ASSERT_EQ(next.length, 2u);
  EXPECT_EQ(next.data[0], 9 * 256);
  EXPECT_EQ(next.data[1], 10 * 256);

  // Cut inside the nibbles: only the frames whose nibbles are there.
  std::vector<uint8_t> bytes = writeModule(plan);
  bytes.resize(bytes.size() - 2 - 1);  // the second sample and the last packed byte
  LoadedSong cut(bytes);
  ASSERT_NE(cut.song, nullptr);
  EXPECT_EQ(sampleOf(cut.song, 0, 0).length, 4u);
  EXPECT_EQ(sampleOf(cut.song, 0, 0).data[3], -126 * 256);
  EXPECT_EQ(sampleOf(cut.song, 0, 1).length, 0u);
  // Cut inside the table: nothing to play, nothing read past the end.
  bytes.resize(bytes.size() - 10);
  LoadedSong table(bytes);
  ASSERT_NE(table.song, nullptr);
  EXPECT_EQ(sampleOf(table.song, 0, 0).length, 0u);

  // 16-bit data is never packed that way: the byte means nothing there.
  SamplePlan sixteen;
  sixteen.type = 0x10;
  sixteen.reserved = 0xAD;
  sixteen.bytes = {0, 1, 0, 2};
  LoadedSong wide(moduleWithSample(sixteen));
  ASSERT_NE(wide.song, nullptr);
  EXPECT_EQ(sampleOf(wide.song, 0).length, 2u);
  EXPECT_EQ(sampleOf(wide.song, 0).data[1], 0x0300);
}

// Versions 1.02 and 1.03 store every instrument's and sample's headers first, then the
// patterns, then all sample data; 1.02's pattern header keeps rows - 1 in one byte.
TEST(XmLoader, ReadsTheOldLayouts) {
  for (const uint16_t version : {uint16_t{0x0102}, uint16_t{0x0103}}) {
    SCOPED_TRACE(version);
    ModulePlan plan;
    plan.version = version;
    plan.orders = {0, 1};
    plan.songLength = 2;
    PatternPlan first;
    first.rows = 3;
    first.cells = {{2, 0, cell(49, 2, music::Effect::kSetVolume, 0x20)}};
    PatternPlan second;
    second.rows = 256;
    second.cells = {{255, 0, cell(13, 1)}};
    plan.patterns = {first, second};
    SamplePlan a;
    a.bytes = {5, 5};
    SamplePlan b;
    b.bytes = {7, 1, 1};
    plan.instruments = {instrumentWith(a), InstrumentPlan{}, instrumentWith(b)};
    const std::vector<uint8_t> bytes = writeModule(plan);
    LoadedSong song(bytes);
    ASSERT_NE(song.song, nullptr) << song.reason;
    EXPECT_EQ(song->patterns[0].rowCount, 3);
    EXPECT_EQ(song->patterns[1].rowCount, 256);
    EXPECT_EQ(cellAt(song.song, 0, 2, 0).note, 49);
    EXPECT_EQ(music::effectOf(cellAt(song.song, 0, 2, 0)), music::Effect::kSetVolume);
    EXPECT_EQ(cellAt(song.song, 1, 255, 0).note, 13);
    ASSERT_EQ(sampleOf(song.song, 0).length, 2u);
    EXPECT_EQ(sampleOf(song.song, 0).data[1], 10 * 256);
    ASSERT_EQ(sampleOf(song.song, 2).length, 3u);
    EXPECT_EQ(sampleOf(song.song, 2).data[2], 9 * 256);

    // Cut inside the patterns: the headers are there, the data is not.
    std::vector<uint8_t> cutBytes(bytes.begin(), bytes.end() - 12);
    LoadedSong cut(cutBytes);
    ASSERT_NE(cut.song, nullptr);
    EXPECT_EQ(cut->instrumentCount, 3);
    EXPECT_EQ(sampleOf(cut.song, 0).length, 0u);
    EXPECT_EQ(sampleOf(cut.song, 2).length, 0u);
  }
}

// An .oxm file stores each sample as its decoded length and an Ogg Vorbis stream; played
// as deltas it would be noise. Only the data tells: the headers are plain XM ones.
TEST(XmLoader, RefusesOggVorbisSamplesByName) {
  const std::vector<uint8_t> ogg = {0x00, 0x10, 0, 0, 'O', 'g', 'g', 'S', 0, 2, 0, 0};
  const struct {
    const char* name;
    std::vector<uint8_t> second;  // the second sample's stored bytes
    uint8_t type;
    bool refused;
  } cases[] = {
      {"8-bit", ogg, 0x00, true},
      {"16-bit", ogg, 0x10, true},
      {"the mark elsewhere", {'O', 'g', 'g', 'S', 0, 0, 0, 0}, 0x00, false},
      {"cut before the mark ends", {0, 0x10, 0, 0, 'O', 'g', 'g'}, 0x00, false},
  };
  for (const auto& c : cases) {
    SamplePlan plain;
    plain.bytes = {1, 2, 3};
    SamplePlan second;
    second.bytes = c.second;
    second.type = c.type;
    InstrumentPlan two = instrumentWith(plain);
    two.samples.push_back(second);
    ModulePlan plan;
    plan.patterns = {PatternPlan{}};
    plan.instruments = {two};
    LoadedSong song(plan);
    EXPECT_EQ(song.song == nullptr, c.refused) << c.name;
    EXPECT_EQ(song.reason, c.refused ? kVorbisSamples : "") << c.name;
  }
}

TEST(XmLoader, DecodesDeltas) {
  SamplePlan eight;
  eight.bytes = {0x10, 0xF0, 0x20};
  LoadedSong a(moduleWithSample(eight));
  ASSERT_NE(a.song, nullptr);
  const mixer::Sample& s8 = sampleOf(a.song, 0);
  ASSERT_EQ(s8.length, 3u);
  EXPECT_EQ(s8.data[0], 0x1000);
  EXPECT_EQ(s8.data[1], 0x0000);
  EXPECT_EQ(s8.data[2], 0x2000);

  SamplePlan sixteen;
  sixteen.type = 0x10;
  sixteen.bytes = {0x00, 0x7F, 0x00, 0x02, 0xFF, 0xFF};  // 0x7F00, +0x0200 wraps, -1
  LoadedSong b(moduleWithSample(sixteen));
  ASSERT_NE(b.song, nullptr);
  const mixer::Sample& s16 = sampleOf(b.song, 0);
  ASSERT_EQ(s16.length, 3u);
  EXPECT_EQ(s16.data[0], 0x7F00);
  EXPECT_EQ(s16.data[1], static_cast<int16_t>(0x8100));
  EXPECT_EQ(s16.data[2], static_cast<int16_t>(0x80FF));
}

namespace {
int hookCalls = 0;
void fillWithRamp(void* buffer, int32_t byteCount, int32_t bits, int32_t instrument, int32_t slot) {
  ++hookCalls;
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(instrument, 0);
  EXPECT_EQ(slot, 0);
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (int k = 0; k < byteCount; ++k) bytes[k] = static_cast<uint8_t>(k + 1);
}
}  // namespace

TEST(XmLoader, SampleHookSuppliesDataWithoutDeltaDecoding) {
  SamplePlan s;
  s.bytes = {9, 9, 9, 9};
  s.type = 1;
  s.loopStart = 1;
  s.loopLength = 2;
  hookCalls = 0;
  const music::LoadedModule module = loadBytes(writeModule(moduleWithSample(s)), fillWithRamp);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(hookCalls, 1);
  const mixer::Sample& out = sampleOf(module.get(), 0);
  // Values as the hook gave them (a running sum would give 0x0300 at index 1) ...
  EXPECT_EQ(out.data[0], 0x0100);
  EXPECT_EQ(out.data[1], 0x0200);
  EXPECT_EQ(out.data[2], 0x0300);
  // ... and still the loop fix-up: the value after the loop repeats its start.
  EXPECT_EQ(out.data[3], 0x0200);
}

TEST(XmLoader, ClampsHeadersTheRecordsCannotHold) {
  struct Case {
    const char* name;
    uint16_t songLength, restart, channels, bpm;
    int16_t wantLength, wantRestart, wantChannels, wantBpm;
  };
  const Case cases[] = {
      {"song length above the order table", 300, 5, 4, 125, 256, 5, 4, 125},
      {"empty order list plays the first entry", 0, 0, 4, 125, 1, 0, 4, 125},
      {"restart past the played orders", 2, 2, 4, 125, 2, 0, 4, 125},
      {"more channels than the channel table", 1, 0, 40, 125, 1, 0, 32, 125},
      {"tempo of 0 BPM", 1, 0, 4, 0, 1, 0, 4, 125},
      {"negative BPM", 1, 0, 4, 0xFFFF, 1, 0, 4, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan;
    plan.songLength = c.songLength;
    plan.restartPosition = c.restart;
    plan.channels = c.channels;
    plan.bpm = c.bpm;
    plan.orders = {0, 0};
    plan.patterns = {PatternPlan{}};
    LoadedSong song(plan);
    ASSERT_NE(song.song, nullptr);
    EXPECT_EQ(song->songLength, c.wantLength);
    EXPECT_EQ(song->restartPosition, c.wantRestart);
    EXPECT_EQ(song->channelCount, c.wantChannels);
    EXPECT_EQ(song->defaultBpm, c.wantBpm);
  }
}

TEST(XmLoader, ChannelsBeyondTheTableAreDroppedAndTheFileStaysInStep) {
  ModulePlan plan;
  plan.channels = 40;
  plan.songLength = 2;
  plan.orders = {0, 1};
  PatternPlan wide;
  wide.rows = 2;
  wide.cells = {{0, 31, cell(10, 1)}, {0, 39, cell(20, 1)}, {1, 0, cell(30, 1)}};
  PatternPlan after;
  after.rows = 1;
  after.cells = {{0, 5, cell(40, 1)}};
  plan.patterns = {wide, after};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  EXPECT_EQ(song->channelCount, 32);
  EXPECT_EQ(cellAt(song.song, 0, 0, 31).note, 10);
  EXPECT_EQ(cellAt(song.song, 0, 1, 0).note, 30);
  EXPECT_EQ(cellAt(song.song, 1, 0, 5).note, 40);
}

TEST(XmLoader, PatternRowLimits) {
  ModulePlan plan;
  plan.songLength = 3;
  plan.orders = {0, 1, 2};
  PatternPlan none;
  none.rows = 0;
  PatternPlan tall;
  tall.rows = 300;
  tall.cells = {{255, 0, cell(11, 1)}, {299, 0, cell(12, 1)}};
  PatternPlan after;
  after.rows = 1;
  after.cells = {{0, 0, cell(13, 1)}};
  plan.patterns = {none, tall, after};
  LoadedSong song(plan);
  ASSERT_NE(song.song, nullptr);
  EXPECT_EQ(song->patterns[0].rowCount, 64);  // plays like a pattern the file lacks
  EXPECT_TRUE(patternIsEmpty(song.song, 0));
  EXPECT_EQ(song->patterns[1].rowCount, 256);
  EXPECT_EQ(cellAt(song.song, 1, 255, 0).note, 11);
  EXPECT_EQ(cellAt(song.song, 2, 0, 0).note, 13);
}

TEST(XmLoader, RefusesCountsBeyondTheFormat) {
  ModulePlan patterns;
  patterns.storedPatternCount = 257;
  LoadedSong a(patterns);
  EXPECT_EQ(a.song, nullptr);
  EXPECT_EQ(a.reason, kTooManyPatterns);

  ModulePlan instruments;
  instruments.patterns = {PatternPlan{}};
  instruments.instrumentCount = 129;
  LoadedSong b(instruments);
  EXPECT_EQ(b.song, nullptr);
  EXPECT_EQ(b.reason, kTooManyInstruments);
}

// A module without channels can sound nothing, and a pattern header shorter than its own
// fields would put every later record in the wrong place: both are refused for what they
// are, not for what the misread bytes after them happen to say.
TEST(XmLoader, RefusesNoChannelsAndPatternHeadersShorterThanTheirFields) {
  ModulePlan none;
  none.channels = 0;
  none.patterns = {PatternPlan{}};
  LoadedSong silent(none);
  EXPECT_EQ(silent.song, nullptr);
  EXPECT_EQ(silent.reason, kNoChannels);

  for (const uint32_t length : {0u, 8u, 9u}) {
    ModulePlan plan;
    plan.songLength = 2;
    plan.orders = {0, 1};
    PatternPlan first;
    first.headerLength = length;
    first.cells = {{0, 0, cell(49, 1)}};
    plan.patterns = {first, PatternPlan{}};
    SamplePlan sample;
    sample.bytes = {5, 1, 1};
    plan.instruments = {instrumentWith(sample)};
    LoadedSong song(plan);
    EXPECT_EQ(song.reason, length < 9 ? kShortPatternHeader : "") << length;
    EXPECT_EQ(song.song == nullptr, length < 9) << length;
  }

  // Headers past the file's end read as 0 too: that module is only cut short.
  ModulePlan cut;
  cut.storedPatternCount = 3;
  cut.patterns = {PatternPlan{}};
  LoadedSong shortened(cut);
  ASSERT_NE(shortened.song, nullptr) << shortened.reason;
  EXPECT_EQ(shortened->patternCount, 3);
}

TEST(XmLoader, ModuleCutShortLoadsWithWhatIsThere) {
  SamplePlan big;
  big.bytes.assign(100, 3);
  big.type = 1;
  big.loopStart = 50;
  big.loopLength = 50;
  ModulePlan plan = moduleWithSample(big);
  plan.patterns[0].cells = {{0, 0, cell(49, 1)}};
  std::vector<uint8_t> bytes = writeModule(plan);
  bytes.resize(bytes.size() - 70);  // 30 of the 100 sample bytes remain
  LoadedSong song(bytes);
  ASSERT_NE(song.song, nullptr);
  const mixer::Sample& s = sampleOf(song.song, 0);
  EXPECT_EQ(s.length, 30u);
  EXPECT_EQ(s.loopMode, mixer::LoopMode::kNone);  // the loop lay in the missing part
  EXPECT_EQ(s.loopLength, 30u);

  // A sample header that claims gigabytes allocates only what the file holds.
  plan.instruments[0].samples[0].lengthBytes = 0x7FFFFFF0;
  LoadedSong huge(writeModule(plan));
  ASSERT_NE(huge.song, nullptr);
  EXPECT_EQ(sampleOf(huge.song, 0).length, 100u);

  // Cut inside the patterns: the rest reads as empty cells and empty instruments.
  bytes.resize(336 + 9 + 3);
  LoadedSong early(bytes);
  ASSERT_NE(early.song, nullptr);
  EXPECT_EQ(cellAt(early.song, 0, 0, 0).note, 49);
  EXPECT_EQ(early->instruments[0].sampleCount, 0);
}
