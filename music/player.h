// The player: everything that changes while a module plays, in one record that is
// passed down through the sequencer, the row passes and voice control. The module
// itself is only read, so two players may play one module, or two modules, at once.
//
// This file also holds what every pass shares and nothing above it: the cell at the
// current position, the channels a pass walks, the tempo, and the sample a channel
// plays. The way in (startPlayer, playerTick, render) is music/sequencer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mixer/mixer.h"
#include "mixer/voice.h"
#include "music/channel.h"
#include "music/module.h"

namespace music {

// A note that sounds on in a background voice after its channel went on to a new one: the
// channel as it was, driving voice table slot channel.voice, with the instrument it plays.
struct BackgroundNote {
  bool active;
  bool fading;                   // a note fade runs, the key down or not
  int32_t channelIndex;          // the channel it came from
  const Instrument* instrument;  // its instrument, for the envelopes and the fade
  const mixer::Sample* sample;   // the sample it started (the duplicate check's)
  uint8_t note;                  // its key 0..95
  int64_t startTick;             // when it went to the background; the oldest goes first
  Channel channel;
};

struct Player {
  const Module* module = nullptr;  // what plays; not owned, and kept until playback stops
  int32_t outputRate = 0;          // frames per second of what render produces
  // Set while only the song's way through time matters (how long one pass lasts): the ticks
  // then run only what moves the position and the tempo, and no channel or voice changes.
  bool timingOnly = false;

  // Tempo and the tick countdown.
  int32_t speed = 0;              // ticks per row; 0 ticks like 1
  int32_t bpm = 0;                // beats per minute; ticks last 2.5 / bpm seconds
  // Tick length in frames (output instants of a left and a right value, as the glossary in
  // music/module.h defines them): 882 at 125 BPM and 44,100 Hz.
  int32_t framesPerTick = 0;
  int32_t framesLeftInTick = 0;  // frames of the current tick not yet rendered; 0: a tick is due
  int32_t globalVolume = 0;       // 0..64, from the module; Gxx and Hxy change it
  int32_t fineGlobalVolume = 0;   // 0..128: the global volume in Impulse Tracker's steps, as Wxy
                                  // slides it

  // Position.
  int32_t tick = 0;                // 0..speed-1 within the current row; 0 is the row start
  int32_t row = 0;                 // row now playing
  int32_t orderPosition = 0;       // order position now playing
  int32_t nextRow = 0;             // row the next row start moves to; -1 none
  int32_t nextOrderPosition = 0;   // order position the next row start moves to; -1 none

  // What this row's flow effects ask of the next row start; -1 none.
  int32_t positionJump = -1;     // Bxx: order position to go to
  int32_t patternBreakRow = -1;  // Dxx: row of the next pattern to start at
  int32_t loopJumpRow = -1;      // E6x: row of this pattern to play again
  int32_t patternDelayRows = 0;  // EEx: times the current row is still to be repeated, 0..15
  // The row the last E6x jump went back to, where the next pattern starts when this one ends
  // by itself (the trackers' loop row carrying over); 0 once a pattern has been entered.
  int32_t carriedLoopRow = 0;

  Channel channelTable[kChannelTableSize] = {};  // one per module channel
  // The channels' home voices, then their partners (mixer/voice.h); all of them are mixed.
  mixer::Voice voiceTable[mixer::kMixedVoiceCount] = {};
  mixer::RampLength ramp = {};  // volume-ramp length at outputRate
  // Notes playing on in the background voices (kFirstBackgroundVoice on), one per voice.
  BackgroundNote backgroundNotes[mixer::kBackgroundVoiceCount] = {};
  int64_t ticksPlayed = 0;  // ticks since the start, the background notes' clock
};

// Stands in for an instrument number the module does not have; only its fadeout (0) is read.
extern const Instrument EmptyInstrument;

// What a channel plays: its latched instrument and the sample its latched note selects.
struct SampleChoice {
  const Instrument* instrument;  // EmptyInstrument when the module has no such instrument
  const mixer::Sample* sample;          // EmptySample when the key map names no sample
};

SampleChoice findSample(const Module& module, const Channel& channel);

// The pattern the order table names at an order position, or null if there is none.
const Pattern* patternAt(const Module& module, int32_t orderPosition);

// The cell of `channel` in the row now playing; an empty cell when the position
// names no stored row, so a pass never reads outside the pattern.
Cell currentCell(const Player& player, int32_t channel);

// The row now playing, looked up once for a pass over all its channels: the stored cells
// of the row, or null when the position names no stored row.
const uint8_t* currentRowCells(const Player& player);

// The cell of `channel` in a row currentRowCells found; an empty cell for a null row.
inline Cell cellOfRow(const uint8_t* row, int32_t channel) {
  Cell cell = {};
  if (row != nullptr) std::memcpy(&cell, row + static_cast<size_t>(channel) * sizeof(Cell), sizeof(Cell));
  return cell;
}

// Channels a pass walks: the module's channels, at most the channel table's 32.
int32_t playedChannelCount(const Module& module);

// Stores the tempo and recomputes framesPerTick at outputRate: 2.5 / bpm seconds,
// rounded down to whole frames (882 at 125 BPM and 44,100 Hz), at least 1.
void setBpm(Player& player, int32_t bpm);

}  // namespace music
