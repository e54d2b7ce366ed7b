#!/usr/bin/env bash
# Runs the audio tests under ThreadSanitizer: the feeder thread, the stop request that
# crosses from the main thread and the join that hands everything back, stop / restart
# while it renders, and players over one or two modules rendering on threads of their own;
# then the desktop tests, whose sound device watches for its device going and coming back
# on a thread of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh

build=build/tsan
echo "tsan: building audio_tests (clang, thread sanitizer)"
cmake --preset tsan >/dev/null
cmake --build "$build" -j "$(nproc)" --target audio_tests
desktop=""
if ninja -C "$build" -t query desktop_tests >/dev/null 2>&1; then
  cmake --build "$build" -j "$(nproc)" --target desktop_tests
  desktop="$build/tests/desktop/desktop_tests"
else
  skip "no SDL2 here (libsdl2-dev): the desktop tests under ThreadSanitizer are left out"
fi

echo "tsan: running the audio tests (feeder start, stop and restart; ring catch-up; players on several threads)"
# Several rounds: a race shows only in some interleavings.
for round in 1 2 3; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" timeout 600 \
    "$build/tests/audio/audio_tests" --gtest_brief=1
done
if [ -n "$desktop" ]; then
  echo "tsan: running the desktop tests (the sound device's watcher, window and options)"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" timeout 600 "$desktop" --gtest_brief=1
fi
echo "tsan: no data race found"
