// The row start: on tick 0 of every row each channel reads its cell, latches
// instrument and note, turns the note into a period, triggers the instrument or
// releases the note, runs the tick-0 part of its effect and hands the channel to
// voice control. Also the note-to-period conversions and the vibrato evaluation
// that the later ticks share.
#pragma once

#include <cstdint>

#include "music/channel.h"
#include "music/song.h"

// What a channel plays: its latched instrument and the sample its latched note selects.
struct SampleChoice {
  const Instrument* instrument;  // EmptyInstrument when the song has no such instrument
  const Sample* sample;          // EmptySample when the key map names no sample
};

SampleChoice findSample(const Song* song, const Channel* channel);

// Linear table: 64 period units per semitone, 768 per octave; note 0 is 7680.
int32_t linearPeriod(int32_t note, int32_t finetune);

// Amiga table: 13.375 x 2^((132 - note) / 12), finetune moving a 128th of the way
// towards the next note up (positive) or down (negative).
int32_t amigaPeriod(int32_t note, int32_t finetune);

// A new instrument: volume and panning from the sample, full envelope and fade,
// the key released no more, vibrato from the start.
void triggerInstrument(Channel* channel, const Sample* sample);

// Vibrato depth 0..15 at vibrato position -32..31 (64 positions per cycle).
int32_t vibratoSine(int32_t position);  // 0..255
void applyVibrato(Channel* channel);

void startRow(Song* song);
