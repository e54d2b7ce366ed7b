// The shared module corpora: the XM corpus and the module corpus's S3M files. Every file,
// real songs and malformed ones alike, is either refused with a reason or loaded and played
// through its orders once. The real songs also render their first ticks to the very frames pinned in corpus_golden.txt, so a
// replayer or mixer change that alters real music names the module and the ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_stream.h"
#include "mixer/mixer.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "tests/music/xm_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTickCap = 200000;
constexpr int kFramesPerTick = 16;  // enough to walk every voice through its sample data

// The golden render: this many ticks from the start, one digest per checkpoint window.
constexpr int kGoldenTicks = 768;
constexpr int kCheckpointTicks = 64;
constexpr int kCheckpoints = kGoldenTicks / kCheckpointTicks;
constexpr int32_t kGoldenRate = 44100;
constexpr const char* kGoldenFile = "tests/music/corpus_golden.txt";
constexpr const char* kItGoldenFile = "tests/music/it_golden.txt";
// Set to anything to have the actual digests written even when they all match.
constexpr const char* kWriteGoldenVariable = "QUORREL_WRITE_GOLDEN";

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> filesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool isS3m(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension == ".s3m";
}

// The module corpus's S3M files under `folder` (its s3m/ songs and tests, and the odd ones
// beside the other formats' there); none when it is absent.
std::vector<fs::path> s3mFilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::path& path : filesUnder(folder)) {
    if (isS3m(path)) files.push_back(path);
  }
  return files;
}

const fs::path kModuleCorpus = fs::path(QUORREL_SHARED_DIR) / "module-corpus";

// Every file of the XM corpus, then the S3M files of the module corpus.
std::vector<fs::path> corpusFiles(const fs::path& xmCorpus) {
  std::vector<fs::path> files = filesUnder(xmCorpus);
  for (const char* folder : {"s3m", "odd"}) {
    for (fs::path& path : s3mFilesUnder(kModuleCorpus / folder)) files.push_back(std::move(path));
  }
  return files;
}

// A corpus file's name as the output shows it: below the corpus that holds it.
std::string shownName(const fs::path& path, const fs::path& xmCorpus) {
  const fs::path relative = fs::relative(path, xmCorpus);
  return relative.empty() || *relative.begin() == ".." ? fs::relative(path, kModuleCorpus).string()
                                                         : relative.string();
}

// FNV-1a, 64 bits.
struct Digest {
  uint64_t value = 14695981039346656037ull;
  void add(uint8_t byte) { value = (value ^ byte) * 1099511628211ull; }
  void add(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) add(byte);
  }
  // 16-bit frames as little-endian bytes, the layout the device plays.
  void add(const int16_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const auto bits = static_cast<uint16_t>(values[i]);
      add(static_cast<uint8_t>(bits));
      add(static_cast<uint8_t>(bits >> 8));
    }
  }
};

std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Ticks until the song has played its last order entry once; false when the cap came
// first. A few frames are mixed per tick so the voices read the loaded sample data.
bool playOnePass(const music::Module& module) {
  music::Player player;
  music::startPlayer(player, module, 44100);
  std::vector<float> mix(2 * kFramesPerTick);
  for (int ticks = 1; ticks <= kTickCap; ++ticks) {
    music::playerTick(player);
    std::fill(mix.begin(), mix.end(), 0.0f);
    mixer::mixVoices(player.voiceTable, player.ramp, mix.data(), kFramesPerTick);
    // The pass ends where the next row start goes back in the order list: the restart
    // after the last order, or a position jump (Bxx) back to an earlier order.
    const bool goesBack = player.tick == 0 && player.nextOrderPosition >= 0 &&
                          (player.nextOrderPosition < player.orderPosition ||
                           (player.nextOrderPosition == player.orderPosition &&
                            player.nextRow <= player.row));
    if (goesBack) return true;
  }
  return false;
}

// The song from its start at 44,100 Hz: each tick mixed as its whole framesPerTick
// frames and converted as the ring converts, one digest per window of ticks.
std::vector<uint64_t> renderCheckpoints(const music::Module& module) {
  music::Player player;
  music::startPlayer(player, module, kGoldenRate);
  std::vector<float> mix;
  std::vector<int16_t> frames;
  std::vector<uint64_t> checkpoints;
  for (int window = 0; window < kCheckpoints; ++window) {
    Digest digest;
    for (int tick = 0; tick < kCheckpointTicks; ++tick) {
      music::playerTick(player);
      const int32_t count = player.framesPerTick;
      mix.assign(static_cast<size_t>(count) * 2, 0.0f);
      frames.resize(mix.size());
      mixer::mixVoices(player.voiceTable, player.ramp, mix.data(), count);
      audio::convertBlock(frames.data(), mix.data(), count);
      digest.add(frames.data(), frames.size());
    }
    checkpoints.push_back(digest.value);
  }
  return checkpoints;
}

// One pinned line: the module's bytes and its rendered windows.
struct GoldenEntry {
  uint64_t moduleBytes = 0;
  std::vector<uint64_t> checkpoints;
};

std::map<std::string, GoldenEntry> readGolden(const fs::path& path) {
  std::map<std::string, GoldenEntry> golden;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, word;
    fields >> name >> word;
    GoldenEntry entry;
    entry.moduleBytes = std::strtoull(word.c_str(), nullptr, 16);
    while (fields >> word) entry.checkpoints.push_back(std::strtoull(word.c_str(), nullptr, 16));
    golden[name] = entry;
  }
  return golden;
}

std::string goldenText(const std::map<std::string, GoldenEntry>& entries) {
  std::ostringstream out;
  out << "# The corpus songs' first " << kGoldenTicks << " ticks at " << kGoldenRate
      << " Hz, each tick mixed whole and converted to clamped 16-bit frames.\n"
      << "# Per line: module, FNV-1a 64 of its bytes, then FNV-1a 64 of the frames of ticks\n"
      << "# 0-" << kCheckpointTicks - 1 << ", " << kCheckpointTicks << "-"
      << 2 * kCheckpointTicks - 1 << ", ... (" << kCheckpoints << " windows).\n";
  for (const auto& [name, entry] : entries) {
    out << name << ' ' << hex(entry.moduleBytes);
    for (uint64_t checkpoint : entry.checkpoints) out << ' ' << hex(checkpoint);
    out << '\n';
  }
  return out.str();
}

}  // namespace

TEST(ModuleCorpus, EveryFileIsRefusedWithAReasonOrPlaysThroughItsOrders) {
  const fs::path corpus = fs::path(QUORREL_SHARED_DIR) / "xm-corpus";
  if (!fs::is_directory(corpus)) {
    GTEST_SKIP() << "no module corpus: " << corpus.string() << " is absent, so no module was played";
  }

  const std::vector<fs::path> files = corpusFiles(corpus);
  int loaded = 0;
  std::map<std::string, int> refused;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    base::Result<music::LoadedModule> result = xmtest::loadResult(readFile(path));
    // Vorbis-compressed samples are named as such, whatever else the file holds.
    if (path.extension() == ".oxm") {
      EXPECT_EQ(result.reason(), "its samples are Ogg Vorbis compressed (.oxm), which this player does not decode");
    }
    if (!result) {
      // One printable line, and never a failed allocation for a file this small.
      const std::string& reason = result.reason();
      EXPECT_FALSE(reason.empty());
      EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
      EXPECT_EQ(reason.find("out of memory"), std::string::npos) << reason;
      ++refused[reason];
      // Every real song loads.
      EXPECT_NE(path.parent_path().filename(), "songs") << reason;
      std::cout << "refused " << shownName(path, corpus) << ": " << reason << "\n";
      continue;
    }
    const music::LoadedModule module = std::move(result).value();
    ++loaded;
    EXPECT_TRUE(playOnePass(*module)) << "the order list never came round to its restart";
  }
  int refusedTotal = 0;
  for (const auto& [reason, count] : refused) refusedTotal += count;
  std::cout << files.size() << " corpus files: " << loaded << " loaded and played, "
            << refusedTotal << " refused\n";
  RecordProperty("loaded", loaded);
  RecordProperty("refused", refusedTotal);
  EXPECT_GT(loaded, 0);
}

// The corpus's pattern-loop test loops rows inside its orders (E6x) and ends with a jump
// back; the peers play it for 11.3 s and 11.8 s, this player for 12.0 s (their effects
// differ in detail). One pass takes in every loop; the first loop alone is 0.08 s.
TEST(ModuleCorpus, OnePassOfThePatternLoopTestPlaysEveryLoop) {
  const fs::path path = fs::path(QUORREL_SHARED_DIR) / "xm-corpus" / "tests" / "libxmp-pattern_loop_mpt.xm";
  if (!fs::is_regular_file(path)) {
    GTEST_SKIP() << "no module corpus: " << path.string() << " is absent, so no pass was timed";
  }
  const music::LoadedModule module = xmtest::loadBytes(readFile(path));
  ASSERT_NE(module, nullptr);
  const int64_t frames = music::onePassFrames(*module, kGoldenRate, int64_t{kGoldenRate} * 60);
  EXPECT_GE(frames, int64_t{kGoldenRate} * 11);
  EXPECT_LE(frames, int64_t{kGoldenRate} * 25 / 2);
}

// What decides where a player is and how long its ticks last.
std::array<int64_t, 10> flowOf(const music::Player& player) {
  return {player.tick,        player.row,        player.orderPosition,    player.nextRow,
          player.nextOrderPosition, player.speed, player.bpm,             player.framesPerTick,
          player.patternDelayRows,  player.carriedLoopRow};
}

std::string flowText(const std::array<int64_t, 10>& flow) {
  std::ostringstream text;
  for (int64_t value : flow) text << ' ' << value;
  return text.str();
}

// onePassFrames plays only its ticks' flow and tempo work. A player doing all the work must
// go through the same positions at the same tempo, tick for tick, and end the pass on the
// same frame, for every module of the corpus (the malformed ones' odd flows included).
TEST(ModuleCorpus, OnePassTimingFollowsAFullPlayerTickForTick) {
  const fs::path corpus = fs::path(QUORREL_SHARED_DIR) / "xm-corpus";
  if (!fs::is_directory(corpus)) {
    GTEST_SKIP() << "no module corpus: " << corpus.string() << " is absent, so no pass length was checked";
  }
  constexpr int64_t kLimit = int64_t{kGoldenRate} * 60 * 10;
  int compared = 0;
  for (const fs::path& path : corpusFiles(corpus)) {
    const music::LoadedModule module = xmtest::loadBytes(readFile(path));
    if (!module) continue;
    SCOPED_TRACE(shownName(path, corpus));
    music::Player full;
    music::startPlayer(full, *module, kGoldenRate);
    music::Player timing;
    music::startPlayer(timing, *module, kGoldenRate);
    timing.timingOnly = true;
    // The pass as a full player plays it: up to the row start that enters an order already played.
    bool played[music::kMaxOrders] = {};
    played[0] = true;
    int64_t frames = 0;
    for (;;) {
      if (full.tick == 0 && full.patternDelayRows <= 0 && full.nextOrderPosition >= 0) {
        const auto order = static_cast<size_t>(full.nextOrderPosition);
        if (order >= music::kMaxOrders || played[order]) break;
        played[order] = true;
      }
      music::playerTick(full);
      music::playerTick(timing);
      if (flowOf(full) != flowOf(timing)) {
        ADD_FAILURE() << "after frame " << frames << " the flow went" << flowText(flowOf(full))
                      << " with all the work, but" << flowText(flowOf(timing)) << " without";
        break;
      }
      frames += full.framesPerTick > 0 ? full.framesPerTick : 1;
      if (frames > kLimit) {
        frames = -1;
        break;
      }
    }
    EXPECT_EQ(music::onePassFrames(*module, kGoldenRate, kLimit), frames);
    ++compared;
  }
  std::cout << compared << " corpus modules: one pass as long timed as played\n";
  EXPECT_GT(compared, 0);
}

namespace {

// Renders every song under `songs` (and with withS3mSongs the module corpus's S3M songs)
// that loads and holds it to its line in `goldenFile` (a
// path under the source folder); a song without a line, a line without a song or other
// frames fail, and the actual digests are then written beside the test output.
void expectPinnedFrames(const fs::path& songs, const char* goldenFile, bool withS3mSongs) {
  const fs::path goldenPath = fs::path(QUORREL_SOURCE_DIR) / goldenFile;
  const std::map<std::string, GoldenEntry> golden = readGolden(goldenPath);
  std::map<std::string, GoldenEntry> actual;
  bool allMatch = true;
  std::vector<fs::path> songFiles = filesUnder(songs);
  if (withS3mSongs) {
    for (fs::path& path : s3mFilesUnder(kModuleCorpus / "s3m" / "songs")) songFiles.push_back(std::move(path));
  }
  for (const fs::path& path : songFiles) {
    const std::string name = path.filename().string();
    const std::vector<uint8_t> bytes = readFile(path);
    const music::LoadedModule module = xmtest::loadBytes(bytes);
    if (!module) continue;  // refusals are the corpus walk's concern
    GoldenEntry& entry = actual[name];
    Digest moduleDigest;
    moduleDigest.add(bytes);
    entry.moduleBytes = moduleDigest.value;
    entry.checkpoints = renderCheckpoints(*module);

    const auto pinned = golden.find(name);
    if (pinned == golden.end()) {
      ADD_FAILURE() << name << ": no pinned digests";
      allMatch = false;
      continue;
    }
    if (pinned->second.moduleBytes != entry.moduleBytes) {
      ADD_FAILURE() << name << ": the module file is not the one the digests were pinned for";
      allMatch = false;
      continue;
    }
    const auto differs = std::mismatch(entry.checkpoints.begin(), entry.checkpoints.end(),
                                       pinned->second.checkpoints.begin(),
                                       pinned->second.checkpoints.end());
    const bool same = differs.first == entry.checkpoints.end() &&
                      differs.second == pinned->second.checkpoints.end();
    if (!same) {
      const auto window = static_cast<int>(differs.first - entry.checkpoints.begin());
      ADD_FAILURE() << name << ": ticks " << window * kCheckpointTicks << ".."
                    << (window + 1) * kCheckpointTicks - 1 << " render other frames than pinned";
      allMatch = false;
    }
  }
  for (const auto& [name, entry] : golden) {
    if (actual.count(name) == 0) {
      ADD_FAILURE() << name << ": pinned, but not a song of the corpus that loads";
      allMatch = false;
    }
  }
  EXPECT_FALSE(actual.empty());

  if (!allMatch || std::getenv(kWriteGoldenVariable) != nullptr) {
    const fs::path outDir = QUORREL_TEST_OUTPUT_DIR;
    fs::create_directories(outDir);
    const fs::path outPath = outDir / fs::path(goldenFile).filename();
    std::ofstream(outPath) << goldenText(actual);
    std::cout << "actual digests written to " << outPath.string() << "; after a deliberate change, "
              << "listen to the songs, then copy it over " << goldenFile << "\n";
  }
}

}  // namespace

TEST(ModuleCorpus, SongsRenderTheirPinnedFrames) {
  const fs::path songs = fs::path(QUORREL_SHARED_DIR) / "xm-corpus" / "songs";
  if (!fs::is_directory(songs)) {
    GTEST_SKIP() << "no corpus songs: " << songs.string() << " is absent, so no pinned frame was checked";
  }
  expectPinnedFrames(songs, kGoldenFile, true);
}

// The IT files of the MOD/S3M/IT corpus, real songs, player tests and malformed ones alike:
// each is refused with a reason or plays through its orders once.
TEST(ItCorpus, EveryFileIsRefusedWithAReasonOrPlaysThroughItsOrders) {
  const fs::path corpus = fs::path(QUORREL_SHARED_DIR) / "module-corpus";
  if (!fs::is_directory(corpus / "it")) {
    GTEST_SKIP() << "no IT corpus: " << (corpus / "it").string() << " is absent, so no IT module was played";
  }
  std::vector<fs::path> files = filesUnder(corpus / "it");
  for (const fs::path& odd : filesUnder(corpus / "odd")) {
    if (odd.extension() == ".it") files.push_back(odd);
  }
  int loaded = 0;
  int refused = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(fs::relative(path, corpus).string());
    base::Result<music::LoadedModule> result = xmtest::loadResult(readFile(path));
    if (!result) {
      const std::string& reason = result.reason();
      EXPECT_FALSE(reason.empty());
      EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
      EXPECT_EQ(reason.find("out of memory"), std::string::npos) << reason;
      EXPECT_NE(path.parent_path().filename(), "songs") << reason;
      std::cout << "refused " << fs::relative(path, corpus).string() << ": " << reason << "\n";
      ++refused;
      continue;
    }
    ++loaded;
    const music::LoadedModule module = std::move(result).value();
    EXPECT_EQ(module->format, music::ModuleFormat::kImpulseTracker);
    EXPECT_TRUE(playOnePass(*module)) << "the order list never came round to its restart";
  }
  std::cout << files.size() << " IT corpus files: " << loaded << " loaded and played, " << refused << " refused\n";
  EXPECT_GT(loaded, 0);
}

TEST(ItCorpus, SongsRenderTheirPinnedFrames) {
  const fs::path songs = fs::path(QUORREL_SHARED_DIR) / "module-corpus" / "it" / "songs";
  if (!fs::is_directory(songs)) {
    GTEST_SKIP() << "no IT corpus songs: " << songs.string() << " is absent, so no pinned frame was checked";
  }
  expectPinnedFrames(songs, kItGoldenFile, false);
}
