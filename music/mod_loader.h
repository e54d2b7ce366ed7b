// The MOD loader: turns a ProTracker module (31 samples, a channel tag at byte 1080) or a
// Soundtracker module (15 samples, no tag) into the same read-only Module the XM loader
// builds, with the ProTracker play rules. Notes become the XM note numbers whose Amiga
// periods (music/periods.h, 4 units per Amiga period) they name; each sample becomes an
// instrument of one sample; the channels start panned left, right, right, left.
//
// EFx (ProTracker's invert loop, which rewrites the sample while it plays) is left alone:
// the module stays read-only and the cell plays as no effect.
#pragma once

#include <cstdint>
#include <span>

#include "base/byte_reader.h"
#include "base/result.h"
#include "music/module.h"

namespace music {

// Whether the bytes look like a MOD file: a known channel tag, or a Soundtracker layout
// whose sizes add up.
bool looksLikeMod(std::span<const uint8_t> bytes);

// Fills `module` (zeroed, owned by the caller, freed by freeSong even when refused) from the
// MOD file the reader holds.
base::Status parseMod(base::ByteReader& in, Module* module);

}  // namespace music
