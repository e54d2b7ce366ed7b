#include "music/mod_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "music/channel.h"
#include "music/periods.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/xm_loader.h"

namespace {

// A MOD cell as the file stores it: sample number, Amiga period, effect and parameter.
struct ModCell {
  int channel;
  int row;
  uint8_t sample;
  uint16_t period;
  uint8_t effect;
  uint8_t parameter;
};

struct ModSamplePlan {
  uint16_t words = 16;  // length in words
  uint8_t finetune = 0;
  uint8_t volume = 64;
  uint16_t loopStart = 0;   // words (bytes in the 15-sample layout)
  uint16_t loopWords = 1;   // 1: no loop
};

void putWord(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

// A MOD file of one pattern: the 31-sample layout under `tag`, or the 15-sample one for an
// empty tag. Sample 1 is `sample`; the others are empty.
std::vector<uint8_t> modFile(const std::string& tag, int channels, const std::vector<ModCell>& cells,
                             ModSamplePlan sample = {}) {
  const bool soundtracker = tag.empty();
  const int samples = soundtracker ? 15 : 31;
  const size_t header = 20 + samples * 30 + 2 + 128 + (soundtracker ? 0 : 4);
  const size_t pattern = 64 * static_cast<size_t>(channels) * 4;
  std::vector<uint8_t> out(header + pattern + sample.words * 2u, 0);
  std::memcpy(out.data(), "test tune", 9);
  const size_t s = 20;
  putWord(out, s + 22, sample.words);
  out[s + 24] = sample.finetune;
  out[s + 25] = sample.volume;
  putWord(out, s + 26, sample.loopStart);
  putWord(out, s + 28, sample.loopWords);
  const size_t song = 20 + samples * 30;
  out[song] = 1;  // one order, pattern 0
  out[song + 1] = 127;
  if (!soundtracker) std::memcpy(out.data() + song + 130, tag.data(), 4);
  for (const ModCell& c : cells) {
    uint8_t* b = out.data() + header + (static_cast<size_t>(c.row) * channels + c.channel) * 4;
    b[0] = static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8));
    b[1] = static_cast<uint8_t>(c.period);
    b[2] = static_cast<uint8_t>((c.sample & 0x0F) << 4 | c.effect);
    b[3] = c.parameter;
  }
  for (size_t k = 0; k < sample.words * 2u; ++k) out[header + pattern + k] = static_cast<uint8_t>(k * 8);
  return out;
}

music::Cell cellAt(const music::Module& module, int row, int channel) {
  music::Cell cell;
  std::memcpy(&cell, module.patterns[0].cells + (row * module.channelCount + channel) * 5, 5);
  return cell;
}

TEST(ModLoader, ReadsEveryLayoutItsTagNames) {
  const struct {
    std::string tag;
    int channels;
  } cases[] = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6}, {"8CHN", 8}, {"12CH", 12},
               {"32CN", 32}, {"OKTA", 8}, {"CD81", 8}, {"", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag.empty() ? "15 samples" : c.tag);
    const int last = c.channels - 1;
    // Volumes above 64 are held at 64 in a tagged file; a Soundtracker file has none.
    const uint8_t volume = c.tag.empty() ? 64 : 70;
    const auto bytes = modFile(c.tag, c.channels, {{last, 2, 1, 428, 0xC, 0x20}},
                               {.words = 8, .finetune = 0xF, .volume = volume, .loopStart = 2, .loopWords = 4});
    ASSERT_TRUE(music::looksLikeMod(bytes));
    const base::Result<music::LoadedModule> loaded = music::loadSongBytes(bytes);
    ASSERT_TRUE(loaded) << loaded.reason();
    const music::Module& m = *loaded.value();
    const bool soundtracker = c.tag.empty();
    EXPECT_EQ(m.format, soundtracker ? music::ModuleFormat::kSoundtracker : music::ModuleFormat::kProTracker);
    EXPECT_EQ(std::string(m.formatTag), c.tag);
    EXPECT_EQ(m.channelCount, c.channels);
    EXPECT_EQ(m.instrumentCount, soundtracker ? 15 : 31);
    EXPECT_EQ(m.rules.family, music::TrackerFamily::kProTracker);
    EXPECT_FALSE(m.linearPeriods);
    EXPECT_EQ(m.restartPosition, 0);  // 127 is past the one order
    // Period 428 is C-2 in ProTracker, 1712 in our units: note 49.
    const music::Cell cell = cellAt(m, 2, last);
    EXPECT_EQ(cell.note, 49);
    EXPECT_EQ(music::amigaPeriod(cell.note - 1, 0), 1712);
    EXPECT_EQ(cell.instrument, 1);
    EXPECT_EQ(cell.effect, 0xC);
    EXPECT_EQ(cell.parameter, 0x20);
    EXPECT_EQ(cellAt(m, 2, 0).note, last == 0 ? 49 : 0);
    const mixer::Sample& sample = *m.instruments[0].samples[0];
    EXPECT_EQ(sample.length, 16u);
    EXPECT_EQ(sample.volume, 64);  // held at 64
    EXPECT_EQ(sample.finetune, soundtracker ? 0 : -16);
    EXPECT_EQ(sample.loopMode, mixer::LoopMode::kForward);
    // Soundtracker counts the loop start in bytes, ProTracker in words.
    EXPECT_EQ(sample.loopStart, soundtracker ? 2u : 4u);
    EXPECT_EQ(sample.loopLength, 8u);
    EXPECT_EQ(sample.data[1], 8 * 256);
  }
}

TEST(ModLoader, RefusesWhatIsNoMod) {
  auto unknownTag = modFile("M.K.", 4, {});
  std::memcpy(unknownTag.data() + 1080, "XYZW", 4);
  auto tooMany = modFile("M.K.", 4, {});
  std::memcpy(tooMany.data() + 1080, "33CH", 4);
  auto soundtrackerTooLong = modFile("", 4, {});
  soundtrackerTooLong.resize(soundtrackerTooLong.size() + 4096, 0);
  auto soundtrackerBadVolume = modFile("", 4, {}, {.volume = 65});
  const std::vector<uint8_t> cases[] = {unknownTag, tooMany, soundtrackerTooLong, soundtrackerBadVolume,
                                        std::vector<uint8_t>(600, 0)};
  for (const auto& bytes : cases) {
    EXPECT_FALSE(music::looksLikeMod(bytes));
    const base::Result<music::LoadedModule> loaded = music::loadSongBytes(bytes);
    ASSERT_FALSE(loaded);
    // Neither an XM nor a MOD: the XM refusal stands.
    EXPECT_EQ(loaded.reason(), "not an XM module (no \"Extended Module: \" header)");
  }
}

TEST(ModLoader, AFileCutShortLoadsWhatItHolds) {
  const auto whole = modFile("M.K.", 4, {{0, 0, 1, 428, 0, 0}}, {.words = 100});
  // Cut inside the sample data, then inside the pattern.
  for (const size_t keep : {whole.size() - 50, size_t{1084 + 100}}) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    const base::Result<music::LoadedModule> loaded = music::loadSongBytes(cut);
    ASSERT_TRUE(loaded) << loaded.reason();
    const music::Module& m = *loaded.value();
    EXPECT_EQ(m.patternCount, 1);
    EXPECT_EQ(cellAt(m, 0, 0).note, 49);
    EXPECT_EQ(m.instruments[0].samples[0]->length, keep > 2000 ? 150u : 0u);
  }
}

// Plays the first row of a 4-channel M.K. file and gives the channel after each tick.
std::vector<music::Channel> playRow(const std::vector<ModCell>& cells, int ticks = 6, ModSamplePlan sample = {}) {
  const base::Result<music::LoadedModule> loaded = music::loadSongBytes(modFile("M.K.", 4, cells, sample));
  EXPECT_TRUE(loaded);
  if (!loaded) return {};
  static std::vector<music::Player> player(1);
  music::startPlayer(player[0], *loaded.value(), 44100);
  std::vector<music::Channel> seen;
  for (int t = 0; t < ticks; ++t) {
    music::playerTick(player[0]);
    seen.push_back(player[0].channelTable[0]);
  }
  player[0].module = nullptr;
  return seen;
}

TEST(ModRules, SlidesHaveNoMemoryAndStayInThreeOctaves) {
  // 1xx from C-3 (period 214) by 0x40 a tick: held at B-3, 113.
  EXPECT_EQ(playRow({{0, 0, 1, 214, 0x1, 0x40}}).back().period, 113 * 4);
  // 2xx from C-1 (856): held at 856.
  EXPECT_EQ(playRow({{0, 0, 1, 856, 0x2, 0x40}}).back().period, 856 * 4);
  // E1x moves the period at once, by x Amiga periods.
  EXPECT_EQ(playRow({{0, 0, 1, 428, 0xE, 0x15}}, 1).back().period, (428 - 5) * 4);
  // A volume slide of A00 slides by nothing, though A02 came before it on another row.
  const auto rows = playRow({{0, 0, 1, 428, 0xA, 0x02}, {0, 1, 0, 0, 0xA, 0x00}}, 12);
  EXPECT_EQ(rows[5].volume, 64 - 10);
  EXPECT_EQ(rows[11].volume, 64 - 10);
}

TEST(ModRules, FinetunePanningAndVibrato) {
  // E5F is finetune -1 (a signed nibble), E57 is +7.
  EXPECT_EQ(playRow({{0, 0, 1, 428, 0xE, 0x5F}}, 1).back().finetune, -16);
  EXPECT_EQ(playRow({{0, 0, 1, 428, 0xE, 0x57}}, 1).back().finetune, 7 * 16);
  // A sample's finetune nibble 1 plays an eighth of a semitone up from C-2.
  const int32_t tuned = playRow({{0, 0, 1, 428, 0, 0}}, 1, {.finetune = 1}).back().period;
  EXPECT_EQ(tuned, music::amigaPeriod(48, 16));
  EXPECT_LT(tuned, 1712);
  // Channels start left, right, right, left and keep that through an instrument's trigger.
  const base::Result<music::LoadedModule> loaded =
      music::loadSongBytes(modFile("M.K.", 4, {{1, 0, 1, 428, 0, 0}, {3, 0, 1, 428, 0, 0}}));
  ASSERT_TRUE(loaded);
  std::vector<music::Player> player(1);
  music::startPlayer(player[0], *loaded.value(), 44100);
  music::playerTick(player[0]);
  EXPECT_EQ(player[0].channelTable[0].panning, 0);
  EXPECT_EQ(player[0].channelTable[1].panning, 255);
  EXPECT_EQ(player[0].channelTable[2].panning, 255);
  EXPECT_EQ(player[0].channelTable[3].panning, 0);
  // Vibrato leaves the row start at the plain period and swings the ticks after it.
  const auto vibrato = playRow({{0, 0, 1, 428, 0x4, 0x48}, {0, 1, 0, 0, 0x4, 0x00}}, 8);
  EXPECT_EQ(vibrato[0].periodOffset, 0);
  EXPECT_NE(vibrato[2].periodOffset, 0);
  EXPECT_EQ(vibrato[6].periodOffset, 0);  // the next row start
  EXPECT_NE(vibrato[7].periodOffset, 0);  // 400 keeps speed and depth
}

}  // namespace
