// A pack as a player takes it: read and checked by the pack reader, and its song by the
// replayer's loader, so that a pack whose song cannot play is refused for that, by name,
// before any device opens, the same way a --song is refused by the maker.
#pragma once

#include <cstdint>
#include <span>

#include "assets/content.h"
#include "assets/pack.h"
#include "base/result.h"

namespace files {

// The content of pack and its show when it carries one, or the one-line reason it cannot be played: the pack reader's, or
// "its song: " and the loader's.
base::Result<assets::PackContent> readPlayablePack(std::span<const uint8_t> pack);

// Whether the song of content the replayer can play: refused "its song: " and the loader's reason.
base::Status checkPlayableSong(const assets::IntroContent& content);

}  // namespace files
