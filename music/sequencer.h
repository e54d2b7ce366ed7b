// The sequencer: moves a module through time for one player, and is the whole way in
// to playing one. A tick lasts framesPerTick output frames; a row lasts `speed` ticks;
// the first tick of a row (tick 0) reads the row's cells, the later ticks run the
// effects on. render interleaves the ticks with the mixer at exact frame positions.
//
//   Player player;
//   startPlayer(player, module, kStandardRate);
//   render(player, frames, 884);  // and again, for as long as it should play
#pragma once

#include <cstdint>

#include "music/module.h"
#include "music/player.h"

namespace music {

// Sets `player` to play `module` from its start at `framesPerSecond`: order 0, row 0,
// tick 0 with the module's speed and tempo, clean channels (channel i drives voice slot
// i), every voice idle, and the tick and volume-ramp lengths for the rate. The module
// must stay loaded while the player plays it.
void startPlayer(Player& player, const Module& module, int32_t framesPerSecond);

// Advances one tick: the row start on tick 0, the later-tick effects otherwise.
void playerTick(Player& player);

// Output frames of one pass through the order list at framesPerSecond: every tick up to
// the row start that would go to an order position already played (a position jump (Bxx)
// or a break (Dxx) back, the restart after the last order). A pattern loop (E6x) or a
// pattern delay (EEx) repeats rows inside its order and goes on with the pass. -1 when the
// pass is longer than `limit` frames. Plays a player of its own, without mixing and
// without the channels' sound work (Player::timingOnly).
int64_t onePassFrames(const Module& module, int32_t framesPerSecond, int64_t limit);

// Writes `frames` stereo frames into out[0 .. 2*frames-1] (left first, floats at 16-bit
// full scale) and moves the player on by as much. A tick runs wherever the countdown of
// the one before ends, so every tick lasts exactly framesPerTick frames, however the
// frames are split between calls. Nothing happens for frames < 1.
void render(Player& player, float* out, int32_t frames);

}  // namespace music
