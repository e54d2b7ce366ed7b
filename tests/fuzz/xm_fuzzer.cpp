// Loads arbitrary bytes as a module through a memory file and, when they load, plays a
// few thousand ticks with voice control and the mixer behind them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mixer/mixer.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int kTicks = 3000;
constexpr int kFramesPerTick = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  music::MemoryFile input{data, static_cast<int32_t>(size), 0};
  const music::LoadedModule module = music::moduleOrNull(music::loadSong(music::memoryFileCallbacks(input), "fuzz", nullptr));
  if (!module) return 0;
  // The player is large; the heap keeps it off the fuzzer's stack.
  std::vector<music::Player> player(1);
  music::startPlayer(player[0], *module, 44100);
  float mix[2 * kFramesPerTick];
  for (int t = 0; t < kTicks; ++t) {
    music::playerTick(player[0]);
    for (float& v : mix) v = 0.0f;
    mixer::mixVoices(player[0].voiceTable, player[0].ramp, mix, kFramesPerTick);
  }
  return 0;
}
