#include "files/playable_pack.h"

#include "assets/pack.h"
#include "music/xm_loader.h"

namespace files {

base::Status checkPlayableSong(const assets::IntroContent& content) {
  const base::Result<music::LoadedModule> song = music::loadSongBytes(content.song);
  if (!song) return base::refuse("its song: " + song.reason());
  return {};
}

base::Result<assets::PackContent> readPlayablePack(std::span<const uint8_t> pack) {
  base::Result<assets::PackContent> read = assets::readPackContent(pack);
  if (!read) return read;
  if (const base::Status playable = checkPlayableSong(read->content); !playable) return base::refuse(playable.reason());
  return read;
}

}  // namespace files
