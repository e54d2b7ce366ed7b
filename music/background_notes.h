// Background notes: an IT instrument's note may sound on after its channel starts a new one
// (its new-note action), in one of the background voices, with its own envelopes and fade;
// the new note's instrument may stop, release or fade notes of its own kind still sounding
// on the channel (its duplicate check and action). Only modules whose rules say
// newNoteActions come here: for every other one a new note cuts the last.
#pragma once

#include <cstdint>

#include "music/player.h"

namespace music {

// A note is about to start on channel `index`, whose cell's instrument and note are
// latched and which still plays the note of `previousInstrument` (0-based) on key
// `previousNote`: the duplicate action runs on the channel's notes of the new note's kind,
// then the sounding note goes to a background voice unless it is cut.
void leaveNoteBehind(Player& player, int32_t index, uint8_t previousInstrument, uint8_t previousNote,
                     const SampleChoice& incoming);

// S70..S72: every background note of channel `index` is cut, let go or fades.
void actOnPastNotes(Player& player, int32_t index, DuplicateAction action);

// One tick of every background note: its envelopes, fade and voice. A note that has
// faded out or whose sample ended frees its voice.
void tickBackgroundNotes(Player& player);

// No background notes, as at the start.
void resetBackgroundNotes(Player& player);

}  // namespace music
