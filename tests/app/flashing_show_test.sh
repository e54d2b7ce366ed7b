#!/usr/bin/env bash
# A show that flashes, made with quorrel-make --allow-flashes, is never run as a screen
# saver by the desktop program: --root and --window-id refuse it in one line naming the
# pack, status 2, before any window is touched.
# Usage: flashing_show_test.sh MAKE INTRO WORK
set -uo pipefail
make=$1 intro=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "flashing_show_test: $*" >&2; exit 1; }

{
  echo "scroller = []"
  for _ in 1 2 3 4 5 6; do
    printf '[[scene]]\neffect = "plasma"\nframes = 5\nlogo = false\npalette = ["#ffffff", "#ffffff"]\n'
    printf '[[scene]]\neffect = "starfield"\nframes = 5\nlogo = false\n'
  done
} >"$work/flashing.toml"
"$make" --show "$work/flashing.toml" --allow-flashes --quiet --out "$work/flashing.qpack" 2>/dev/null ||
  fail "quorrel-make --allow-flashes did not make the pack"

for saver in "--root" "--window-id 0x3fffff"; do
  read -r -a argv <<<"$saver"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$intro" "${argv[@]}" --pack "$work/flashing.qpack" 2>"$work/said.txt"
  status=$?
  said=$(cat "$work/said.txt")
  [ "$status" -eq 2 ] && [ "$(wc -l <"$work/said.txt")" -eq 1 ] &&
    [ "$said" = "quorrel-intro: $work/flashing.qpack: a show that flashes is never run as a screen saver" ] ||
    fail "$saver with a flashing show: status $status, said: $said"
done
echo "flashing_show_test: refused as a screen saver"
