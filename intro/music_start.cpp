#include "intro/music_start.h"

#include "music/xm_loader.h"

namespace intro {

bool IntroMusic::start(audio::SoundDevice& sound, audio::FeederRunner* feeder, const assets::IntroContent& content,
                       int32_t framesPerSecond) {
  if (!stream_.openAudio(sound, framesPerSecond, feeder)) return false;
  module_ = music::moduleOrNull(music::loadSongBytes(content.song));
  if (module_ == nullptr) return false;
  return stream_.startSong(player_, *module_);
}

}  // namespace intro
