#!/usr/bin/env bash
# The desktop program end to end on a virtual X server: the picture letterboxed on the
# screen in every scene, Escape and a window close ending it at once with status 0, the
# sound it played matching the reference rendering of the song, the one-line failures
# without a display or a sound device, its processor use at 60 steps per second, 60 steps
# per second by --stats with the software and the default renderer, a window and the
# Alt+Enter switch to full screen and back, the sound device lost and found again while
# the picture goes on, the exit statuses of --help and of an unknown option, and a pack: its
# title names the window, and a cut-off one is refused in one line before anything opens;
# the listening keys (mute, volume steps and a pause, heard in the recorded sound, the
# picture held while paused), and the screen saver drawing into a window made for it (and
# following its size) and ending with status 0 on SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/xvfb.sh

build=build/tools
out=build/desktop-e2e
echo "-- building quorrel-intro, quorrel-render and quorrel-audio-compare in $build"
cmake --preset tools >/dev/null
cmake --build "$build" -j 2 --target quorrel-intro quorrel-render quorrel-audio-compare quorrel-pack-fixture >/dev/null
rm -rf "$out"
mkdir -p "$out"
intro=$build/app/quorrel-intro
check=tools/check

intro_pid=""
cleanup() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT

# A virtual screen wider than 4:3, so the picture has black bars beside it.
start_xvfb 1280x720x24 "$out"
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

# Checks the --stats line in file $1 (its only line, or its last with $2 = last): 60 steps
# per second within half a step.
check_stats() {
  local file=$1 line
  line=$(tail -n1 "$file")
  if [ "${2:-}" != last ] && [ "$(wc -l <"$file")" != 1 ]; then
    fail "the program printed more than its figures: $(cat "$file")"
  fi
  echo "$line"
  if ! [[ $line =~ ^quorrel-intro:\ [0-9]+\ steps\ in\ [0-9.]+\ s\ =\ ([0-9.]+)\ steps/s,\ refresh\ .+,\ pacing\ (vsync|clock),\ [0-9]+\ skipped$ ]]; then
    fail "no --stats line: $line"
    return
  fi
  awk -v r="${BASH_REMATCH[1]}" 'BEGIN { exit !(r >= 59.5 && r <= 60.5) }' ||
    fail "the picture ran ${BASH_REMATCH[1]} steps per second, not 60"
}

# Sends Escape and expects the program to end with status 0 within 2 s.
escape_and_wait() {
  xdotool key Escape
  wait_for_exit "$intro_pid" 2
  intro_pid=""
  echo "Escape: exit status $exit_status after $exit_ms ms"
  [ "$exit_status" = 0 ] || fail "Escape did not end the program with status 0 within 2 s"
}

echo "-- run 1: scenes, sound, processor use, 60 steps per second (software renderer), Escape"
SDL_DISKAUDIOFILE="$out/run1.raw" "$intro" --stats 2>"$out/run1.err" &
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

escape_and_wait
check_stats "$out/run1.err"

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

echo "-- run 5: 60 steps per second with the default renderer"
SDL_DISKAUDIOFILE="$out/run5.raw" env -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION \
  "$intro" --stats 2>"$out/run5.err" &
intro_pid=$!
sleep 10
escape_and_wait
check_stats "$out/run5.err"

echo "-- run 6: a window, switched to full screen and back with Alt+Enter"
SDL_DISKAUDIOFILE="$out/run6.raw" "$intro" --window 2>"$out/run6.err" &
intro_pid=$!
sleep 3
# Where the window stands: x, y, width, height.
window_geometry() {
  local id
  id=$(xdotool search --name '^QuorrelCracktro$' | head -n1)
  [ -n "$id" ] || { echo "none"; return; }
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$X $Y $WIDTH $HEIGHT"
}
shot_of_window() {  # $1: name; the screen, and the window's part of it
  local x y w h
  read -r x y w h <<<"$(window_geometry)"
  import -window root "$out/$1-screen.png"
  convert "$out/$1-screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$out/$1.png"
}
# On a 1280x720 screen the largest whole factor that fits is 1: 640x480, centred.
geometry=$(window_geometry)
echo "window: $geometry (x y width height)"
[ "$geometry" = "320 120 640 480" ] || fail "the window is not 640x480 in the middle of the screen: $geometry"
shot_of_window window
echo "window: $out/window.png"
python3 "$check/check_screenshot.py" "$out/window.png" || fail "the window does not show the picture"
xdotool key alt+Return
sleep 1
geometry=$(window_geometry)
echo "after Alt+Enter: $geometry"
[ "$geometry" = "0 0 1280 720" ] || fail "Alt+Enter did not make the window full screen: $geometry"
import -window root "$out/toggled-full.png"
echo "full screen: $out/toggled-full.png"
python3 "$check/check_screenshot.py" "$out/toggled-full.png" || fail "full screen does not show the picture letterboxed"
xdotool key alt+Return
sleep 1
geometry=$(window_geometry)
echo "after Alt+Enter again: $geometry"
[ "$geometry" = "320 120 640 480" ] || fail "Alt+Enter did not bring the window back: $geometry"
shot_of_window window-again
python3 "$check/check_screenshot.py" "$out/window-again.png" || fail "the window does not show the picture again"
escape_and_wait
[ -s "$out/run6.err" ] && fail "the program printed: $(cat "$out/run6.err")"

echo "-- run 7: the sound device goes away mid-run and comes back"
# SDL's disk driver loses its output when a write fails: here when the file reaches the
# size limit (1 MiB, about 5.9 s of sound; the signal is ignored so that the write fails
# instead). Its folder is moved away meanwhile, so reopening fails until it is back.
mkdir -p "$out/sink"
lost_started=$(date +%s%N)
(
  trap '' XFSZ
  ulimit -f 1024
  exec env SDL_DISKAUDIOFILE="$out/sink/sound.raw" "$intro" --stats 2>"$out/run7.err"
) &
intro_pid=$!
sleep 2
mv "$out/sink" "$out/sink-before"
sleep 8
mkdir "$out/sink"
back_ms=$((($(date +%s%N) - lost_started) / 1000000))
sleep 4
escape_and_wait
echo "said: $(cat "$out/run7.err")"
grep -qx "quorrel-intro: the sound stopped.*" "$out/run7.err" || fail "no line said that the sound stopped"
[ "$(grep -c "sound stopped" "$out/run7.err")" = 1 ] || fail "the loss was not reported in exactly one line"
check_stats "$out/run7.err" last
echo "the sound before the loss:"
"$build/tools/check/quorrel-audio-compare" --threshold 0.99 --min-seconds 4 \
  "$out/sink-before/sound.raw" "$out/reference.wav" || fail "the sound before the loss does not match"
# The checker finds where the reference's start lies in the capture, so the reference is
# cut to start a second after the output was back: then the capture begins $offset frames
# before the cut, at cut - offset into the song.
cut_seconds=$((back_ms / 1000 + 1))
python3 - "$out/reference.wav" "$out/reference-cut.wav" "$cut_seconds" <<'PY'
import sys, wave
with wave.open(sys.argv[1]) as source, wave.open(sys.argv[2], "wb") as cut:
    cut.setparams(source.getparams())
    source.setpos(int(sys.argv[3]) * source.getframerate())
    cut.writeframes(source.readframes(source.getnframes()))
PY
echo "the sound after it came back ($back_ms ms after the start), against the song from $cut_seconds s:"
"$build/tools/check/quorrel-audio-compare" --threshold 0.99 --min-seconds 2 \
  "$out/sink/sound.raw" "$out/reference-cut.wav" | tee "$out/run7-compare.txt" ||
  fail "the sound after the loss does not match"
# It came back where the song had got to by then, not where it stopped (about 6 s in): the
# song starts well within a second of the program, and the output is looked for every 0.5 s.
offset=$(sed -n 's/^offset \(-\{0,1\}[0-9]*\) frames.*/\1/p' "$out/run7-compare.txt")
resumed=$(awk -v c="$cut_seconds" -v o="${offset:-0}" 'BEGIN { printf "%.3f", c - o / 44100 }')
echo "it came back at $resumed s into the song"
awk -v r="$resumed" -v b="$back_ms" 'BEGIN { exit !(r > b / 1000 - 1.5 && r < b / 1000 + 0.8) }' ||
  fail "the music did not come back in time with the picture (at $resumed s, the output was back at $back_ms ms)"

echo "-- run 8: --help, --version and an unknown option"
status=0
"$intro" --help >"$out/help.txt" 2>&1 || status=$?
[ "$status" = 0 ] && grep -q -- "--window" "$out/help.txt" || fail "--help: status $status, said $(head -n1 "$out/help.txt")"
status=0
version=$("$intro" --version) || status=$?
echo "--version: $version"
[[ $status = 0 && $version =~ ^quorrel-intro\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: status $status, said $version"
status=0
# Nothing is opened: not even without a display and a sound device does it fail otherwise.
env -u DISPLAY SDL_AUDIODRIVER=no-such-driver "$intro" --no-such-option >"$out/run8.out" 2>"$out/run8.err" || status=$?
echo "unknown option: exit status $status, said: $(cat "$out/run8.err")"
[ "$status" = 2 ] || fail "an unknown option gave exit status $status, not 2"
[ "$(wc -l <"$out/run8.err")" = 1 ] && [ ! -s "$out/run8.out" ] || fail "an unknown option did not give exactly one line on standard error"

echo "-- run 9: a pack given as the only argument, and a cut-off one"
"$build/tools/check/quorrel-pack-fixture" --out "$out/own.qpack" --title "Quorrel Pack Check" --text "A PACK OF OUR OWN"
"$intro" --window "$out/own.qpack" 2>"$out/run9.err" && status=0 || status=$?
[ "$status" = 2 ] || fail "a pack after another argument gave exit status $status, not 2"
SDL_DISKAUDIOFILE="$out/run9.raw" "$intro" "$out/own.qpack" 2>"$out/run9.err" &
intro_pid=$!
titled=""
for _ in $(seq 1 100); do
  titled=$(xdotool search --name '^Quorrel Pack Check$' 2>/dev/null | head -n1 || true)
  [ -n "$titled" ] && break
  sleep 0.1
done
[ -n "$titled" ] && echo "the pack's title names the window" || fail "no window titled by the pack within 10 s"
escape_and_wait
head -c 2000 "$out/own.qpack" >"$out/cut.qpack"
status=0
env -u DISPLAY SDL_AUDIODRIVER=no-such-driver "$intro" --pack "$out/cut.qpack" 2>"$out/run9.err" || status=$?
echo "a cut-off pack: exit status $status, said: $(cat "$out/run9.err")"
[ "$status" = 1 ] && [ "$(wc -l <"$out/run9.err")" = 1 ] && grep -q "^quorrel-intro: $out/cut.qpack: " "$out/run9.err" ||
  fail "a cut-off pack was not refused in one line naming it with exit status 1"

echo "-- run 10: the listening keys: mute, five steps down, a pause"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
SDL_DISKAUDIOFILE="$out/run10.raw" "$intro" --stats 2>"$out/run10.err" &
intro_pid=$!
started=$(date +%s%N)
# The volume is set while muted, so the sound after the mute is at its step from the start.
at 3; xdotool key m; mute_on=$(now_ms)
xdotool key minus minus KP_Subtract minus minus
at 5; xdotool key m; mute_off=$(now_ms)
at 8; xdotool key p; pause_on=$(now_ms)
sleep 0.5; import -window root "$out/paused1.png"
sleep 1; import -window root "$out/paused2.png"
sleep 0.5; xdotool key space; pause_off=$(now_ms)
sleep 3
escape_and_wait
check_stats "$out/run10.err"
steps=$(sed -n 's/^quorrel-intro: \([0-9]*\) steps.*/\1/p' "$out/run10.err")
differing=$(compare -metric AE "$out/paused1.png" "$out/paused2.png" null: 2>&1 || true)
echo "pixels that changed a second into the pause: $differing"
[ "$differing" = 0 ] || fail "the picture moved while paused ($differing pixels changed)"
# Where the song starts in the recording, from its first two seconds (before the mute).
head -c $((44100 * 4 * 2)) "$out/run10.raw" >"$out/run10-start.raw"
"$build/tools/check/quorrel-audio-compare" --threshold 0.99 --min-seconds 1 \
  "$out/run10-start.raw" "$out/reference.wav" | tee "$out/run10-compare.txt" || fail "the sound before the keys does not match"
offset=$(sed -n 's/^offset \(-\{0,1\}[0-9]*\) frames.*/\1/p' "$out/run10-compare.txt")
python3 tests/desktop/check_listening_keys.py "$out/run10.raw" "$out/reference.wav" "${offset:-0}" \
  "$(awk -v a="$mute_on" -v b="$mute_off" 'BEGIN { print (b - a) / 1000 }')" \
  "$(awk -v a="$pause_on" -v b="$pause_off" 'BEGIN { print (b - a) / 1000 }')" "${steps:-0}" ||
  fail "the keys did not mute, step or pause the music as pressed"

echo "-- run 11: the screen saver in a window made for it, ended by SIGTERM"
coproc HOST { exec python3 "$check/x11_test_window.py" 480x300+40+40; }
host_pid=$HOST_PID
read -r host_window <&"${HOST[0]}" || host_window=""
echo "host window: $host_window"
XSCREENSAVER_WINDOW=$host_window "$intro" --root --stats 2>"$out/run11.err" &
intro_pid=$!
sleep 4
import -window "$host_window" "$out/screensaver.png"
echo "screen saver: $out/screensaver.png"
# The 4:3 picture fills the 480x300 window's height, with bars beside it.
python3 "$check/check_screenshot.py" "$out/screensaver.png" || fail "the screen saver's window does not show the picture"
# Its owner resizes it: the picture follows within a second or so.
xdotool windowsize "$host_window" 640 360
sleep 2
import -window "$host_window" "$out/screensaver-resized.png"
python3 "$check/check_screenshot.py" "$out/screensaver-resized.png" || fail "the picture did not follow the window's new size"
kill -TERM "$intro_pid"
wait_for_exit "$intro_pid" 2
intro_pid=""
echo "SIGTERM: exit status $exit_status after $exit_ms ms"
[ "$exit_status" = 0 ] || fail "SIGTERM did not end the screen saver with status 0 within 2 s"
check_stats "$out/run11.err"
kill "$host_pid" 2>/dev/null || true
# Without XSCREENSAVER_WINDOW it draws on the root window, and takes no sound device.
SDL_AUDIODRIVER=no-such-driver "$intro" --root 2>"$out/run11-root.err" &
intro_pid=$!
sleep 3
import -window root "$out/screensaver-root.png"
python3 "$check/check_screenshot.py" "$out/screensaver-root.png" || fail "--root does not show the picture on the root window"
kill -TERM "$intro_pid"
wait_for_exit "$intro_pid" 2
intro_pid=""
[ "$exit_status" = 0 ] && [ ! -s "$out/run11-root.err" ] ||
  fail "--root on the root window: exit status $exit_status, said: $(cat "$out/run11-root.err")"

if [ "$failures" -ne 0 ]; then
  echo "desktop end to end: $failures check(s) failed"
  exit 1
fi
echo "desktop end to end: all checks passed"
