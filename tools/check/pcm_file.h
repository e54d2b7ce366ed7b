// Reading 16-bit stereo PCM for the audio checks: a WAV file, or a headerless capture
// of signed 16-bit little-endian stereo frames (what SDL's disk audio driver writes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PcmClip {
  int32_t framesPerSecond = 0;
  std::vector<int16_t> samples;  // interleaved stereo, left first

  size_t frameCount() const { return samples.size() / 2; }
};

// Parses a RIFF/WAVE image: 16-bit PCM, mono or stereo (mono is spread to both sides).
// Returns false with a one-line reason when the image is not such a file.
bool parseWav(const std::vector<uint8_t>& bytes, PcmClip& clip, std::string& reason);

// A headerless capture: whole stereo frames, a trailing partial frame is dropped.
void parseRawStereo(const std::vector<uint8_t>& bytes, int32_t framesPerSecond, PcmClip& clip);

// Reads a file as WAV when it starts with "RIFF", otherwise as a headerless capture.
bool readPcmFile(const std::string& path, int32_t rawFramesPerSecond, PcmClip& clip,
                 std::string& reason);
