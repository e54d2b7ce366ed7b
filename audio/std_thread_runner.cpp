#include "audio/std_thread_runner.h"

#include <chrono>
#include <system_error>

namespace audio {

StdThreadRunner::~StdThreadRunner() { join(); }

bool StdThreadRunner::start(void (*body)(void* context), void* context) {
  if (body == nullptr || thread_.joinable()) return false;
  try {
    thread_ = std::thread([atStart = atStart_, body, context] {
      if (atStart != nullptr) atStart();
      body(context);
    });
  } catch (const std::system_error&) {
    return false;  // no thread could be created: the caller plays nothing
  }
  return true;
}

void StdThreadRunner::join() {
  if (thread_.joinable()) thread_.join();
}

void StdThreadRunner::sleepMilliseconds(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace audio
