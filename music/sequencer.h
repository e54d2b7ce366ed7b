// The sequencer: moves a module through time for one player, and is the whole way in
// to playing one. A tick lasts samplesPerTick output frames; a row lasts `speed` ticks;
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

// Sets `player` to play `module` from its start at `framesPerSecond`: order 0, row 0,
// tick 0 with the module's speed and tempo, clean channels (channel i drives voice slot
// i), every voice idle, and the tick and volume-ramp lengths for the rate. The module
// must stay loaded while the player plays it.
void startPlayer(Player& player, const Module& module, int32_t framesPerSecond);

// Advances one tick: the row start on tick 0, the later-tick effects otherwise.
void playerTick(Player& player);

// Writes `frames` stereo frames into out[0 .. 2*frames-1] (left first, floats at 16-bit
// full scale) and moves the player on by as much. A tick runs wherever the countdown of
// the one before ends, so every tick lasts exactly samplesPerTick frames, however the
// frames are split between calls. Nothing happens for frames < 1.
void render(Player& player, float* out, int32_t frames);
