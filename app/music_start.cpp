#include "app/music_start.h"

#include "audio/audio_stream.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int32_t kOutputRate = 44100;
constexpr const char* kSongName = "IDR_RT_RCDATA1";  // the one built-in song; the name is not looked at

Song* song = nullptr;

}  // namespace

bool startMusic(SoundDevice& sound) {
  installFileCallbacks(BuiltInSongFile::open, BuiltInSongFile::close, BuiltInSongFile::read,
                       BuiltInSongFile::seek, BuiltInSongFile::tell);
  if (!openAudio(sound, kOutputRate)) return false;
  song = loadSong(kSongName, nullptr);
  if (song == nullptr) return false;
  startSong(song);  // fails only for a null song
  return true;
}

Song* startedSong() { return song; }
