// Whether a show flashes too much to be shown to everyone: its frames, drawn as the intro
// draws them from start-up, measured by the flash meter (gfx/flash_meter.h) over the first
// full round of its scenes, or its first kFlashCheckMostFrames frames when a round is longer.
#pragma once

#include <cstdint>

#include "assets/content.h"
#include "assets/show.h"
#include "base/result.h"

namespace intro {

constexpr int64_t kFlashCheckMostFrames = 36'000;  // ten minutes at 60 frames a second

// The frames a check of show runs: its scenes' frames added up, at most kFlashCheckMostFrames.
int64_t flashCheckFrames(const assets::ShowContent& show);

// Draws show over content from start-up (tickCountMs as the picture's start-up tick count)
// and measures every frame of flashCheckFrames(show). The number of frames measured when no
// window of the picture flashes more than three times a second; otherwise refused with the
// one line that names the second and the frame where it first did, the kind of flash and
// where on the screen. Content or a show the frame pass refuses is refused as such.
base::Result<int64_t> checkShowFlashes(const assets::IntroContent& content,
                                       const assets::ShowContent& show, uint32_t tickCountMs = 0);

}  // namespace intro
