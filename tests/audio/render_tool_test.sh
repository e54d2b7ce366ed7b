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
# An instrument of more than 16 samples is listed whole.
many=$(dirname "$0")/../../../shared/xm-corpus/songs/libxmp-grass_near_the_house.xm
if [ -f "$many" ]; then
  "$render" --info "$many" | grep -q '^      sample 16: ' || fail "--info stops before an instrument's 17th sample"
else
  echo "SKIP: no $many, so no instrument of more than 16 samples was listed"
fi
leftovers=$(find "$work" -name '*.partial' | wc -l)
[ "$leftovers" -eq 0 ] || fail "temporary files were left behind"
[ ! -e "$work/bad.wav" ] || fail "a refused module left an output file"
"$render" --help | grep -q '^usage: quorrel-render' || fail "--help shows no usage"
"$render" -h >/dev/null || fail "-h is not answered with status 0"
"$render" --version | grep -qx 'quorrel-render [0-9]*\.[0-9]*\.[0-9]*' || fail "--version prints no version"

# --seconds limits: what a WAV holds at the rate, and at least one frame; refused before
# any output, whichever of --seconds and --rate comes first.
for limit in "24348 44100" "5593 192000" "0.000000001 44100" "0.00006 8000"; do
  read -r seconds rate <<<"$limit"
  set +e
  why=$("$render" --out "$work/limit.wav" --seconds "$seconds" --rate "$rate" 2>&1 >/dev/null); code=$?
  set -e
  [ $code -eq 2 ] || fail "--seconds $seconds at $rate Hz gave exit $code, not 2"
  # The first line, taken without a pipe: head leaving early would fail printf under pipefail.
  case ${why%%$'\n'*} in
    *'WAV file holds'* | *'one frame'*) ;;
    *) fail "--seconds $seconds: no reason given" ;;
  esac
  [ ! -e "$work/limit.wav" ] || fail "--seconds $seconds left a file"
done

# --rate: the file's rate field and length follow it, at both ends of the range; a rate
# the sound output cannot be opened at is refused on one line naming the option.
for rate in 8000 48000 192000; do
  "$render" --rate "$rate" --out "$work/rate-$rate.wav" --seconds 0.5 2>/dev/null
  size=$(stat -c %s "$work/rate-$rate.wav")
  [ "$size" -eq $((44 + rate / 2 * 4)) ] || fail "half a second at $rate Hz is $size bytes"
  field=$(od -An -tu4 -j24 -N4 "$work/rate-$rate.wav" | tr -d ' ')
  [ "$field" -eq "$rate" ] || fail "the WAV file made at $rate Hz says $field Hz"
done
cmp -s "$work/rate-8000.wav" "$work/rate-48000.wav" && fail "--rate made no difference"
for rate in 7999 192001 44100.5 fast ''; do
  set +e
  why=$("$render" --out "$work/rate.wav" --seconds 1 --rate "$rate" 2>&1 >/dev/null); code=$?
  set -e
  [ $code -eq 2 ] || fail "--rate '$rate' gave exit $code, not 2"
  case ${why%%$'\n'*} in
    *--rate*) ;;
    *) fail "--rate '$rate': the refusal does not name the option" ;;
  esac
  [ ! -e "$work/rate.wav" ] || fail "--rate '$rate' left a file"
done

# Targets that are not regular files are written in place or refused, never replaced.
mkfifo "$work/pipe"
cat "$work/pipe" >"$work/from-pipe" &
"$render" --out "$work/pipe" --seconds 1 2>/dev/null || fail "writing into a pipe failed"
wait
[ -p "$work/pipe" ] || fail "the pipe was replaced"
cmp -s "$work/from-pipe" "$work/one.wav" || fail "the pipe did not carry the same WAV"
# Another run's temporary, alive or dead, is neither written into nor removed.
printf 'left by another run' >"$work/.again.wav.AbCd12.partial"
"$render" --out "$work/again.wav" --seconds 1 2>/dev/null
[ "$(cat "$work/.again.wav.AbCd12.partial")" = 'left by another run' ] && cmp -s "$work/again.wav" "$work/one.wav" ||
  fail "another run's temporary was touched"
rm "$work/.again.wav.AbCd12.partial"
"$render" --out - --seconds 1 2>/dev/null | cmp -s - "$work/one.wav" || fail "--out - differs from the file"
ln -s one-copy.wav "$work/link.wav"
"$render" --out "$work/link.wav" --seconds 1 2>/dev/null
[ -L "$work/link.wav" ] || fail "the symbolic link was replaced instead of followed"
cmp -s "$work/one-copy.wav" "$work/one.wav" || fail "the file behind the link is not the render"
set +e
"$render" --out "$work" --seconds 1 2>"$work/why"; code=$?
set -e
[ $code -eq 1 ] && grep -q folder "$work/why" || fail "a folder as --out was not refused with a reason"
mkdir "$work/module-folder"
set +e
"$render" --out "$work/m.wav" "$work/module-folder" 2>"$work/why"; code=$?
set -e
[ $code -eq 1 ] && grep -q 'is a folder' "$work/why" || fail "a folder as the module was not named as one"

# A full disk and an interrupted render leave the earlier file as it was, and no temporary.
cleanup_mount=""
trap '[ -z "$cleanup_mount" ] || umount "$cleanup_mount" 2>/dev/null || true' EXIT
small="$work/small-disk"
mkdir "$small"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k tmpfs "$small" 2>/dev/null; then
  cleanup_mount=$small
  printf 'earlier' >"$small/song.wav"
  set +e
  "$render" --out "$small/song.wav" --seconds 5 2>"$work/why"; code=$?
  set -e
  [ $code -eq 1 ] || fail "a full disk gave exit $code, not 1"
  grep -q 'the disk is full' "$work/why" || fail "a full disk was not reported: $(cat "$work/why")"
  [ "$(cat "$small/song.wav")" = earlier ] || fail "a full disk destroyed the earlier file"
  [ -z "$(ls -A "$small" | grep -v '^song.wav$')" ] || fail "a full disk left a temporary: $(ls -A "$small")"
  mount -o remount,ro "$small"
  set +e
  "$render" --out "$small/other.wav" --seconds 1 2>/dev/null; code=$?
  set -e
  [ $code -eq 1 ] || fail "a read-only folder gave exit $code, not 1"
  umount "$small"
  cleanup_mount=""
else
  echo "render_tool_test: no tmpfs mount here (not root); full-disk and read-only cases skipped"
fi
printf 'earlier' >"$work/long.wav"
"$render" --out "$work/long.wav" --seconds 20000 2>/dev/null &
pid=$!
partials() { find "$work" -maxdepth 1 -name '.long.wav.*.partial' | wc -l; }
for _ in $(seq 1 100); do [ "$(partials)" -eq 1 ] && break; sleep 0.05; done
[ "$(partials)" -eq 1 ] || fail "the render never started its temporary file"
kill -INT $pid
set +e
wait $pid; code=$?
set -e
[ $code -ne 0 ] || fail "an interrupted render reported success"
[ "$(cat "$work/long.wav")" = earlier ] || fail "an interrupted render destroyed the earlier file"
[ "$(partials)" -eq 0 ] || fail "an interrupted render left its temporary file"
echo "render_tool_test: exit codes, refusal reasons, limits and output targets as expected"
