// The row start: on tick 0 of every row each channel reads its cell, latches
// instrument and note, turns the note into a period, triggers the instrument or
// releases the note, runs the tick-0 part of its effect and hands the channel to
// voice control.
#pragma once

#include "music/channel.h"
#include "music/player.h"

namespace music {

// A new instrument: volume and panning from the sample, full envelope and fade,
// the key released no more, vibrato from the start.
void triggerInstrument(Channel& channel, const mixer::Sample& sample, const PlayRules& rules);

// Plays one cell on a channel as a row start does: note, instrument, volume column and the
// effect's tick-0 part, then voice control. A delayed note (EDx) comes here on its tick. The
// cell is as played (playedCell, music/effect_steps.h), not as stored.
void playCell(Player& player, int32_t index, const Cell& cell);

void startRow(Player& player);

}  // namespace music
