// Placeholder until the streaming lands: lets the replayer link and be tested alone.
#include "audio/audio_stream.h"

int32_t outputRate = 44100;
std::atomic<bool> stopRequested{false};
std::atomic<bool> feederBusy{false};
std::atomic<bool> feederDone{true};

bool openAudio(SoundDevice&, int32_t rate) {
  outputRate = rate;
  return false;
}
void closeAudio() {}
bool startSong(Song* song) { return song != nullptr; }
bool stopSong(Song* song) { return song != nullptr; }
void fillBlock() {}
void convertBlock(int16_t*, const float*, int32_t) {}
