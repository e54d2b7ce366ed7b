#!/usr/bin/env bash
# The desktop program end to end on a virtual X server, full screen: the picture letterboxed
# on the screen in every scene, the sound it played matching the reference rendering of the
# song, its processor use at 60 steps per second, 60 steps per second by --stats with the
# software and the default renderer, and Escape and a window close ending it at once with
# status 0. The other desktop stages (61- to 64-) check its command line, its window, its
# sound device and listening keys, and the screen saver.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/desktop.sh
start_desktop_stage run

echo "-- run 1: scenes, sound, processor use, 60 steps per second (software renderer), Escape"
SDL_DISKAUDIOFILE="$out/run1.raw" "$intro" --stats 2>"$out/run1.err" &
intro_pid=$!
started=$(date +%s%N)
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

escape_and_wait
check_stats "$out/run1.err"

for scene in 1 2 3; do
  echo "scene $scene: $out/scene$scene.png"
  python3 "$check/check_screenshot.py" "$out/scene$scene.png" || fail "scene $scene does not show the picture"
done

echo "-- the sound played against the reference rendering"
render_reference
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

echo "-- run 3: 60 steps per second with the default renderer"
SDL_DISKAUDIOFILE="$out/run3.raw" env -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION \
  "$intro" --stats 2>"$out/run3.err" &
intro_pid=$!
sleep 10
escape_and_wait
check_stats "$out/run3.err"

end_desktop_stage
