// The replayer's own work, without the mixer: every tick of one pass through the song as
// render plays it, and the length scan (onePassFrames) the offline render makes first. The
// built-in song, and the corpus modules the peer comparison times (missing ones report an
// error). "x realtime" is seconds of music played per second of CPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/built_in_content.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/xm_loader.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int64_t kPassLimit = int64_t{kRate} * 60 * 30;

music::LoadedModule loadModule(const std::string& corpusFile) {
  if (corpusFile.empty()) return music::moduleOrNull(music::loadSongBytes(assets::builtInContent().song));
  std::ifstream in(std::string(QUORREL_SHARED_DIR) + "/xm-corpus/" + corpusFile, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  return music::moduleOrNull(music::loadSongBytes(bytes));
}

// Every tick of one pass with all of its channel and voice work, nothing mixed.
void playerTicks(benchmark::State& state, const std::string& corpusFile) {
  const music::LoadedModule module = loadModule(corpusFile);
  const int64_t passFrames = module ? music::onePassFrames(*module, kRate, kPassLimit) : -1;
  if (passFrames < 0) {
    state.SkipWithError("the module is absent, did not load or has no pass that ends");
    return;
  }
  std::vector<music::Player> player(1);
  for (auto _ : state) {
    music::startPlayer(player[0], *module, kRate);
    for (int64_t frames = 0; frames < passFrames; frames += player[0].framesPerTick) {
      music::playerTick(player[0]);
    }
    benchmark::DoNotOptimize(player[0].voiceTable);
    benchmark::ClobberMemory();
  }
  state.counters["x realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(passFrames) / kRate,
      benchmark::Counter::kIsRate);
}

// The length of one pass, as quorrel-render learns it before its first frame.
void onePassLength(benchmark::State& state, const std::string& corpusFile) {
  const music::LoadedModule module = loadModule(corpusFile);
  if (module == nullptr) {
    state.SkipWithError("the module is absent or did not load");
    return;
  }
  int64_t passFrames = 0;
  for (auto _ : state) {
    passFrames = music::onePassFrames(*module, kRate, kPassLimit);
    benchmark::DoNotOptimize(passFrames);
  }
  state.counters["x realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(passFrames) / kRate,
      benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    const char* corpusFile;
  } modules[] = {
      {"built-in", ""},
      {"raylib-2t2m_spa", "songs/raylib-2t2m_spa.xm"},
      {"raylib-jngl", "songs/raylib-jngl.xm"},
  };
  for (const auto& m : modules) {
    const std::string file = m.corpusFile;
    benchmark::RegisterBenchmark((std::string("playerTicks/") + m.name).c_str(), playerTicks, file)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("onePassLength/") + m.name).c_str(), onePassLength, file)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
