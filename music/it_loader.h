// The IT loader: turns an Impulse Tracker module (IMPM) into the same read-only Module the XM
// loader builds. Its samples go into the module's shared pool (several instruments may play
// one sample); in sample mode each sample becomes an instrument of its own. Notes become XM
// note numbers (IT's C-5, note 60, is the XM's C-4, 49, the note that plays a sample at its
// own rate), each sample's C5Speed its relative note and finetune, and the pattern effects
// that the XM set plays the same way become those XM effects. A module whose patterns use
// more than the player's 32 channels is refused.
//
// The slides with fine forms and memories of their own (D, E, F, J, K, L, N, P, T0x/T1x, W),
// the channel volume (Mxx, and the header's channel volumes), fine vibrato (Uxy), panbrello
// (Yxy), S7x's note actions and envelope switches, SAx's high offset and the filter macros
// (Zxx, as the default macros set them) play as the letter commands
// (music/letter_commands.h). An instrument's pitch or filter envelope, global volume,
// pitch-pan separation and initial filter play; it takes the auto-vibrato of the sample its
// C-5 plays.
//
// Not played, and left out of the cells: notes below C-1 and above B-8; the volume column's
// memory forms (a0, b0, c0, d0, e0 and f0); Axx of 32 or more and Cxx past row 159; the
// S-commands without an XM twin (S0x filter, S2x finetune, S5x panbrello waveform, S6x tick
// delay, S9x sound control, SFx macro choice); a module's own MIDI macros; the header's
// mixing volume and an instrument's random variation.
// New-note and duplicate actions play (music/background_notes.h). A sample's global volume
// is folded into its values; its sustain loop plays while the key is held, and its twin
// (afterRelease, with the loop or none) once the key is let go.
#pragma once

#include <cstdint>
#include <span>

#include "base/byte_reader.h"
#include "base/result.h"
#include "music/module.h"

namespace music {

// Whether the bytes start as an IT module does.
bool looksLikeIt(std::span<const uint8_t> bytes);

// Fills `module` (zeroed, owned by the caller, freed by freeSong even when refused) from the
// IT module the reader holds.
base::Status parseIt(base::ByteReader& in, Module* module);

// The relative note (semitones) and finetune (1/128 semitone, 0..127) that play a sample
// recorded at `c5Speed` Hz as the XM tables play one at 8,363 Hz.
void itPitchOf(uint32_t c5Speed, int8_t* relativeNote, int8_t* finetune);

}  // namespace music
