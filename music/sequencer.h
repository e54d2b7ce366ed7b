// The sequencer: moves a loaded Song through ticks, rows and orders.
// A tick lasts samplesPerTick output frames; a row lasts `speed` ticks; the first
// tick of a row (tick 0) reads the row's cells, the later ticks run the effects on.
#pragma once

#include <cstdint>

#include "music/song.h"

// Puts the song at order 0, row 0, tick 0 with its default speed and tempo, and
// clears the song's channels (channel i drives voice slot i).
void resetSequencer(Song* song);

// Stores the tempo and recomputes samplesPerTick at outputRate: 2.5 / bpm seconds,
// rounded down to whole frames (882 at 125 BPM and 44,100 Hz).
void setBpm(Song* song, int32_t bpm);

// Advances one tick: the row start on tick 0, the later-tick effects otherwise.
void songTick(Song* song);

// The cell of `channel` in the row now playing; an empty cell when the position
// names no stored row, so a pass never reads outside the pattern.
Cell currentCell(const Song* song, int32_t channel);

// Channels a pass walks: the song's channels, at most the channel table's 32.
int32_t playedChannelCount(const Song* song);
