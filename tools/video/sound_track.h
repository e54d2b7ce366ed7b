// The video's sound track: the content's song rendered exactly as quorrel-render renders it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "tools/video/video_encoder.h"

// Writes silentFrames frames of silence (under the warning card of a show that flashes), then
// renders the XM module in song from its start at `rate` frames per second and writes its
// frames [firstFrame, firstFrame + frameCount) to the encoder, all as 16-bit little-endian
// stereo. Refused, with a reason, when the song cannot be started or the encoder stops
// taking data.
base::Status writeSoundTrack(FfmpegEncoder& encoder, std::span<const uint8_t> song, int32_t rate, int64_t firstFrame,
                             int64_t frameCount, int64_t silentFrames = 0);
