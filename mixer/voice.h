// Voices: what the mixer renders. A voice plays one sample at a 32.32 position with
// target gains it ramps towards; the player's voice control sets them from the channels.
// Gains are in 1/255 units; ramp gains in 1/(255*256) units.
#pragma once

#include <cstdint>

#include "mixer/filter.h"
#include "mixer/sample.h"

namespace mixer {

// A place in a sample, or how far a voice moves per output frame, in 32.32 fixed point:
// whole samples in the high 32 bits, the fraction in 2^-32 units in the low word, held as
// one signed count of 2^-32 units so that sums and steps are plain 64-bit arithmetic.
struct SamplePosition {
  static constexpr int kFractionBits = 32;
  static constexpr int64_t kOneSample = int64_t{1} << kFractionBits;
  static constexpr double kFractionScale = 1.0 / 4294967296.0;  // 2^-32: a fraction to a 0..1 weight

  int64_t units = 0;  // whole samples x 2^32 + fraction

  static constexpr SamplePosition ofWhole(int64_t whole) { return SamplePosition{whole * kOneSample}; }
  static constexpr SamplePosition ofParts(int32_t whole, uint32_t fraction) {
    return SamplePosition{static_cast<int64_t>(whole) * kOneSample + fraction};
  }
  // The whole samples of a count of 2^-32 units (rounded towards minus infinity) and its fraction.
  static constexpr int32_t wholeOf(int64_t units) { return static_cast<int32_t>(units >> kFractionBits); }
  static constexpr uint32_t fractionOf(int64_t units) { return static_cast<uint32_t>(units); }

  constexpr int32_t whole() const { return wholeOf(units); }
  constexpr uint32_t fraction() const { return fractionOf(units); }
  friend constexpr bool operator==(SamplePosition, SamplePosition) = default;
};

// Which way a voice moves through its sample; only a ping-pong loop turns it backward.
enum class PlayDirection : uint8_t {
  kForward,
  kBackward,
};

struct Voice {
  int32_t index;              // own slot number in voiceTable
  int32_t volume;             // final volume, 127 at full scale (up to 508 for channel volume 255)
  int32_t panning;            // 0..255
  const Sample* sample;       // playing sample, not owned; null when idle
  int32_t leftVolume;         // target gain of the left output, 1/255 units
  int32_t rightVolume;        // target gain of the right output, 1/255 units
  SamplePosition position;    // where the next frame reads the sample
  SamplePosition step;        // advance per output frame; the mixer ends a voice whose step is negative
  PlayDirection direction;
  int32_t seenLeftVolume;     // leftVolume when the last ramp was planned
  int32_t seenRightVolume;    // rightVolume when the last ramp was planned
  int32_t rampLeft;           // current left gain x 256
  int32_t rampRight;          // current right gain x 256
  float rampLeftStep;         // per-frame left gain increment, 1.0 = gain 255
  float rampRightStep;        // per-frame right gain increment
  int32_t rampFramesLeft;     // frames of the running ramp still to go; 0 = none
  bool handedOver;            // its channel went on in the partner slot: nothing raises its
                              // gains again, so once it is silent the mixer ends it
  VoiceFilter filter;         // off for every voice but an IT note's that asks for one
};

// The voices mixed, and the size of a player's voice table: first the channels' home
// voices, then as many partners, which take a channel's sound over when a new note starts
// while the old one still fades, then the background voices, where notes an IT instrument
// lets sound on under a channel's next note play out.
constexpr int kHomeVoiceCount = 32;
constexpr int kBackgroundVoiceCount = 32;
constexpr int kFirstBackgroundVoice = 2 * kHomeVoiceCount;
constexpr int kMixedVoiceCount = kFirstBackgroundVoice + kBackgroundVoiceCount;

}  // namespace mixer
