// Periods: a note's period in either frequency table, and the vibrato that swings it.
// The row start and the later ticks both use them; voice control turns a period into
// a playback rate.
#pragma once

#include <cstdint>

#include "music/channel.h"

namespace music {

// The finetune a note of this sample plays with: the trackers use only its top 5 bits,
// so 4 plays like 0 and -4 like -8; our own song tool's songs use it whole.
int8_t playedFinetune(const PlayRules& rules, const mixer::Sample& sample);

// Linear table: 64 period units per semitone, 768 per octave; note 0 is 7680.
int32_t linearPeriod(int32_t note, int32_t finetune);

// Amiga table: 13.375 x 2^((132 - note) / 12), finetune moving a 128th of the way
// towards the next note up (positive) or down (negative).
int32_t amigaPeriod(int32_t note, int32_t finetune);

// Scream Tracker's period of key 0..95 (C-0 up) for a sample of this C2SPD: its octave-4 table
// (1712 for C-4 at 8,363 Hz) shifted down by the octave and scaled by 8,363 / C2SPD.
int32_t screamTrackerPeriod(int32_t key, uint32_t c2spd);

// The vibrato sine at vibrato position -32..31 (64 positions per cycle): 0..255.
int32_t vibratoSine(int32_t position);

// What an E4x / E7x control value sets: the waveform by its low two bits, and by the bit
// above them whether a new note leaves the position where it is.
struct WaveControl {
  Waveform waveform;
  bool keepsPosition;
};
WaveControl waveControlOf(uint8_t control);

// Waveform value 0..255 at position -32..31.
int32_t waveformAt(Waveform waveform, int32_t position);

// Sets periodOffset from the channel's vibrato waveform, position and depth (0..15) and requests
// kFrequency; the position does not move. Our own song tool's songs swing by a multiple of 4
// periods; the trackers' by the exact value.
void applyVibrato(Channel& channel, const PlayRules& rules);

}  // namespace music
