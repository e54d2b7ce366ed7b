#!/usr/bin/env bash
# The Windows intro end to end: both exes cross-built and statically linked, then the
# 64-bit one run under Wine in a 640x480x24 virtual screen with its sound routed to a
# file. Checks: PE formats and imports; the picture on screen (logo and scroller); Escape
# and a close request each end it with exit code 0 within 2 s; the sound it played matches
# quorrel-render's rendering of the built-in song. Then packs: the exe carrying one and the
# stock exe given one as its argument, named outside ASCII, each show the pack's intro (its
# title names the window), and an exe whose pack was cut off shows its reason in a message
# box and exits 1.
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

. scripts/ci.d/lib/wine-run.sh
start_wine_run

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
window_title=$pack_title start_intro "${wine64[@]}" "$work/own.exe"
check_picture 4 8 windows-pack-carried.png
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape in the exe carrying a pack"
window_title=$pack_title start_intro "${wine64[@]}" "$root/$x64" "$argument_pack"
check_picture 4 8 windows-pack-argument.png
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape in the exe given a pack"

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
echo "-- the Windows intro passed (screenshots in build/windows-*.png)"
