// Lines a captured run of the intro's sound up with a reference rendering of the same
// song and measures how alike they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/check/pcm_file.h"

struct AudioMatch {
  int64_t offsetFrames = 0;   // capture frame = reference frame + offsetFrames
  size_t comparedFrames = 0;  // frames both clips have once aligned
  double correlation = 0.0;   // normalised, over both channels of the compared frames; -1..1
  double captureRms = 0.0;    // 16-bit units, over the compared frames
  double referenceRms = 0.0;
};

// Root mean square of all samples of the clip, in 16-bit units.
double clipRms(const PcmClip& clip);

// Finds the offset within +-maxOffsetFrames at which the clips agree best (cross-correlation
// of a windowFrames-long stretch of the reference, taken where it first has sound, over the
// capture), then measures the normalised correlation of everything the two share at it.
AudioMatch matchClips(const PcmClip& capture, const PcmClip& reference, size_t maxOffsetFrames,
                      size_t windowFrames);

// Lines up two renderings of one module by different players, which start within a few
// milliseconds of each other but may open quietly: the offset (ours frame = peer frame +
// offsetFrames) is searched within +-maxOffsetFrames only, over windowFrames of the peer taken
// from the first envelopeFrames-long stretch where both clips have real sound, then
// measured as matchClips measures.
AudioMatch matchRenderings(const PcmClip& ours, const PcmClip& peer, size_t maxOffsetFrames, size_t windowFrames,
                           size_t envelopeFrames);

// The normalised correlation and levels of everything the clips share at offsetFrames.
AudioMatch measureAtOffset(const PcmClip& capture, const PcmClip& reference, int64_t offsetFrames);

// Pearson correlation of the two clips' loudness envelopes once aligned (capture frame =
// reference frame + offsetFrames): the RMS of left plus right over consecutive windows
// of envelopeFrames. Alike shapes of loudness score near 1 even where phase, pitch
// rounding or interpolation make the samples themselves differ. 0 when either is flat.
double envelopeCorrelation(const PcmClip& capture, const PcmClip& reference, int64_t offsetFrames,
                           size_t envelopeFrames);
