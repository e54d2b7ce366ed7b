#include "app/music_start.h"

#include "music/sequencer.h"
#include "music/song_stream.h"

namespace {

constexpr int32_t kOutputRate = 44100;
constexpr const char* kSongName = "IDR_RT_RCDATA1";  // the content's song; the name is not looked at

}  // namespace

bool IntroMusic::start(SoundDevice& sound, const IntroContent& content) {
  if (!stream_.openAudio(sound, kOutputRate)) return false;
  MemoryFile song = memoryFileOver(content.song);
  module_.reset(loadSong(memoryFileCallbacks(song), kSongName, nullptr));
  if (module_ == nullptr) return false;
  startPlayer(player_, *module_, stream_.outputRate());
  return stream_.startSong(player_);
}
