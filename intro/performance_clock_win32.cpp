#include "intro/performance_clock_win32.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

namespace intro {

PerformanceClock::PerformanceClock(int64_t slowdown) : slowdown_(slowdown > 0 ? slowdown : 1) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  ticksPerSecond_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  timeBeginPeriod(1);  // Sleep(1) sleeps about a millisecond, not a 15.6 ms tick
}

PerformanceClock::~PerformanceClock() { timeEndPeriod(1); }

int64_t PerformanceClock::nowMicroseconds() { return realMicroseconds() / slowdown_; }

void PerformanceClock::sleepUntil(int64_t microseconds) {
  const int64_t wake = microseconds * slowdown_;
  for (int64_t now = realMicroseconds(); now < wake; now = realMicroseconds()) {
    const int64_t milliseconds = (wake - now + 999) / 1000;
    Sleep(static_cast<DWORD>(milliseconds > 1000 ? 1000 : milliseconds));
  }
}

int64_t PerformanceClock::realMicroseconds() const {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  const int64_t ticks = counter.QuadPart;
  return ticks / ticksPerSecond_ * 1'000'000 + ticks % ticksPerSecond_ * 1'000'000 / ticksPerSecond_;
}

}  // namespace intro
