#!/usr/bin/env bash
# The desktop program end to end on a virtual X server: the picture letterboxed on the
# screen in every scene, Escape and a window close ending it at once with status 0, the
# sound it played matching the reference rendering of the song, the one-line failures
# without a display or a sound device, and its processor use at 60 frames per second.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/desktop-e2e
out=$build/e2e
echo "-- building quorrel-intro, quorrel-render and quorrel-audio-compare in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_WERROR=ON \
  -DQUORREL_TESTS=OFF -DQUORREL_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target quorrel-intro quorrel-render quorrel-audio-compare >/dev/null
rm -rf "$out"
mkdir -p "$out"
intro=$build/app/quorrel-intro
check=tools/check

xvfb_pid=""
intro_pid=""
cleanup() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A virtual screen wider than 4:3, so the picture has black bars beside it. Xvfb picks a
# free display number itself and writes it to the file.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "FAIL: Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$out/display")"
echo "-- virtual screen $DISPLAY, 1280x720"

# SDL's disk audio driver writes the sound to a file at the pace it would play. With no GPU,
# SDL's software renderer presenting straight to X is far cheaper than GL on llvmpipe.
export SDL_AUDIODRIVER=disk SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits up to $2 seconds for process $1 (a child of this shell) to end; sets exit_status
# ("timeout" when it did not end) and exit_ms, how long it took.
wait_for_exit() {
  local pid=$1 limit_ms=$(($2 * 1000)) start now
  start=$(date +%s%N)
  exit_status=timeout
  while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s%N)
    exit_ms=$(((now - start) / 1000000))
    [ "$exit_ms" -gt "$limit_ms" ] && return 0
    sleep 0.02
  done
  exit_status=0
  wait "$pid" || exit_status=$?
  now=$(date +%s%N)
  exit_ms=$(((now - start) / 1000000))
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

echo "-- run 1: scenes, sound, processor use, Escape"
SDL_DISKAUDIOFILE="$out/run1.raw" "$intro" 2>"$out/run1.err" &
intro_pid=$!
started=$(date +%s%N)
at() {  # sleeps until $1 seconds after the start
  local now
  now=$(date +%s%N)
  local wait_ms=$(($1 * 1000 - (now - started) / 1000000))
  [ "$wait_ms" -gt 0 ] && sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
  return 0
}
# At 60 frames per second: scene 1 until frame 420 (7 s), scene 2 until 820 (13.7 s),
# then the starfield until frame 1200 (20 s).
at 3
ticks_before=$(cpu_ticks "$intro_pid")
server_ticks_before=$(cpu_ticks "$xvfb_pid")
time_before=$(date +%s%N)
at 4; import -window root "$out/scene1.png"
at 10; import -window root "$out/scene2.png"
at 13
ticks_after=$(cpu_ticks "$intro_pid")
server_ticks_after=$(cpu_ticks "$xvfb_pid")
time_after=$(date +%s%N)
at 17; import -window root "$out/scene3.png"
hz=$(getconf CLK_TCK)
cpu_percent=$(awk -v t=$((ticks_after - ticks_before)) -v hz="$hz" -v ns=$((time_after - time_before)) \
  'BEGIN { printf "%.1f", 100 * (t / hz) / (ns / 1e9) }')
server_percent=$(awk -v t=$((server_ticks_after - server_ticks_before)) -v hz="$hz" \
  -v ns=$((time_after - time_before)) 'BEGIN { printf "%.1f", 100 * (t / hz) / (ns / 1e9) }')
echo "processor use while running: $cpu_percent% of one core (picture, music and presentation; target under 10%)"
echo "the X server's share on top: $server_percent% of one core"
# A frame loop that stopped waiting for the flip would use a whole core.
awk -v p="$cpu_percent" 'BEGIN { exit !(p < 40) }' || fail "the frame loop is not paced ($cpu_percent% of a core)"

xdotool key Escape
wait_for_exit "$intro_pid" 2
intro_pid=""
echo "Escape: exit status $exit_status after $exit_ms ms"
[ "$exit_status" = 0 ] || fail "Escape did not end the program with status 0 within 2 s"
[ -s "$out/run1.err" ] && fail "the program printed: $(cat "$out/run1.err")"

for scene in 1 2 3; do
  echo "scene $scene: $out/scene$scene.png"
  python3 "$check/check_screenshot.py" "$out/scene$scene.png" || fail "scene $scene does not show the picture"
done

echo "-- the sound played against the reference rendering"
"$build/tools/render/quorrel-render" --out "$out/reference.wav" --seconds 30 >/dev/null
"$build/tools/check/quorrel-audio-compare" --silence "$out/run1.raw" || fail "the sound was silent"
"$build/tools/check/quorrel-audio-compare" --threshold 0.99 --min-seconds 10 \
  "$out/run1.raw" "$out/reference.wav" || fail "the sound does not match the reference"

echo "-- run 2: a window close request"
SDL_DISKAUDIOFILE="$out/run2.raw" "$intro" 2>"$out/run2.err" &
intro_pid=$!
sleep 3
# No window manager runs, so the close request is sent the way one would send it.
python3 "$check/close_window.py" QuorrelCracktro || fail "no window named QuorrelCracktro"
wait_for_exit "$intro_pid" 2
intro_pid=""
echo "close: exit status $exit_status after $exit_ms ms"
[ "$exit_status" = 0 ] || fail "a close request did not end the program with status 0 within 2 s"

echo "-- run 3: no display"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$intro" 2>"$out/run3.err" || status=$?
echo "exit status $status, said: $(cat "$out/run3.err")"
[ "$status" = 1 ] || fail "without a display the exit status is $status, not 1"
[ "$(cat "$out/run3.err")" = "quorrel-intro: no display could be opened" ] ||
  fail "without a display it did not say exactly one line about the display"

echo "-- run 4: no sound device"
status=0
SDL_AUDIODRIVER=no-such-driver "$intro" 2>"$out/run4.err" || status=$?
echo "exit status $status, said: $(cat "$out/run4.err")"
[ "$status" = 1 ] || fail "without a sound device the exit status is $status, not 1"
[ "$(cat "$out/run4.err")" = "quorrel-intro: no sound device could be opened" ] ||
  fail "without a sound device it did not say exactly one line about the sound"

if [ "$failures" -ne 0 ]; then
  echo "desktop end to end: $failures check(s) failed"
  exit 1
fi
echo "desktop end to end: all checks passed"
