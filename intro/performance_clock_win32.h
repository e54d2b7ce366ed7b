// The Windows programs' frame clock: the performance counter, and waits on it.
#pragma once

#include <cstdint>

#include "intro/intro_main.h"

namespace intro {

// The performance counter, and waits on it a millisecond at a time at most: the paced
// frame loop's clock. slowdown > 1 runs the picture's time that many times slower (the
// screen saver's preview, which steps less often to stay cheap over hours).
class PerformanceClock final : public FrameClock {
 public:
  explicit PerformanceClock(int64_t slowdown);
  ~PerformanceClock() override;
  PerformanceClock(const PerformanceClock&) = delete;
  PerformanceClock& operator=(const PerformanceClock&) = delete;

  int64_t nowMicroseconds() override;
  void sleepUntil(int64_t microseconds) override;

 private:
  int64_t realMicroseconds() const;

  int64_t ticksPerSecond_;  // the counter's frequency
  int64_t slowdown_;        // 1: real time
};

}  // namespace intro
