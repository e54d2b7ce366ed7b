// Voices: what the mixer renders. A voice plays one sample at a 32.32 position with
// target gains it ramps towards; the player's voice control sets them from the channels.
//
// 32.32 sample position: `position` holds whole samples, `positionFraction` the
// fraction in units of 2^-32; `step`/`stepFraction` is the advance per output frame
// in the same format. Gains are in 1/255 units; ramp gains in 1/(255*256) units.
#pragma once

#include <cstdint>

#include "mixer/sample.h"

// 32.32 sample position: whole samples in the high 32 bits, 2^-32 units in the low word.
constexpr int kFractionBits = 32;
constexpr int64_t kOneSample = int64_t{1} << kFractionBits;
constexpr double kFractionScale = 1.0 / 4294967296.0;  // 2^-32: a fraction to a 0..1 weight

struct Voice {
  int32_t index;              // own slot number in voiceTable
  int32_t volume;             // final volume, 127 at full scale (up to 508 for channel volume 255)
  int32_t panning;            // 0..255
  const Sample* sample;       // playing sample, not owned; null when idle
  int32_t leftVolume;         // target gain of the left output, 1/255 units
  int32_t rightVolume;        // target gain of the right output, 1/255 units
  int32_t position;           // whole samples
  uint32_t positionFraction;  // 2^-32 units
  uint32_t stepFraction;      // 2^-32 units per frame
  int32_t step;               // whole samples per frame
  int32_t direction;          // 1 forward, 2 backward (ping-pong)
  int32_t seenLeftVolume;     // leftVolume when the last ramp was planned
  int32_t seenRightVolume;    // rightVolume when the last ramp was planned
  int32_t rampLeft;           // current left gain x 256
  int32_t rampRight;          // current right gain x 256
  float rampLeftStep;         // per-frame left gain increment, 1.0 = gain 255
  float rampRightStep;        // per-frame right gain increment
  int32_t rampFramesLeft;     // frames of the running ramp still to go; 0 = none
  bool handedOver;            // its channel went on in the partner slot: nothing raises its
                              // gains again, so once it is silent the mixer ends it
};

constexpr int kVoiceTableSize = 256;
constexpr int kMixedVoiceCount = 64;  // 0..31 home voices, 32..63 their partners
