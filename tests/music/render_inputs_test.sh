#!/usr/bin/env bash
# quorrel-render's module inputs end to end: a module on standard input, a pipe or a named
# pipe is read whole; a named pipe nothing is written to is given up with one line; modules
# it cannot play are refused by name; one pass takes in pattern loops.
# Usage: render_inputs_test.sh path/to/quorrel-render path/to/xm-corpus work-directory
set -euo pipefail
render=$1
corpus=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "render_inputs_test: $*" >&2; exit 1; }

# A module larger than a pipe holds at once, so a reader that stops early shows.
song=$corpus/songs/frozenbubble-frozen-mainzik-1p.xm
[ -f "$song" ] || { echo "SKIP: no module corpus at $corpus" >&2; exit 0; }
"$render" --out "$work/file.wav" --seconds 2 "$song" 2>/dev/null
"$render" --out "$work/stdin.wav" --seconds 2 - <"$song" 2>/dev/null
cmp -s "$work/file.wav" "$work/stdin.wav" || fail "the module on standard input played otherwise"
cat "$song" | "$render" --out "$work/piped.wav" --seconds 2 - 2>/dev/null
cmp -s "$work/file.wav" "$work/piped.wav" || fail "the module through a pipe played otherwise"
"$render" --out "$work/substituted.wav" --seconds 2 <(cat "$song") 2>/dev/null
cmp -s "$work/file.wav" "$work/substituted.wav" || fail "the module from a pipe by name played otherwise"
mkfifo "$work/fifo"
cat "$song" >"$work/fifo" &
"$render" --out "$work/fifo.wav" --seconds 2 "$work/fifo" 2>/dev/null
wait
cmp -s "$work/file.wav" "$work/fifo.wav" || fail "the module from a named pipe played otherwise"

# Refusals: one line each, naming the module and saying what is wrong.
refuse() {  # refuse WHAT EXPECTED-TEXT COMMAND...
  local what=$1 expected=$2 why code
  shift 2
  set +e
  why=$("$@" 2>&1 >/dev/null); code=$?
  set -e
  [ $code -eq 1 ] || fail "$what gave exit $code, not 1"
  [ "$(printf '%s\n' "$why" | wc -l)" -eq 1 ] || fail "$what: the refusal is not one line: $why"
  case $why in
    *"$expected"*) ;;
    *) fail "$what: the refusal says: $why" ;;
  esac
}
refuse "a named pipe nothing is written to" \
  "quorrel-render: $work/fifo: is a named pipe, and nothing was written to it within 5 s" \
  "$render" --out "$work/never.wav" "$work/fifo"
refuse "an .oxm module" \
  "stereo.oxm: its samples are Ogg Vorbis compressed (.oxm), which this player does not decode" \
  "$render" --out "$work/oxm.wav" "$corpus/odd/libxmp-stereo.oxm"
refuse "a module without channels" "declares 0 channels" \
  "$render" --out "$work/none.wav" "$corpus/odd/libxmp-load_xm_zero_samples.xm"
{ head -c 336 "$song"; printf '\0\0\0\0'; tail -c +341 "$song"; } >"$work/short-header.xm"
refuse "a pattern header of length 0" "a pattern header gives its length as less than" \
  "$render" --out "$work/short.wav" "$work/short-header.xm"
for name in never oxm none short; do
  [ ! -e "$work/$name.wav" ] || fail "a refused module left $name.wav"
done

# One pass of the pattern-loop test plays its loops: the peers play 11.3 s and 11.8 s.
"$render" --out "$work/loops.wav" "$corpus/tests/libxmp-pattern_loop_mpt.xm" 2>/dev/null
frames=$(( ($(stat -c %s "$work/loops.wav") - 44) / 4 ))
[ "$frames" -ge $((11 * 44100)) ] && [ "$frames" -le $((25 * 44100 / 2)) ] ||
  fail "one pass of the pattern-loop test is $frames frames"
