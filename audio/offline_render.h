// Renders a player without a sound card, through the very path the device plays: the
// ring is pre-filled by startSong and then re-filled block after block by fillBlock,
// and each block is handed out as the 16-bit frames the device would have played.
#pragma once

#include <cstdint>
#include <functional>

#include "audio/audio_stream.h"
#include "music/module.h"
#include "music/player.h"

namespace audio {

// Receives one block of interleaved 16-bit stereo frames; returns false to end the render.
using RenderBlockSink = std::function<bool(const int16_t* frames, int32_t frameCount)>;

// Plays `module` from its start on `player` through a stream open on a device that starts
// no feeder thread (OfflineSoundDevice), at the stream's rate. Hands out blocks until the
// sink returns false, then stops the song. False when the song cannot be started or a
// feeder thread would run behind the render.
bool renderSongBlocks(Stream& stream, music::Player& player, const music::Module& module, const RenderBlockSink& sink);

// The same for `module` from its start at `rate`, on an offline device, a player and a
// stream of the call's own, so several renders can run side by side. False when the
// song cannot be started or the rate is outside kLowestOutputRate..kHighestOutputRate.
bool renderModuleBlocks(const music::Module& module, int32_t rate, const RenderBlockSink& sink);

}  // namespace audio
