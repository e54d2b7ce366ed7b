// Hand-built samples for the audio tests. The data has no spare value before the
// first frame, so a read before the data shows up under the address sanitizer.
#pragma once

#include <cstdint>
#include <vector>

#include "music/module.h"

struct TestSample {
  std::vector<int16_t> values;  // length + 8 guard values
  mixer::Sample sample{};

  // A sample without a loop spans its length.
  TestSample(std::vector<int16_t> frames, mixer::LoopMode loopMode, uint32_t loopStart = 0,
             uint32_t loopLength = 0)
      : values(frames) {
    const auto length = static_cast<uint32_t>(frames.size());
    values.resize(frames.size() + 8, 0);
    sample.data = values.data();
    sample.length = length;
    sample.loopMode = loopMode;
    const bool loops = loopMode == mixer::LoopMode::kForward || loopMode == mixer::LoopMode::kPingPong;
    sample.loopStart = loops ? loopStart : 0;
    sample.loopLength = loops ? loopLength : length;
    sample.bitsPerSample = 16;
    const uint32_t loopEnd = sample.loopStart + sample.loopLength;
    if (loopMode == mixer::LoopMode::kForward) values[loopEnd] = values[sample.loopStart];
    if (loopMode == mixer::LoopMode::kPingPong) values[loopEnd] = values[loopEnd - 1];
  }
  TestSample(const TestSample&) = delete;
  TestSample& operator=(const TestSample&) = delete;
};

inline std::vector<int16_t> constantFrames(uint32_t length, int16_t value) {
  return std::vector<int16_t>(length, value);
}
