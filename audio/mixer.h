// The voice mixer: adds voices 0..63 into an interleaved stereo float buffer with
// linear interpolation, sample loops and click-free volume ramps.
//
// Glossary: a frame is one output instant (left, right); a sample is one value of an
// instrument's PCM data; a run is the frames one mixVoices call adds (at most a block).
#pragma once

#include <cstdint>

// Frames per volume ramp: outputRate x 128 / 44100 (128 at 44,100 Hz).
extern int32_t rampLength;
// 1 / rampLength as a 32-bit float.
extern float rampLengthReciprocal;

// Sets rampLength and rampLengthReciprocal for an output rate.
void setRampLength(int32_t framesPerSecond);

// Adds `frames` stereo frames of every active voice 0..63 into out[0 .. 2*frames-1]
// (left first, 16-bit full scale) and advances the voices. Nothing happens for frames < 1.
void mixVoices(float* out, int32_t frames);
