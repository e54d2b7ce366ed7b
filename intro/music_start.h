// The intro's music: the content's song loaded into a Module, a Player over it and the
// Stream that plays it on the sound device, fed from the feeder thread or by whoever pulls
// the device's frames. The owner of all three; the song plays until the object goes, and it
// stops playing before anything it plays from is released.
#pragma once

#include "assets/content.h"
#include "audio/audio_stream.h"
#include "audio/feeder_runner.h"
#include "audio/sound_device.h"
#include "music/player.h"
#include "music/xm_loader.h"

namespace intro {

class IntroMusic {
 public:
  IntroMusic() = default;
  IntroMusic(const IntroMusic&) = delete;
  IntroMusic& operator=(const IntroMusic&) = delete;

  // Opens the sound output at `framesPerSecond` (kStandardRate on the desktop, the
  // browser's own rate in the page), loads the song of content and sets it playing at that
  // rate, its feeder thread on `feeder` (null: the device's owner refills the ring, as the
  // page does after each pull, or nothing does). The module is copied out of content's
  // bytes while loading, so content need not outlive the music. False when the output
  // cannot be opened or the song does not load; the caller then gives up.
  bool start(audio::SoundDevice& sound, audio::FeederRunner* feeder, const assets::IntroContent& content, int32_t framesPerSecond);

  const music::Module* module() const { return module_.get(); }
  const audio::Stream& stream() const { return stream_; }
  // For a sound output without a feeder thread, whose owner refills the ring itself.
  audio::Stream& stream() { return stream_; }

 private:
  // Declared in this order so that they go in the reverse one: the stream stops (its
  // feeder is joined) before the player goes, and the player before the module it reads.
  music::LoadedModule module_;
  music::Player player_;
  audio::Stream stream_;
};

}  // namespace intro
