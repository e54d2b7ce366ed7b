// The song built into the intro: loaded through the same stream and loader the
// intro uses, it must have the shape the replayer is built around, and use only
// the notes, instruments and effects the replayer plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "assets/built_in_content.h"
#include "music/module.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int kChannels = 4;
constexpr int kPatterns = 10;
constexpr int kRows = 64;
constexpr int kInstruments = 17;
const std::set<int> kEmptyInstruments = {3, 4, 8, 9, 12};
const std::set<int> kLoopingInstruments = {1, 2, 5, 6, 7};

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The module bytes of the built-in content, made once for the whole suite.
const std::vector<uint8_t>& builtInBytes() {
  static const std::vector<uint8_t> bytes = assets::builtInContent().song;
  return bytes;
}
uint32_t builtInByteCount() { return static_cast<uint32_t>(builtInBytes().size()); }
const uint8_t* builtInModule() { return builtInBytes().data(); }

music::LoadedModule loadBuiltInSong(music::SampleLoadHook hook = nullptr) {
  music::MemoryFile song = music::memoryFileOver(builtInBytes());
  return music::moduleOrNull(music::loadSong(music::memoryFileCallbacks(song), "IDR_RT_RCDATA1", hook));
}

struct BuiltInSong {
  music::LoadedModule module = loadBuiltInSong();
  const music::Module* song = module.get();
};

music::Cell cellAt(const music::Module* song, int pattern, int row, int channel) {
  music::Cell c;
  std::memcpy(&c, song->patterns[pattern].cells + (row * song->channelCount + channel) * 5, 5);
  return c;
}

// What the loader was told about each stored sample.
struct StoredSample {
  int instrumentIndex;
  int sampleIndex;
  int bitsPerSample;
  int byteCount;
};
std::vector<StoredSample> storedSamples;

void recordStoredSample(void*, int32_t byteCount, int32_t bitsPerSample, int32_t instrumentIndex,
                        int32_t sampleIndex) {
  storedSamples.push_back({instrumentIndex, sampleIndex, bitsPerSample, byteCount});
}

}  // namespace

// The loader forgives a module cut short (missing bytes read as zeros), so the
// file is walked here structure by structure and must end exactly at its last sample.
TEST(BuiltInSong, IsOneWellFormedModuleWithNothingMissingOrLeftOver) {
  const uint8_t* m = builtInModule();
  const uint32_t size = builtInByteCount();
  ASSERT_GT(size, 336u);
  ASSERT_EQ(std::memcmp(m, "Extended Module: ", 17), 0);
  EXPECT_EQ(m[37], 0x1A);
  ASSERT_EQ(le32(m + 60), 276u);

  uint32_t at = 60 + 276;
  for (int p = 0; p < kPatterns; ++p) {
    ASSERT_LE(at + 9, size) << "pattern " << p;
    EXPECT_EQ(le32(m + at), 9u) << "pattern " << p;
    EXPECT_EQ(m[at + 4], 0) << "pattern " << p;
    EXPECT_EQ(le16(m + at + 5), kRows) << "pattern " << p;
    const uint16_t packed = le16(m + at + 7);
    EXPECT_NE(packed, 0) << "pattern " << p;
    at += 9 + packed;
  }
  for (int i = 1; i <= kInstruments; ++i) {
    const bool empty = kEmptyInstruments.count(i) != 0;
    ASSERT_LE(at + 33, size) << "instrument " << i;
    const uint32_t headerSize = le32(m + at);
    const uint16_t sampleCount = le16(m + at + 27);
    EXPECT_EQ(headerSize, empty ? 33u : 263u) << "instrument " << i;
    EXPECT_EQ(sampleCount, empty ? 0 : 1) << "instrument " << i;
    ASSERT_LE(at + headerSize + (sampleCount ? 40 : 0), size) << "instrument " << i;
    if (sampleCount == 0) {
      at += headerSize;
      continue;
    }
    ASSERT_EQ(headerSize, 263u) << "instrument " << i;
    EXPECT_EQ(le32(m + at + 29), 40u) << "instrument " << i;
    EXPECT_EQ(le16(m + at + 239), 0) << "instrument " << i << " fade-out";
    at += headerSize;
    const uint32_t length = le32(m + at);
    EXPECT_EQ(m[at + 14] & 0x10, 0) << "instrument " << i << " must hold 8-bit data";
    at += 40 + length;
  }
  EXPECT_EQ(at, size);
}

TEST(BuiltInSong, LoadsWithItsHeader) {
  BuiltInSong loaded;
  const music::Module* song = loaded.song;
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->channelCount, kChannels);
  EXPECT_EQ(song->patternCount, kPatterns);
  EXPECT_EQ(song->referencedPatternCount, kPatterns);
  EXPECT_EQ(song->songLength, 10);
  const uint8_t orders[10] = {8, 9, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(song->orderTable[i], orders[i]) << "order " << i;
  for (int i = 10; i < 256; ++i) ASSERT_EQ(song->orderTable[i], 0) << "order " << i;
  EXPECT_EQ(song->restartPosition, 2);
  EXPECT_EQ(song->defaultTempo, 6);
  EXPECT_EQ(song->defaultBpm, 125);
  EXPECT_FALSE(song->linearPeriods) << "Amiga periods";
  for (int p = 0; p < song->patternCount; ++p) EXPECT_EQ(song->patterns[p].rowCount, kRows) << "pattern " << p;
}

TEST(BuiltInSong, HasItsInstrumentsAndSamples) {
  BuiltInSong loaded;
  const music::Module* song = loaded.song;
  ASSERT_NE(song, nullptr);
  ASSERT_EQ(song->instrumentCount, kInstruments);
  for (int i = 1; i <= kInstruments; ++i) {
    SCOPED_TRACE(testing::Message() << "instrument " << i);
    const music::Instrument& instrument = song->instruments[i - 1];
    EXPECT_EQ(instrument.fadeout, 0);
    EXPECT_EQ(instrument.volumeEnvelopeMode, music::EnvelopeMode{});
    EXPECT_EQ(instrument.panningEnvelopeMode, music::EnvelopeMode{});
    if (kEmptyInstruments.count(i)) {
      EXPECT_EQ(instrument.sampleCount, 0);
      EXPECT_EQ(instrument.samples, nullptr);
      continue;
    }
    ASSERT_EQ(instrument.sampleCount, 1);
    EXPECT_EQ(instrument.volumePointCount, 6);
    EXPECT_EQ(instrument.panningPointCount, 6);
    for (uint8_t slot : instrument.keymap) ASSERT_EQ(slot, 0);
    const mixer::Sample& sample = *instrument.samples[0];
    ASSERT_NE(sample.data, nullptr);
    EXPECT_GT(sample.length, 0u);
    EXPECT_EQ(sample.loopMode, kLoopingInstruments.count(i) ? mixer::LoopMode::kForward : mixer::LoopMode::kNone);
    EXPECT_LE(sample.loopStart + sample.loopLength, sample.length);
    EXPECT_EQ(sample.finetune, i == 2 ? -48 : 0);
    EXPECT_EQ(sample.panning, 128);
    EXPECT_EQ(sample.relativeNote, 0);
    EXPECT_GT(sample.volume, 0);
    EXPECT_LE(sample.volume, 64);
  }
}

TEST(BuiltInSong, StoresEveryOneOfItsSamplesAsEightBitData) {
  storedSamples.clear();
  ASSERT_NE(loadBuiltInSong(recordStoredSample), nullptr);
  std::set<int> withSamples;
  for (const StoredSample& s : storedSamples) {
    EXPECT_EQ(s.bitsPerSample, 8) << "instrument " << s.instrumentIndex + 1;
    EXPECT_EQ(s.sampleIndex, 0);
    EXPECT_GT(s.byteCount, 0);
    withSamples.insert(s.instrumentIndex + 1);
  }
  EXPECT_EQ(storedSamples.size(), withSamples.size());
  EXPECT_EQ(withSamples, (std::set<int>{1, 2, 5, 6, 7, 10, 11, 13, 14, 15, 16, 17}));
}

// Everything the cells ask for must be something the replayer plays: the notes
// the song was tuned for, instruments that hold a sample, and the supported effects,
// with F03 and F7F setting the main part's speed and tempo.
TEST(BuiltInSong, PlaysOnlyWhatTheReplayerSupports) {
  BuiltInSong loaded;
  const music::Module* song = loaded.song;
  ASSERT_NE(song, nullptr);
  std::set<int> notes, instruments, effects, speedAndTempo;
  for (int p = 0; p < song->patternCount; ++p) {
    for (int r = 0; r < song->patterns[p].rowCount; ++r) {
      for (int c = 0; c < song->channelCount; ++c) {
        const music::Cell cell = cellAt(song, p, r, c);
        SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << r << " channel " << c);
        EXPECT_EQ(cell.volume, 0) << "no volume column";
        if (cell.note) notes.insert(cell.note);
        if (cell.instrument) instruments.insert(cell.instrument);
        if (cell.effect || cell.parameter) effects.insert(cell.effect);
        if (cell.effect == 0xF) speedAndTempo.insert(cell.parameter);
        if (cell.effect == 0xC) {
          EXPECT_LE(cell.parameter, 64) << "set volume";
        }
      }
    }
  }
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(*notes.begin(), 27) << "lowest note";
  EXPECT_EQ(*notes.rbegin(), 79) << "highest note";
  EXPECT_EQ(instruments, (std::set<int>{1, 2, 5, 6, 10, 11, 13, 14, 15, 16, 17}));
  EXPECT_EQ(effects, (std::set<int>{0x0, 0x1, 0x2, 0x3, 0x4, 0x6, 0xA, 0xC, 0xF}));
  EXPECT_EQ(speedAndTempo, (std::set<int>{0x03, 0x7F}));
}
