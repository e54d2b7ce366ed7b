// The later ticks of a row: arpeggio, portamento, tone portamento, vibrato and
// volume slide move on, and a released note keeps fading.
#pragma once

#include "music/channel.h"
#include "music/player.h"

namespace music {

// One tone-portamento step towards tonePortaTarget, stopping on it.
void slideToNote(Channel& channel);

void continueRow(Player& player);

}  // namespace music
