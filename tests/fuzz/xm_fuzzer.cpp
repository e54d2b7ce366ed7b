// Loads arbitrary bytes as a module through a memory file and, when they load, plays a
// few thousand ticks with voice control and the mixer behind them.
#include <cstddef>
#include <cstdint>

#include "music/song_stream.h"
#include "music/xm_loader.h"
#include "tests/fuzz/play_a_while.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  music::MemoryFile input{data, static_cast<int32_t>(size), 0};
  const music::LoadedModule module = music::moduleOrNull(music::loadSong(music::memoryFileCallbacks(input), "fuzz", nullptr));
  if (module) playAWhile(*module);
  return 0;
}
