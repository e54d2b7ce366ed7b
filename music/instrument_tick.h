// What an instrument does to its channel on every tick, row start or not: the volume
// and panning envelopes move on (holding at the sustain point while the key is down,
// jumping back at the loop end), a released note fades, and the instrument's own
// vibrato swings the pitch. Runs after the tick's effects, before voice control.
#pragma once

#include "music/channel.h"
#include "music/player.h"

namespace music {

// Envelopes from their start, auto-vibrato from its start and sweep; part of an
// instrument trigger.
void restartInstrument(Channel& channel, const Instrument& instrument);

// The key is let go: envelopes leave their sustain point and the fade starts. Without a
// volume envelope the note falls silent at once, its volume set to 0 as a later volume
// command may raise again, unless the rules let it fade out instead.
void releaseKey(Channel& channel, const Instrument& instrument, const PlayRules& rules);

// Lxx: both envelopes to a tick position (the panning one only when the volume
// envelope has a sustain point, as the tracker does).
void setEnvelopePosition(Channel& channel, const Instrument& instrument, int32_t tick);

void instrumentTick(Channel& channel, const Instrument& instrument, const PlayRules& rules);

}  // namespace music
