#!/usr/bin/env bash
# Renders the same modules with quorrel-render and with two peer players (xmp from
# libxmp, openmpt123 from libopenmpt), all at 44,100 Hz, 16-bit stereo, linear
# interpolation, one pass through the song, and prints how much faster we are:
# the ratio of each peer's CPU time per second of music to ours (above 1: we are faster).
# Usage: bench/peers.sh [runs]   (best of `runs`, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/apt.sh
. scripts/lib/skip.sh
runs=${1:-3}

apt_install xmp openmpt123

build=build/tools
cmake --preset tools >/dev/null
cmake --build "$build" -j 2 --target quorrel-render >/dev/null
render="$build/tools/render/quorrel-render"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name|module file (the built-in song is rendered from the program itself by us)
modules=("built-in song (4 channels)|assets/song.xm")
big=../shared/xm-corpus/songs/raylib-2t2m_spa.xm
if [ -f "$big" ]; then
  modules+=("raylib-2t2m_spa.xm (32 channels)|$big")
else
  skip "no $big: the many-channel module is not timed"
fi

# Best CPU time (user + system, seconds) of `runs` runs of a command.
best_cpu() {
  local best="" t
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best=$t; fi
  done
  echo "$best"
}

# Seconds of music in a 16-bit stereo 44,100 Hz WAV file.
music_seconds() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN{printf "%.2f", (bytes - 44) / 176400}'; }

printf '%-36s %-12s %9s %9s %11s %9s\n' module player music_s cpu_s x_realtime ours_vs
for entry in "${modules[@]}"; do
  name=${entry%%|*}
  file=${entry#*|}
  if [ "$file" = assets/song.xm ]; then ours=("$render" --out "$work/q.wav"); else ours=("$render" --out "$work/q.wav" "$file"); fi
  q_cpu=$(best_cpu "${ours[@]}")
  x_cpu=$(best_cpu xmp -q --nocmd --norc -i linear -f 44100 -b 16 -o "$work/x.wav" "$file")
  o_cpu=$(best_cpu openmpt123 -q --batch --samplerate 44100 --channels 2 --no-float --filter 2 \
    --force -o "$work/o.wav" "$file")
  q_s=$(music_seconds "$work/q.wav"); x_s=$(music_seconds "$work/x.wav"); o_s=$(music_seconds "$work/o.wav")
  for row in "quorrel|$q_s|$q_cpu" "xmp|$x_s|$x_cpu" "openmpt123|$o_s|$o_cpu"; do
    IFS='|' read -r player s cpu <<<"$row"
    awk -v n="$name" -v p="$player" -v s="$s" -v c="$cpu" -v qs="$q_s" -v qc="$q_cpu" 'BEGIN{
      c0 = (c > 0 ? c : 0.001); q0 = (qc > 0 ? qc : 0.001);
      ratio = (c0 / s) / (q0 / qs);
      printf "%-36s %-12s %9.2f %9.3f %11.0f %8.2fx\n", n, p, s, c, s / c0, ratio }'
  done
done
