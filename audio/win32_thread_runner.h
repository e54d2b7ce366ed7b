// Runs a stream's feeder on a Windows thread at time-critical priority (CreateThread: some
// Windows toolchains have no standard threads), sleeping with the system's Sleep. Windows
// only.
#pragma once

#include "audio/feeder_runner.h"

namespace audio {

class Win32ThreadRunner final : public FeederRunner {
 public:
  Win32ThreadRunner() = default;
  ~Win32ThreadRunner() override;
  Win32ThreadRunner(const Win32ThreadRunner&) = delete;
  Win32ThreadRunner& operator=(const Win32ThreadRunner&) = delete;

  bool start(void (*body)(void* context), void* context) override;
  void join() override;
  void sleepMilliseconds(uint32_t milliseconds) override;

 private:
  static unsigned long __stdcall runBody(void* self);

  void* thread_ = nullptr;               // the thread's HANDLE; null when none runs
  void (*body_)(void*) = nullptr;        // what the thread runs, with its context
  void* context_ = nullptr;
};

}  // namespace audio
