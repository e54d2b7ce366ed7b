#!/usr/bin/env bash
# The page's audio hook at a rate browsers run at, through its native twin: the hash of
# quorrel-web-check --audio T --rate R is the hash of quorrel-render --rate R's WAV data,
# and a rate the page cannot play at is refused on one line naming the option.
# Usage: web_check_rate_test.sh path/to/quorrel-web-check path/to/quorrel-render work-directory
set -euo pipefail
check=$1
render=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "web_check_rate_test: $*" >&2; exit 1; }

for rate in 44100 48000; do
  "$render" --out "$work/song.wav" --seconds 3 --rate "$rate" 2>/dev/null
  rendered=$(tail -c +45 "$work/song.wav" | sha256sum | cut -d' ' -f1)
  hooked=$("$check" --audio 3 --rate "$rate")
  [ "$hooked" = "$rendered" ] || fail "at $rate Hz the hook gives $hooked, the render tool $rendered"
done
[ "$("$check" --audio 3)" = "$("$check" --audio 3 --rate 44100)" ] || fail "without --rate it is not 44100 Hz"
set +e
why=$("$check" --audio 3 --rate 7999 2>&1 >/dev/null); code=$?
set -e
[ $code -eq 2 ] || fail "--rate 7999 gave exit $code, not 2"
[ "$(printf '%s\n' "$why" | wc -l)" -eq 1 ] && printf '%s' "$why" | grep -q -e '--rate' ||
  fail "--rate 7999: the refusal is not one line naming the option: $why"
echo "web_check_rate_test: the hook's hash is the render tool's at 44100 and 48000 Hz"
