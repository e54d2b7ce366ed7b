#!/usr/bin/env bash
# Renders modules with quorrel-render and with openmpt123 (44,100 Hz, 16-bit stereo, linear
# interpolation, no dither, the same length) and prints per module the lag in frames (looked
# for within 10 ms, from where both have sound), the sample correlation and the 20 ms
# loudness-envelope correlation, then the median envelope correlation and how many modules
# reach 0.95.
# Usage: tools/peers/compare.sh [--build DIR] [--seconds S] [--min-median X] FILE_OR_FOLDER...
#   --build DIR     the tools build to use (default: the shared one, build/tools)
#   --min-median X  exit 1 when the median envelope correlation is below X
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/tools
seconds=20
min_median=""
inputs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --min-median) min_median=$2; shift 2 ;;
    *) inputs+=("$1"); shift ;;
  esac
done
[ ${#inputs[@]} -gt 0 ] || { echo "usage: $0 [--build DIR] [--seconds S] [--min-median X] FILE_OR_FOLDER..." >&2; exit 2; }
command -v openmpt123 >/dev/null || { echo "compare: openmpt123 is missing (apt-get install openmpt123)" >&2; exit 2; }

if [ ! -x "$build/tools/render/quorrel-render" ] || [ ! -x "$build/tools/check/quorrel-peer-compare" ]; then
  cmake --preset tools -B "$build" >/dev/null
fi
cmake --build "$build" -j 2 --target quorrel-render quorrel-peer-compare >"$build.log" 2>&1 || { cat "$build.log" >&2; exit 2; }
render="$build/tools/render/quorrel-render"
compare="$build/tools/check/quorrel-peer-compare"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

modules=()
for input in "${inputs[@]}"; do
  if [ -d "$input" ]; then
    while IFS= read -r f; do modules+=("$f"); done < <(find "$input" -maxdepth 1 -name '*.xm' | LC_ALL=C sort)
  else
    modules+=("$input")
  fi
done

printf '%-46s %8s %8s %8s\n' module lag samples envelope
results="$work/results"
: >"$results"
for m in "${modules[@]}"; do
  name=$(basename "$m")
  if ! openmpt123 -q --batch --samplerate 44100 --channels 2 --no-float --filter 2 --dither 0 \
      --end-time "$seconds" --force -o "$work/o.wav" "$m" >/dev/null 2>&1; then
    printf '%-46s %s\n' "$name" "(refused by openmpt123)"; continue
  fi
  # openmpt123 stops where the song ends (or loops back) and adds a short silent tail; we
  # would go round again. When it stopped early, render one pass through the order list
  # too, so only the span both play as the song is compared.
  peer_frames=$(python3 -c 'import sys, wave; print(wave.open(sys.argv[1]).getnframes())' "$work/o.wav")
  length=(--seconds "$seconds")
  if [ "$peer_frames" -lt $(( seconds * 44100 )) ]; then length=(); fi
  if ! "$render" --out "$work/q.wav" "${length[@]}" "$m" >/dev/null 2>&1; then
    printf '%-46s %s\n' "$name" "(refused by quorrel-render)"; continue
  fi
  read -r lag samples envelope < <("$compare" "$work/q.wav" "$work/o.wav")
  printf '%-46s %8s %8s %8s\n' "$name" "$lag" "$samples" "$envelope"
  echo "$envelope" >>"$results"
done

sort -g "$results" | awk -v min="$min_median" '
  { v[NR] = $1; if ($1 >= 0.95) good++ }
  END {
    if (NR == 0) { print "no module compared"; exit 2 }
    median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "median envelope correlation %.4f over %d modules; %d reach 0.95\n", median, NR, good + 0;
    if (min != "" && median < min) { printf "FAIL: the median is below %s\n", min; exit 1 }
  }'
