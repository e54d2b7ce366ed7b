// The voice mixer: adds the kMixedVoiceCount voices into an interleaved stereo float buffer with
// linear interpolation, sample loops and click-free volume ramps.
//
// Glossary: a frame is one output instant (left, right); a sample is one value of an
// instrument's PCM data; a run is the frames one mixVoices call adds (at most a block).
#pragma once

#include <cstdint>

#include "mixer/voice.h"

namespace mixer {

// The intro's output rate, frames per second, and the rate the volume ramp's length is
// measured at: other rates get a ramp of the same duration.
constexpr int32_t kStandardRate = 44100;

// How long a change of gain takes: the same time at every output rate.
struct RampLength {
  int32_t rampLength;          // frames: outputRate x 128 / kStandardRate, at least 1 (128 at 44,100 Hz)
  float rampLengthReciprocal;  // 1 / rampLength as a 32-bit float
};

RampLength rampLengthFor(int32_t framesPerSecond);

// The mixer uses the widest vector paths the processor has (on 64-bit x86 outside
// Windows); tests narrow them to check every path on one machine. Every path gives the
// same bytes.
enum class MixerPaths {
  kPlain,  // what every build may assume
  kAvx2,   // 256-bit lanes
  kBest,   // everything the processor has (AVX-512 with DQ, BW and VL, and BMI2)
};
void limitMixerPaths(MixerPaths widest);

// Adds `frames` stereo frames of every active voice of voices[0 .. kMixedVoiceCount - 1] into
// out[0 .. 2*frames-1] (left first, 16-bit full scale) and advances those voices.
// Nothing happens for frames < 1.
void mixVoices(Voice* voices, const RampLength& ramp, float* out, int32_t frames);

}  // namespace mixer
