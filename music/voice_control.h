// Voice control: the replayer's last step for every channel on every tick. It turns the
// channel's requests (kFrequency, kVolume, kPanning, kStart) into the state of the voice the
// channel drives, in the player's voice table, which the mixer then renders. A new note
// never cuts the old one: the old sound stays in the slot the channel leaves, where it
// fades out, and the new one starts in the partner slot.
#pragma once

#include "music/player.h"

namespace music {

// Every voice slot idle, with its own index and step 1.
void resetVoiceTable(Player& player);

// Applies the channel's pending requests to its voice. `sample` is the channel's current
// sample (EmptySample when there is none); only kStart uses it. Pitch follows the module's
// period table and the player's output rate; volume takes in the player's global volume.
void updateVoice(Player& player, Channel& channel, const mixer::Sample* sample);

// Moves the voice a note has just started on to `frame` of its sample (9xx); an offset at
// or past the sample's end stops the voice.
void startVoiceAt(Player& player, const Channel& channel, uint32_t frame);

// Recomputes every channel's voice volume, after the global volume changed.
void refreshVolumes(Player& player);

}  // namespace music
