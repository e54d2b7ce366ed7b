// Every file of the shared module corpus, real songs and malformed ones alike, is
// either refused with a reason or loaded and played through its orders once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <vector>

#include "audio/audio_stream.h"
#include "audio/mixer.h"
#include "audio/voice.h"
#include "music/sequencer.h"
#include "tests/music/xm_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTickCap = 200000;
constexpr int kFramesPerTick = 16;  // enough to walk every voice through its sample data

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Ticks until the song has played its last order entry once (or the cap), mixing a
// few frames per tick so the voices read the loaded sample data.
int playOnePass(Song* song) {
  resetVoiceTable();
  resetSequencer(song);
  std::vector<float> mix(2 * kFramesPerTick);
  for (int ticks = 1; ticks <= kTickCap; ++ticks) {
    songTick(song);
    std::fill(mix.begin(), mix.end(), 0.0f);
    mixVoices(mix.data(), kFramesPerTick);
    const bool lastRowDone = song->tick == 0 && song->nextRow == 0 &&
                             song->orderPosition == song->songLength - 1 &&
                             song->nextOrderPosition == song->restartPosition;
    if (lastRowDone) return ticks;
  }
  return kTickCap;
}

}  // namespace

TEST(ModuleCorpus, EveryFileIsRefusedWithAReasonOrPlays) {
  const fs::path corpus = fs::path(QUORREL_SHARED_DIR) / "xm-corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  outputRate = 44100;
  setRampLength(outputRate);
  int loaded = 0;
  std::map<LoadError, int> refused;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    LoadError reason = LoadError::None;
    Song* song = xmtest::loadBytes(readFile(path), &reason);
    if (!song) {
      EXPECT_NE(reason, LoadError::None);
      EXPECT_NE(reason, LoadError::OutOfMemory);
      ++refused[reason];
      // A real song is refused only for what the format itself cannot hold here:
      // FT2 instruments have at most 16 samples.
      if (path.parent_path().filename() == "songs") {
        EXPECT_EQ(reason, LoadError::TooManySamples);
      }
      std::cout << "refused " << fs::relative(path, corpus).string() << ": "
                << loadErrorText(reason) << "\n";
      continue;
    }
    ++loaded;
    EXPECT_GT(playOnePass(song), 0);
    freeSong(song);
  }
  int refusedTotal = 0;
  for (const auto& [reason, count] : refused) refusedTotal += count;
  std::cout << files.size() << " corpus files: " << loaded << " loaded and played, "
            << refusedTotal << " refused\n";
  RecordProperty("loaded", loaded);
  RecordProperty("refused", refusedTotal);
  EXPECT_GT(loaded, 0);
}
