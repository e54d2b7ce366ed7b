#!/usr/bin/env bash
# The picture end to end: quorrel-capture renders chosen frames from start-up and writes
# 640x480 RGB PNG files, refuses bad arguments with status 2, two pictures run on two
# threads at once under ThreadSanitizer, and the frame benchmark prints the cost of a
# whole frame of each scene against a frame copy (a missed target fails the stage only
# with QUORREL_BENCH_STRICT=1, as shared machines time unevenly).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh

build=build/tools
bench=build/gcc
echo "gfx: building quorrel-capture (shared tools build) and gfx_bench (GCC release build)"
cmake --preset tools >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorrel-capture
cmake --preset gcc >/dev/null
cmake --build "$bench" -j "$(nproc)" --target gfx_bench

capture="$build/tools/capture/quorrel-capture"
out=build/gfx-frames
rm -rf "$out"
echo "gfx: capturing frames 0, 419 and 1200-1201 at seed 0"
timeout 120 "$capture" --frames 0,419,1200-1201 --seed 0 --out "$out"
for n in 00000 00419 01200 01201; do
  file="$out/frame-$n.png"
  [ -s "$file" ] || { echo "gfx: $file was not written"; exit 1; }
  # PNG signature, then IHDR: width 640, height 480, 8 bits, colour type 2 (RGB).
  header=$(od -An -tx1 -N26 "$file" | tr -d ' \n')
  [ "$header" = "89504e470d0a1a0a0000000d4948445200000280000001e00802" ] ||
    { echo "gfx: $file is not a 640x480 RGB PNG ($header)"; exit 1; }
done
[ "$(ls "$out" | wc -l)" -eq 4 ] || { echo "gfx: unexpected files in $out"; ls "$out"; exit 1; }
echo "gfx: four 640x480 RGB frames written"

echo "gfx: bad arguments end with status 2"
for args in "--frames" "--frames x" "--frames 5-3" "--frames 1,,2" "--seed 1" "--frames 1 --seed -1" "--bogus"; do
  set +e
  # shellcheck disable=SC2086
  "$capture" $args --out "$out/bad" 2>/dev/null
  status=$?
  set -e
  [ "$status" -eq 2 ] || { echo "gfx: '$args' ended with status $status, not 2"; exit 1; }
done
"$capture" --help | grep -q -- "--frames" || { echo "gfx: --help does not describe --frames"; exit 1; }
"$capture" --version | grep -qx 'quorrel-capture [0-9.]*' || { echo "gfx: --version prints no version"; exit 1; }

echo "gfx: a frame that cannot be written leaves what was there"
mkdir -p "$out/blocked/frame-00001.png"
set +e
"$capture" --frames 0-1 --out "$out/blocked" 2>"$out/why"; status=$?
set -e
[ "$status" -eq 1 ] && grep -q folder "$out/why" || { echo "gfx: a folder in a frame's place was not refused"; exit 1; }
[ -d "$out/blocked/frame-00001.png" ] || { echo "gfx: the folder in a frame's place was replaced"; exit 1; }
if [ "$(id -u)" -eq 0 ] && mkdir -p "$out/full" && mount -t tmpfs -o size=32k tmpfs "$out/full" 2>/dev/null; then
  printf earlier >"$out/full/frame-00419.png"
  set +e
  "$capture" --frames 419 --out "$out/full" 2>"$out/why"; status=$?
  set -e
  kept=$(cat "$out/full/frame-00419.png"); others=$(ls -A "$out/full" | grep -vx frame-00419.png || true)
  umount "$out/full"
  [ "$status" -eq 1 ] || { echo "gfx: a full disk ended with status $status"; exit 1; }
  [ "$kept" = earlier ] && [ -z "$others" ] || { echo "gfx: a full disk destroyed the earlier frame or left a temporary"; exit 1; }
else
  skip "no small tmpfs could be mounted (needs root and a machine that allows mounts): the full-disk check was not run"
fi
rm -rf "$out/blocked" "$out/full"

echo "gfx: two pictures on two threads under ThreadSanitizer"
tsan=build/tsan
cmake --preset tsan >/dev/null
cmake --build "$tsan" -j "$(nproc)" --target intro_tests
TSAN_OPTIONS="halt_on_error=1" timeout 600 "$tsan/tests/intro/intro_tests" --gtest_brief=1 \
  --gtest_filter='IntroTimeline.TwoPicturesRunSideBySideAsEachRunsAlone'

echo "gfx: frame cost against a frame copy"
timeout 300 "$bench/bench/gfx/gfx_bench" --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
echo "gfx: frames and arguments checked"
