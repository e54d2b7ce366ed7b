#include "tools/video/sound_track.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/offline_render.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

base::Status writeSoundTrack(FfmpegEncoder& encoder, std::span<const uint8_t> song, int32_t rate, int64_t firstFrame,
                             int64_t frameCount, int64_t silentFrames) {
  base::Result<music::LoadedModule> loaded = music::loadSongBytes(song);
  if (!loaded) return base::refuse("the song: " + loaded.reason());
  const music::LoadedModule module = std::move(loaded).value();
  const std::vector<uint8_t> silence(4096 * 4, 0);
  for (int64_t left = silentFrames; left > 0;) {
    const int64_t frames = std::min<int64_t>(left, 4096);
    if (!encoder.writeSound(silence.data(), static_cast<size_t>(frames) * 4)) {
      return base::refuse("the encoder stopped taking the sound");
    }
    left -= frames;
  }
  if (frameCount <= 0) return {};
  int64_t position = 0;  // frames of the song rendered so far
  const int64_t end = firstFrame + frameCount;
  bool written = true;
  std::vector<uint8_t> bytes;
  // The render has a player and a stream of its own, so it runs beside the picture.
  const bool started = audio::renderModuleBlocks(*module, rate, [&](const int16_t* frames, int32_t count) {
    const int64_t from = std::max(firstFrame, position);
    const int64_t to = std::min(end, position + count);
    if (to > from) {
      bytes.resize(static_cast<size_t>(to - from) * 4);
      for (int64_t i = 0; i < (to - from) * 2; ++i) {
        const auto value = static_cast<uint16_t>(frames[(from - position) * 2 + i]);
        bytes[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(value);
        bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(value >> 8);
      }
      written = encoder.writeSound(bytes.data(), bytes.size());
    }
    position += count;
    return written && position < end;
  });
  if (!started) return base::refuse("the song could not be started");
  if (!written) return base::refuse("the encoder stopped taking the sound");
  return {};
}
