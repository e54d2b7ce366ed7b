// Where a stream's feeder thread runs: a thread started and joined, and the feeder's sleep
// between polls. The platform's own kind (std::thread on the desktop, CreateThread on
// Windows, where some toolchains have no standard threads) is chosen by the program that
// plays; the Stream only asks it to start, sleep and join.
#pragma once

#include <cstdint>

namespace audio {

class FeederRunner {
 public:
  virtual ~FeederRunner() = default;

  // Starts body(context) on a new thread; false when one is still running or none can start.
  virtual bool start(void (*body)(void* context), void* context) = 0;
  // Waits for the thread to end and forgets it; harmless when none runs.
  virtual void join() = 0;
  // Called on the feeder's own thread between its polls.
  virtual void sleepMilliseconds(uint32_t milliseconds) = 0;
};

}  // namespace audio
