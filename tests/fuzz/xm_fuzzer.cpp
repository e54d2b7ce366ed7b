// Loads arbitrary bytes as a module through the song stream and, when they load,
// plays a few thousand ticks with voice control and the mixer behind them.
#include <cstddef>
#include <cstdint>

#include "audio/audio_stream.h"
#include "audio/mixer.h"
#include "audio/voice.h"
#include "music/sequencer.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int kTicks = 3000;
constexpr int kFramesPerTick = 8;

MemoryFile input;

void* openInput(const char*) {
  input.filePosition = 0;
  return &input;
}
void closeInput(void*) {}
int32_t readInput(void* destination, int32_t byteCount, void*) {
  return readMemoryFile(input, destination, byteCount);
}
void seekInput(void*, int32_t offset, int32_t mode) { seekMemoryFile(input, offset, mode); }
int32_t tellInput(void*) { return input.filePosition; }

bool setUp() {
  outputRate = 44100;
  setRampLength(outputRate);
  installFileCallbacks(openInput, closeInput, readInput, seekInput, tellInput);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size > INT32_MAX) return 0;
  input = MemoryFile{data, static_cast<int32_t>(size), 0};

  Song* song = loadSong("fuzz", nullptr);
  if (!song) return 0;
  resetVoiceTable();
  resetSequencer(song);
  float mix[2 * kFramesPerTick];
  for (int t = 0; t < kTicks; ++t) {
    song->tickFunction(song);
    for (float& v : mix) v = 0.0f;
    mixVoices(mix, kFramesPerTick);
  }
  freeSong(song);
  return 0;
}
