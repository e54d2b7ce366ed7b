// The video's sound track: the built-in song rendered exactly as quorrel-render renders it.
#pragma once

#include <cstdint>
#include <string>

// Renders the song from its start at `rate` frames per second and writes its frames
// [firstFrame, firstFrame + frameCount) to `descriptor` as 16-bit little-endian stereo.
// False, with a reason, when the song cannot be started or the descriptor stops taking data.
bool writeSoundTrack(int descriptor, int32_t rate, int64_t firstFrame, int64_t frameCount,
                     std::string* reason);
