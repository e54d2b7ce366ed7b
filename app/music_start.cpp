#include "app/music_start.h"

#include "music/song_stream.h"

namespace {

constexpr const char* kSongName = "IDR_RT_RCDATA1";  // the content's song; the name is not looked at

}  // namespace

bool IntroMusic::start(SoundDevice& sound, const IntroContent& content, int32_t framesPerSecond) {
  if (!stream_.openAudio(sound, framesPerSecond)) return false;
  MemoryFile song = memoryFileOver(content.song);
  module_.reset(loadSong(memoryFileCallbacks(song), kSongName, nullptr));
  if (module_ == nullptr) return false;
  return stream_.startSong(player_, *module_);
}
