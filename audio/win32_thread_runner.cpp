#include "audio/win32_thread_runner.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace audio {

static_assert(sizeof(HANDLE) == sizeof(void*), "a thread handle is kept as a pointer");

Win32ThreadRunner::~Win32ThreadRunner() { join(); }

bool Win32ThreadRunner::start(void (*body)(void* context), void* context) {
  if (body == nullptr || thread_ != nullptr) return false;
  body_ = body;
  context_ = context;
  HANDLE thread = CreateThread(nullptr, 0, runBody, this, 0, nullptr);
  if (thread == nullptr) return false;
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  thread_ = thread;
  return true;
}

void Win32ThreadRunner::join() {
  if (thread_ == nullptr) return;
  WaitForSingleObject(static_cast<HANDLE>(thread_), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread_));
  thread_ = nullptr;
}

void Win32ThreadRunner::sleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

unsigned long __stdcall Win32ThreadRunner::runBody(void* self) {
  auto* runner = static_cast<Win32ThreadRunner*>(self);
  runner->body_(runner->context_);
  return 0;
}

}  // namespace audio
