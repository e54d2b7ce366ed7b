// A sample as the mixer plays it: 16-bit PCM data with its loop, and the playing values the
// tracker stores beside it. The loader fills them; voices point at them while they play.
#pragma once

#include <cstdint>

namespace mixer {

// What a voice does when it reaches the end of the sample's loop (or of the sample).
enum class LoopMode : uint8_t {
  kEmpty = 0,     // only EmptySample: nothing to play, the voice ends at once
  kNone = 1,      // plays to its end and stops
  kForward = 2,   // jumps from the loop end back to the loop start
  kPingPong = 4,  // turns at either end of the loop
};

struct Sample {
  const int16_t* data;    // length + 8 values (the 8 after the data are the guard area); null when length is 0
  uint32_t length;        // in sample frames
  uint32_t loopStart;     // in frames; 0 when the sample does not loop
  uint32_t loopLength;    // in frames; equals length when the sample does not loop
  uint8_t volume;         // 0..64
  int8_t finetune;        // -128..127
  int32_t panning;        // 0..255
  uint8_t bitsPerSample;  // 8 or 16 as stored; 16 once converted
  LoopMode loopMode;      // kEmpty only in EmptySample
  int8_t relativeNote;    // semitones added to the cell's note
  bool panningIsDefault;  // a note of it takes its panning, whatever the channel's rules (IT)
  // The same data with the loop a voice plays once its key is let go, where this record's
  // loop only sounds while the key is held (an IT sample's sustain loop); null otherwise.
  const Sample* afterRelease;
};

}  // namespace mixer
