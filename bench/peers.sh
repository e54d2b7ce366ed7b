#!/usr/bin/env bash
# Renders the same modules with quorrel-render and with two peer players (xmp from
# libxmp, openmpt123 from libopenmpt), all at 44,100 Hz, 16-bit stereo, linear
# interpolation, one pass through the song, and prints how much faster we are:
# the ratio of each peer's CPU time per second of music to ours (above 1: we are faster).
# It ends with one verdict per module: "ok: >=2x both" when we are at least twice as fast
# as each peer in this run (the median over the rounds of each round's own ratio), else
# "below 2x". A benchmark, not a test: it exits 0 either way.
# Usage: bench/peers.sh [runs]   (`runs` rounds of the three players in turn, default 3)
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

# name|module file (the built-in song is rendered from the program itself by us). Beside it,
# corpus modules of other shapes: many channels, and 16 channels of long 16-bit samples with
# ping-pong loops.
modules=("built-in song (4 channels)|assets/song.xm")
for entry in "raylib-2t2m_spa.xm (32 channels)|songs/raylib-2t2m_spa.xm" \
             "raylib-jngl.xm (16 ch, ping-pong)|songs/raylib-jngl.xm"; do
  file=../shared/xm-corpus/${entry#*|}
  if [ -f "$file" ]; then
    modules+=("${entry%%|*}|$file")
  else
    skip "no $file: ${entry%%|*} is not timed"
  fi
done
# And one of each of the other layouts: a 4-channel MOD, a Scream Tracker song of 16
# channels, an Impulse Tracker song with new-note actions and filtered instruments, and an IT
# test module whose notes all play through the resonant filter.
for entry in "bassoon-lotus20.mod (MOD, 4 ch)|mod/songs/bassoon-lotus20.mod" \
             "aztracker-ccity12.s3m (S3M, 16 ch)|s3m/songs/aztracker-ccity12.s3m" \
             "libxmp-4th_Symmetriad.it (IT)|it/songs/libxmp-4th_Symmetriad.it" \
             "openmpt-filter-reset.it (IT filter)|it/tests/openmpt-filter-reset.it"; do
  file=../shared/module-corpus/${entry#*|}
  if [ -f "$file" ]; then
    modules+=("${entry%%|*}|$file")
  else
    skip "no $file: ${entry%%|*} is not timed"
  fi
done

# CPU time (user + system, seconds) of one run of a command.
cpu_of() { { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN{print (b == "" || a < b) ? a : b}'; }

# Seconds of music in a 16-bit stereo 44,100 Hz WAV file.
music_seconds() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN{printf "%.2f", (bytes - 44) / 176400}'; }

printf '%-36s %-12s %9s %9s %11s %9s\n' module player music_s cpu_s x_realtime ours_vs
verdicts=()
for entry in "${modules[@]}"; do
  name=${entry%%|*}
  file=${entry#*|}
  if [ "$file" = assets/song.xm ]; then ours=("$render" --out "$work/q.wav"); else ours=("$render" --out "$work/q.wav" "$file"); fi
  # The three players take turns, round after round. Each keeps its best time (the table),
  # and each round's times are kept too: a busy spell on a shared machine, which comes and
  # goes over seconds, slows the players of one round alike, so the round's own ratios
  # stay fair where the best times may come from a quiet and a busy spell.
  q_cpu=""; x_cpu=""; o_cpu=""; rounds=()
  for _ in $(seq "$runs"); do
    q_t=$(cpu_of "${ours[@]}")
    x_t=$(cpu_of xmp -q --nocmd --norc -i linear -f 44100 -b 16 -o "$work/x.wav" "$file")
    o_t=$(cpu_of openmpt123 -q --batch --samplerate 44100 --channels 2 --no-float --filter 2 \
      --force -o "$work/o.wav" "$file")
    q_cpu=$(smaller "$q_t" "$q_cpu"); x_cpu=$(smaller "$x_t" "$x_cpu"); o_cpu=$(smaller "$o_t" "$o_cpu")
    rounds+=("$q_t $x_t $o_t")
  done
  q_s=$(music_seconds "$work/q.wav"); x_s=$(music_seconds "$work/x.wav"); o_s=$(music_seconds "$work/o.wav")
  ratios=()
  for row in "quorrel|$q_s|$q_cpu" "xmp|$x_s|$x_cpu" "openmpt123|$o_s|$o_cpu"; do
    IFS='|' read -r player s cpu <<<"$row"
    line=$(awk -v n="$name" -v p="$player" -v s="$s" -v c="$cpu" -v qs="$q_s" -v qc="$q_cpu" 'BEGIN{
      c0 = (c > 0 ? c : 0.001); q0 = (qc > 0 ? qc : 0.001);
      ratio = (c0 / s) / (q0 / qs);
      printf "%-36s %-12s %9.2f %9.3f %11.0f %8.2fx %.4f\n", n, p, s, c, s / c0, ratio, ratio }')
    echo "${line% *}"
    [ "$player" = quorrel ] || ratios+=("$player ${line##* }")
  done
  # Each round's ratio of a peer's CPU time per second of music to ours, and their median.
  paired=$(printf '%s\n' "${rounds[@]}" | awk -v qs="$q_s" -v xs="$x_s" -v os="$o_s" '
    function at_least(t) { return t > 0 ? t : 0.001 }
    { q = at_least($1) / qs; x[NR] = (at_least($2) / xs) / q; o[NR] = (at_least($3) / os) / q }
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END { printf "xmp %.4f\nopenmpt123 %.4f\n", median(x, NR), median(o, NR) }')
  echo "$(printf '%-36s' "$name") round by round, median: $(printf '%s\n' "$paired" | awk '{printf "%s%s %.2fx", (NR > 1 ? ", " : ""), $1, $2}')"
  # The goal: at least twice as fast as each peer, per second of music, in this one run,
  # by the median of the rounds' own ratios.
  verdicts+=("$(printf '%s\n' "$paired" | awk -v n="$name" '
    { shown = shown sprintf("%s%s %.2fx", (NR > 1 ? ", " : ""), $1, $2); if ($2 < 2) below = 1 }
    END { printf "%-36s %s (%s)\n", n, (below ? "below 2x" : "ok: >=2x both"), shown }')")
done
echo
echo "verdict (ours against each peer, CPU time per second of music):"
printf '%s\n' "${verdicts[@]}"
# A benchmark, not a test: a module below the goal is reported, not failed.
exit 0
