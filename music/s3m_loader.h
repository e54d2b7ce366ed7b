// The S3M loader: turns a Scream Tracker 3 module into the same read-only Module the XM loader
// builds, with the Scream Tracker play rules. Notes C-0..B-7 become XM notes 1..96 and a note
// cut 254; each instrument becomes an instrument of one sample that keeps its C2SPD, which the
// player makes Scream Tracker's own note periods from (the sample's relative note and finetune,
// the nearest 128th of a semitone, are for what reads XM samples); the letter commands are
// stored as music/module.h's table says. Only the enabled sample
// channels are kept, in their order, each panned as the header says.
//
// Samples: 8- or 16-bit, signed or unsigned as the header's format word says; a stereo
// sample (its left frames, then its right) is mixed to one channel by the mean of the two. A
// header master volume below 48 scales the samples down by it.
// AdLib instruments are refused, naming the first: this player has no FM synthesis, and a
// song with them silent would play with its melody missing.
#pragma once

#include <cstdint>
#include <span>

#include "base/byte_reader.h"
#include "base/result.h"
#include "music/module.h"

namespace music {

// Whether the bytes look like an S3M file: its "SCRM" mark at byte 44.
bool looksLikeS3m(std::span<const uint8_t> bytes);

// Fills `module` (zeroed, owned by the caller, freed by freeSong even when refused) from the
// S3M file the reader holds.
base::Status parseS3m(base::ByteReader& in, Module* module);

}  // namespace music
