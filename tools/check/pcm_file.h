// Reading 16-bit stereo PCM for the audio checks: a WAV file, or a headerless capture
// of signed 16-bit little-endian stereo frames (what SDL's disk audio driver writes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

struct PcmClip {
  int32_t framesPerSecond = 0;
  std::vector<int16_t> samples;  // interleaved stereo, left first

  size_t frameCount() const { return samples.size() / 2; }
};

// Parses a RIFF/WAVE image: 16-bit PCM, mono or stereo (mono is spread to both sides).
// Refused, with a one-line reason, when the image is not such a file.
base::Result<PcmClip> parseWav(std::span<const uint8_t> bytes);

// A headerless capture: whole stereo frames, a trailing partial frame is dropped.
PcmClip parseRawStereo(std::span<const uint8_t> bytes, int32_t framesPerSecond);

// Reads a file as WAV when it starts with "RIFF", otherwise as a headerless capture; a
// reason names the file.
base::Result<PcmClip> readPcmFile(const std::string& path, int32_t rawFramesPerSecond);
