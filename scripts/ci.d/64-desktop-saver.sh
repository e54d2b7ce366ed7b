#!/usr/bin/env bash
# The desktop program as a screen saver on a virtual X server: --root draws into the window
# XSCREENSAVER_WINDOW names (a window made for it here), follows that window's new size, and
# ends with status 0 on SIGTERM with 60 steps per second by --stats; without
# XSCREENSAVER_WINDOW it draws on the root window, takes no sound device, and ends the same
# way, saying nothing. A window id that names no window is said in one line; a host window
# destroyed while it is drawn into ends the saver quietly with status 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/desktop.sh
start_desktop_stage saver

echo "-- run 1: the screen saver in a window made for it, ended by SIGTERM"
coproc HOST { exec python3 "$check/x11_test_window.py" 480x300+40+40; }
host_pid=$HOST_PID
read -r host_window <&"${HOST[0]}" || host_window=""
echo "host window: $host_window"
XSCREENSAVER_WINDOW=$host_window "$intro" --root --stats 2>"$out/run1.err" &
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
check_stats "$out/run1.err"
kill "$host_pid" 2>/dev/null || true

echo "-- run 2: --root without XSCREENSAVER_WINDOW, on the root window"
# Without XSCREENSAVER_WINDOW it draws on the root window, and takes no sound device.
SDL_AUDIODRIVER=no-such-driver "$intro" --root 2>"$out/run2.err" &
intro_pid=$!
sleep 3
import -window root "$out/screensaver-root.png"
python3 "$check/check_screenshot.py" "$out/screensaver-root.png" || fail "--root does not show the picture on the root window"
kill -TERM "$intro_pid"
wait_for_exit "$intro_pid" 2
intro_pid=""
[ "$exit_status" = 0 ] && [ ! -s "$out/run2.err" ] ||
  fail "--root on the root window: exit status $exit_status, said: $(cat "$out/run2.err")"

echo "-- run 3: a window id that names no window, given either way"
for given in "--window-id 0x3fffff" "XSCREENSAVER_WINDOW=0x3fffff"; do
  status=0
  if [ "${given%%=*}" = XSCREENSAVER_WINDOW ]; then
    XSCREENSAVER_WINDOW=0x3fffff timeout 10 "$intro" --root 2>"$out/run3.err" || status=$?
  else
    timeout 10 "$intro" --window-id 0x3fffff 2>"$out/run3.err" || status=$?
  fi
  echo "$given: exit status $status, said: $(cat "$out/run3.err")"
  [ "$status" = 1 ] && [ "$(cat "$out/run3.err")" = "quorrel-intro: $given: there is no such window" ] ||
    fail "$given: not one line saying there is no such window, with status 1"
done

echo "-- run 4: the host destroys its window while the saver draws into it"
coproc HOST { exec python3 "$check/x11_test_window.py" 320x240+20+20; }
host_pid=$HOST_PID
read -r host_window <&"${HOST[0]}" || host_window=""
"$intro" --window-id "$host_window" 2>"$out/run4.err" &
intro_pid=$!
sleep 3
kill "$host_pid" 2>/dev/null || true
wait_for_exit "$intro_pid" 3
intro_pid=""
echo "window gone: exit status $exit_status after $exit_ms ms, said: $(cat "$out/run4.err")"
# That is how xscreensaver stops a hack: the saver ends quietly.
[ "$exit_status" = 0 ] && [ ! -s "$out/run4.err" ] ||
  fail "a destroyed host window did not end the saver quietly with status 0 within 3 s"

end_desktop_stage
