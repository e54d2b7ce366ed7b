#!/usr/bin/env bash
# The Windows intro end to end: both exes cross-built and statically linked, then the
# 64-bit one run under Wine in a 640x480x24 virtual screen with its sound routed to a
# file. Checks: PE formats and imports; the later effects' pinned frames drawn by the
# 64-bit build; the picture on screen (logo and scroller); Escape
# and a close request each end it with exit code 0 within 2 s; the sound it played matches
# quorrel-render's rendering of the built-in song. Then packs: the exe carrying one and the
# stock exe given one as its argument, named outside ASCII, each show the pack's intro (its
# title names the window), the stock exe given a pack with a show draws that show (its
# scroller without the logo), and an exe whose pack was cut off shows its reason in a message
# box and exits 1. Then the exe renamed .scr as a screen saver: /s shows the picture
# silently, survives a 2-pixel nudge and ends with 0 within 2 s of a real mouse move; /c
# shows the settings, whose "Play the music" box is stored in the registry; /s then plays
# the music; /p HWND fills a stand-in settings window's little screen and ends when it goes
# (its processor time measured), and the same preview drawn in-process lights its pixels
# (Wine shows no child window of another process). Last, --window shows the picture in a
# window, Alt+Enter takes it to the whole screen, F11 back, and Escape ends it; and
# Alt+Enter in the full screen brings the running intro to that window, its music going on.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "-- building both Windows exes"
scripts/build-windows.sh --jobs "$(nproc)" >/dev/null
x86=dist/QuorrelCracktro-x86.exe
x64=dist/QuorrelCracktro-x64.exe

echo "-- checking PE formats and imports"
check_pe() {  # exe, expected objdump format
  local exe=$1 format=$2 imports bad
  objdump -f "$exe" | grep -q "file format $format" || { echo "FAIL: $exe is not $format"; exit 1; }
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  bad=$(echo "$imports" | grep -v -x -E 'kernel32\.dll|user32\.dll|shell32\.dll|winmm\.dll|msvcrt\.dll|gdi32\.dll|advapi32\.dll' || true)
  [ -z "$bad" ] || { echo "FAIL: $exe imports non-system DLLs: $bad"; exit 1; }
  echo "   $exe: $format, $(stat -c %s "$exe") bytes, imports $(echo $imports)"
}
check_pe "$x86" pei-i386
check_pe "$x64" pei-x86-64

. scripts/lib/wine-run.sh
. scripts/lib/proc.sh
start_wine_run

echo "-- the later effects' pinned frames, drawn by the 64-bit build"
cmake --build build/mingw-x64 -j "$(nproc)" --target quorrel-effect-frames-check >/dev/null
"${wine64[@]}" build/mingw-x64/intro/quorrel-effect-frames-check.exe 2>/dev/null | tr -d '\r' | sed 's/^/   /' ||
  { echo "FAIL: the 64-bit build's effect frames differ from the pinned ones"; exit 1; }

echo "-- run 1: picture, Escape, sound"
start_intro "${wine64[@]}" "$root/$x64"
check_picture 6 6 windows-screen.png
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape"
check_sound without-silence

echo "-- run 2: close request"
start_intro "${wine64[@]}" "$root/$x64"
sleep 3
python3 tools/check/close_window.py QuorrelCracktro
expect_exit_zero "a close request"

echo "-- run 3: the exe carrying a pack; run 4: the stock exe given a pack"
cmake --build "$host" -j "$(nproc)" --target quorrel-pack-fixture >/dev/null
pack_title="Quorrel Pack Check"
# The argument's name outside ASCII: the exe must reach it through the wide command line.
argument_pack="$work/päck-★.qpack"
"$host"/tools/check/quorrel-pack-fixture --out "$argument_pack" --title "$pack_title" --text "A PACK OF OUR OWN   "
"$host"/tools/check/quorrel-pack-fixture --out "$work/own.exe" --title "$pack_title" --text "A PACK OF OUR OWN   " \
  --carry "$x64"
# The pack's text is one screen wide, so the scroller shows nothing between its passes for a
# few seconds; the pictures are looked at until a pass has come, over one whole cycle.
window_title=$pack_title start_intro "${wine64[@]}" "$work/own.exe"
check_picture 4 20 windows-pack-carried.png
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape in the exe carrying a pack"
window_title=$pack_title start_intro "${wine64[@]}" "$root/$x64" "$argument_pack"
check_picture 4 20 windows-pack-argument.png
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape in the exe given a pack"

echo "-- run 4b: the stock exe given a pack with a show (the stars and the scroller, no logo)"
"$host"/tools/check/quorrel-pack-fixture --out "$work/stars.qpack" --title "$pack_title" --stars-show
window_title=$pack_title start_intro "${wine64[@]}" "$root/$x64" "$work/stars.qpack"
sleep_until_second 4
shown=""
while :; do
  import -window root "$work/screen.png"
  logo=$(fraction "$work/screen.png" 640x110+0+20 -colorspace gray -threshold 6%)
  glyphs=$(fraction "$work/screen.png" 640x160+0+320 -colorspace HSL -channel G -separate -threshold 50%)
  # The scroller shows and the logo's band stays dark: the pack's show, not the built-in one.
  if at_least "$glyphs" 0.005 && ! at_least "$logo" 0.05; then shown=yes; break; fi
  [ "$(seconds_since_window)" -ge 20 ] && break
  sleep 1
done
cp "$work/screen.png" "$root/build/windows-pack-show.png"
echo "   screen after $(seconds_since_window) s: logo band lit $logo, saturated in the lower band $glyphs"
[ -n "$shown" ] || { echo "FAIL: the exe given a pack with a show did not draw that show"; exit 1; }
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape in the exe given a pack with a show"

echo "-- run 4c: the stock exe given a show that flashes, made with --allow-flashes: the warning card first"
cmake --build "$host" -j "$(nproc)" --target quorrel-make >/dev/null
{
  echo "scroller = []"
  for _ in 1 2 3 4 5 6; do
    printf '[[scene]]\neffect = "plasma"\nframes = 5\nlogo = false\npalette = ["#ffffff", "#ffffff"]\n'
    printf '[[scene]]\neffect = "starfield"\nframes = 5\nlogo = false\n'
  done
} >"$work/flashing.toml"
"$host"/tools/make/quorrel-make --show "$work/flashing.toml" --allow-flashes --quiet --title "$pack_title" \
  --out "$work/flashing.qpack" 2>/dev/null
window_title=$pack_title start_intro "${wine64[@]}" "$root/$x64" "$work/flashing.qpack"
sleep_until_second 2
import -window root "$work/card.png"
cp "$work/card.png" "$root/build/windows-warning-card.png"
# Pixels off the card by more than a little (the screen's own rounding), as a share.
off=$(compare -metric AE -fuzz 3% "$work/card.png" docs/warning-card.png null: 2>&1 || true)
echo "   screen after $(seconds_since_window) s: $off of 307200 pixels off the warning card"
awk -v n="$off" 'BEGIN { exit !(n + 0 == n && n < 3072) }' || { echo "FAIL: the exe did not start the flashing show with the warning card"; exit 1; }
# A key skips the card: the show runs, its plasma lighting the whole screen by turns.
xdotool mousemove 320 240 key a
skipped=""
for _ in $(seq 20); do
  sleep 0.2
  import -window root "$work/screen.png"
  if at_least "$(fraction "$work/screen.png" 640x480+0+0 -colorspace gray -threshold 50%)" 0.5; then skipped=yes; break; fi
done
[ -n "$skipped" ] || { echo "FAIL: a key did not skip the warning card"; exit 1; }
echo "   a key skipped the card: the show's white plasma lit the screen"
xdotool key Escape
expect_exit_zero "Escape in the flashing show"

echo "-- run 5: an exe whose pack was cut off"
head -c "$(( $(stat -c %s "$work/own.exe") - 1000 ))" "$work/own.exe" >"$work/cut.exe"
"${wine64[@]}" "$work/cut.exe" >"$work/cut.log" 2>&1 &
app_pid=$!
box=""
for _ in $(seq 1 120); do
  if xdotool search --name "^($pack_title|QuorrelCracktro)\$" >/dev/null 2>&1; then
    echo "FAIL: the exe with a cut-off pack started the intro"
    exit 1
  fi
  box=$(xdotool search --name '^cut\.exe$' 2>/dev/null | head -n1 || true)
  [ -n "$box" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
[ -n "$box" ] || { echo "FAIL: no message box titled cut.exe within 60 s"; cat "$work/cut.log"; exit 1; }
import -window root "$root/build/windows-pack-refused.png"
grep -q 'cut\.exe: .*cut\.exe: ' "$work/cut.log" || { echo "FAIL: the refusal line is missing:"; cat "$work/cut.log"; exit 1; }
echo "   $(grep 'cut\.exe: ' "$work/cut.log" | tr -d '\r' | head -n1)"
xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
rc=0
timeout 20 tail --pid="$app_pid" -f /dev/null || { echo "FAIL: the message box did not close"; exit 1; }
wait "$app_pid" || rc=$?
[ "$rc" -eq 1 ] || { echo "FAIL: exit code $rc after the message box, not 1"; exit 1; }
echo "   the message box closed with exit code 1"

echo "-- building the preview's checks"
cmake --build build/mingw-x64 -j "$(nproc)" --target quorrel-preview-host quorrel-preview-check >/dev/null
saver=$work/Quorrel.scr
cp "$x64" "$saver"
saver_windows="Z:${saver//\//\\}"
all_zero() { [ ! -s "$1" ] || [ "$(tr -d '\0' <"$1" | head -c 1 | wc -c)" -eq 0 ]; }

echo "-- run 6: the screen saver (/s), silent while its settings say nothing"
xdotool mousemove 320 240
start_intro "${wine64[@]}" "$saver" /s
check_picture 4 8 windows-saver.png
xdotool mousemove 322 241
sleep 1
kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: the saver ended on a 2-pixel nudge"; exit 1; }
xdotool mousemove 420 340
expect_exit_zero "a mouse move in the saver"
all_zero "$work/capture.raw" || { echo "FAIL: the saver played sound with the music off"; exit 1; }
echo "   nothing was heard"

echo "-- run 7: the saver's settings (/c): tick \"Play the music\", OK"
xdotool mousemove 320 240
window_title="QuorrelCracktro Settings" start_intro "${wine64[@]}" "$saver" /c
sleep 1
xdotool search --name '^QuorrelCracktro Settings$' windowfocus --sync 2>/dev/null || true
import -window root "$root/build/windows-settings.png"
xdotool key space
sleep 0.3
xdotool key Return
expect_exit_zero "OK in the settings"
"${wine64[@]}" reg query 'HKCU\Software\QuorrelCracktro' /v PlayMusic 2>/dev/null | tr -d '\r' | grep -q 'REG_DWORD *0x1' ||
  { echo "FAIL: the settings did not store PlayMusic=1"; exit 1; }
echo "   PlayMusic=1 stored"
window_title="QuorrelCracktro Settings" start_intro "${wine64[@]}" "$saver" /c:0
python3 tools/check/close_window.py "QuorrelCracktro Settings"
expect_exit_zero "closing the settings"

echo "-- run 8: the saver with its music on, ended by a key"
xdotool mousemove 320 240
start_intro "${wine64[@]}" "$saver" -S
sleep_until_second 5
xdotool key x
expect_exit_zero "a key in the saver"
check_sound without-silence

echo "-- run 9: the preview (/p HWND) in a stand-in for the settings"
"${wine64[@]}" build/mingw-x64/app/quorrel-preview-host.exe "$saver_windows" 12 >"$work/preview.log" 2>&1 &
host_pid=$!
for _ in $(seq 1 180); do grep -q '^running' "$work/preview.log" 2>/dev/null && break; sleep 0.5; done
saver_pid=$(pgrep -f 'Quorrel\.scr /p' | head -n1 || true)
if [ -n "$saver_pid" ] && grep -q '^running' "$work/preview.log"; then
  sleep 2
  ticks_before=$(cpu_ticks "$saver_pid")
  sleep 8
  ticks_after=$(cpu_ticks "$saver_pid")
  echo "   the preview's processor time: $(awk -v t=$((ticks_after - ticks_before)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f %% of one core over 8 s", 100 * t / hz / 8 }')"
fi
rc=0
wait "$host_pid" || rc=$?
tr -d '\r' <"$work/preview.log" | sed 's/^/   /'
[ "$rc" -eq 0 ] || { echo "FAIL: the preview did not fill its little screen or did not end with its window"; exit 1; }

echo "-- run 10: the preview drawn in a window of its own process"
window_title="Preview Check" start_intro "${wine64[@]}" build/mingw-x64/app/quorrel-preview-check.exe 6
sleep_until_second 4
import -window root "$root/build/windows-preview.png"
rc=0
timeout 30 tail --pid="$app_pid" -f /dev/null || true
wait "$app_pid" || rc=$?
tr -d '\r' <"$work/intro.log" | sed 's/^/   /'
[ "$rc" -eq 0 ] || { echo "FAIL: the preview was not lit or its loop did not end with its window"; exit 1; }

echo "-- run 11: --window, Alt+Enter, F11, Escape"
geometry() { xdotool search --name '^QuorrelCracktro$' getwindowgeometry 2>/dev/null | sed -n 's/.*Geometry: //p' | head -n1; }
start_intro "${wine64[@]}" "$root/$x64" --window
check_picture 4 8 windows-window.png
framed=$(geometry)
[ "$framed" != 640x480 ] || { echo "FAIL: the window has no frame"; exit 1; }
xdotool mousemove 320 240 key alt+Return
sleep 2
[ "$(geometry)" = 640x480 ] || { echo "FAIL: Alt+Enter left the window at $(geometry), not the whole 640x480 screen"; exit 1; }
check_picture 6 10 windows-window-full.png
xdotool key F11
sleep 2
[ "$(geometry)" = "$framed" ] || { echo "FAIL: F11 did not give the $framed window back"; exit 1; }
echo "   window $framed, Alt+Enter 640x480, F11 $framed again"
xdotool key Escape
expect_exit_zero "Escape in the window"

echo "-- run 12: Alt+Enter in the full screen goes on in the window, the music playing on"
start_intro "${wine64[@]}" "$root/$x64"
check_picture 4 8
# Both keys let go only once the window is there, Alt first: no release may stop the
# window's picture (a lone Alt release opens a window's menu, whose loop would hold it).
xdotool mousemove 320 240 keydown alt keydown Return sleep 2 keyup alt keyup Return
switched=$(geometry)
[ "$switched" = "$framed" ] || { echo "FAIL: Alt+Enter in the full screen gave ${switched:-no window}, not the $framed window"; exit 1; }
check_picture 8 25 windows-full-to-window.png
xdotool key alt+Return
sleep 2
[ "$(geometry)" = 640x480 ] || { echo "FAIL: Alt+Enter in that window left it at $(geometry), not the whole screen"; exit 1; }
echo "   full screen, Alt+Enter $framed window, Alt+Enter 640x480"
xdotool key Escape
expect_exit_zero "Escape after the switch"
# One song from its start: a restart at the switch would repeat its opening.
check_sound without-silence
echo "-- the Windows intro passed (screenshots in build/windows-*.png)"
