// Runs a stream's feeder on a std::thread, for platforms with threads in the standard
// library (the desktop, the tests). Its priority is the platform's default unless the
// program hands in a step that raises it, run first on the new thread: the feeder sleeps
// 5 ms between polls and renders about 2 s ahead.
#pragma once

#include <thread>

#include "audio/feeder_runner.h"

namespace audio {

class StdThreadRunner final : public FeederRunner {
 public:
  explicit StdThreadRunner(void (*atStart)() = nullptr) : atStart_(atStart) {}
  ~StdThreadRunner() override;
  StdThreadRunner(const StdThreadRunner&) = delete;
  StdThreadRunner& operator=(const StdThreadRunner&) = delete;

  bool start(void (*body)(void* context), void* context) override;
  void join() override;
  void sleepMilliseconds(uint32_t milliseconds) override;

 private:
  void (*atStart_)();  // run first on each new thread; null for none
  std::thread thread_;
};

}  // namespace audio
