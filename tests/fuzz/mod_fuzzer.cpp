// Loads arbitrary bytes through the format choice (MOD, S3M and IT files mostly, from its seeds) and,
// when they load, plays a few thousand ticks with voice control and the mixer behind them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/xm_loader.h"
#include "tests/fuzz/play_a_while.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const music::LoadedModule module = music::moduleOrNull(music::loadSongBytes(std::span<const uint8_t>(data, size)));
  if (module) playAWhile(*module);
  return 0;
}
