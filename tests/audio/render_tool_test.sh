#!/usr/bin/env bash
# quorrel-render end to end: exit codes, the refusal reason, the WAV it writes and
# that no half-written file is left behind.
# Usage: render_tool_test.sh path/to/quorrel-render work-directory
set -euo pipefail
render=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "render_tool_test: $*" >&2; exit 1; }

set +e
"$render" --out "$work/a.wav" --seconds 2>/dev/null; code=$?
[ $code -eq 2 ] || fail "a missing --seconds value gave exit $code, not 2"
"$render" --seconds 3 2>/dev/null; code=$?
[ $code -eq 2 ] || fail "a missing --out gave exit $code, not 2"
"$render" --out "$work/a.wav" --seconds -1 2>/dev/null; code=$?
[ $code -eq 2 ] || fail "a negative length gave exit $code, not 2"
printf 'Extended module: and then nothing' >"$work/bad.xm"
reason=$("$render" --out "$work/bad.wav" "$work/bad.xm" 2>&1 >/dev/null); code=$?
[ $code -eq 1 ] || fail "a refused module gave exit $code, not 1"
[ "$(printf '%s\n' "$reason" | wc -l)" -eq 1 ] || fail "the refusal is not one line: $reason"
printf '%s' "$reason" | grep -q 'Extended Module' || fail "the refusal does not say why: $reason"
"$render" --out "$work/missing.wav" "$work/no-such.xm" 2>/dev/null; code=$?
[ $code -eq 1 ] || fail "a missing module file gave exit $code, not 1"
set -e

"$render" --out "$work/one.wav" --seconds 1 2>/dev/null
size=$(stat -c %s "$work/one.wav")
[ "$size" -eq $((44 + 44100 * 4)) ] || fail "one second of the built-in song is $size bytes"
[ "$(head -c 4 "$work/one.wav")" = RIFF ] || fail "not a RIFF file"
"$render" --info | grep -q '^channels: ' || fail "--info shows no channel count"
leftovers=$(find "$work" -name '*.part-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "temporary files were left behind"
[ ! -e "$work/bad.wav" ] || fail "a refused module left an output file"
echo "render_tool_test: exit codes, refusal reason and output file as expected"
