// Loads arbitrary bytes through the format choice (MOD files mostly, from its seeds) and,
// when they load, plays a few thousand ticks with voice control and the mixer behind them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "mixer/mixer.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/xm_loader.h"

namespace {

constexpr int kTicks = 3000;
constexpr int kFramesPerTick = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const music::LoadedModule module = music::moduleOrNull(music::loadSongBytes(std::span<const uint8_t>(data, size)));
  if (!module) return 0;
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
