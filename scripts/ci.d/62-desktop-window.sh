#!/usr/bin/env bash
# The desktop program in a window on a virtual X server: --window opens it at the largest
# whole factor of 640x480 that fits, in the middle of the screen, showing the picture;
# Alt+Enter makes it full screen with the picture letterboxed, and Alt+Enter again brings the
# window back where it was, still showing the picture; Escape ends it with status 0, and it
# prints nothing on the way.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/desktop.sh
start_desktop_stage window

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

echo "-- a window, switched to full screen and back with Alt+Enter"
SDL_DISKAUDIOFILE="$out/window.raw" "$intro" --window 2>"$out/window.err" &
intro_pid=$!
sleep 3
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
[ -s "$out/window.err" ] && fail "the program printed: $(cat "$out/window.err")"

end_desktop_stage
