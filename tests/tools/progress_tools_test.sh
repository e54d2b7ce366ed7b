#!/usr/bin/env bash
# The tools' progress line as a user sees it: under a pseudo-terminal (script, from util-linux)
# one line redrawn in place and ended before the last line; with standard error a file,
# nothing but the last line; with --quiet, nothing at all. quorrel-render waits 10 s before
# it shows the line; QUORREL_PROGRESS_AFTER_MS=0 makes it show at once.
# Usage: progress_tools_test.sh quorrel-render quorrel-capture quorrel-make work-directory
set -euo pipefail
render=$1
capture=$2
make=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
fail() { echo "progress_tools_test: $*" >&2; exit 1; }
skip() {
  echo "progress_tools_test: SKIPPED: $*"
  if [ -n "${QUORREL_SKIP_LOG:-}" ]; then echo "progress_tools: $*" >>"$QUORREL_SKIP_LOG"; fi
}
if ! command -v script >/dev/null; then
  skip "no script (util-linux); the progress line on a terminal untested"
  exit 0
fi

# One drawing of the line: "\r", the figures, then cleared to the end of the line.
esc=$'\e'
line_re="^ *[0-9]+% [0-9./]+ (frames|s), ([0-9.]+|--)x realtime, ([0-9:]+|--:--) left${esc}\[K$"

# Runs CMD under a pseudo-terminal; what the terminal got, carriage returns as line breaks
# (the terminal ends a line with "\r\n"), is in $seen.
on_terminal() {
  local raw="$work/terminal.txt"
  script -qec "$1" /dev/null </dev/null >"$raw" || fail "$1: failed under a terminal: $(tr '\r' '\n' <"$raw")"
  seen=$(tr '\r' '\n' <"$raw" | sed '/^$/d')
}

# NAME, the command's words, the start of its last line.
check_tool() {
  local name=$1 command=$2 last=$3
  on_terminal "QUORREL_PROGRESS_AFTER_MS=0 $command"
  local count final
  count=$(grep -cE "$line_re" <<<"$seen" || true)
  [ "$count" -ge 2 ] || fail "$name: $count progress lines on a terminal, in: $seen"
  # Nothing else but the lines and the last one; the line at 100% just before the last.
  [ "$(grep -vcE "$line_re" <<<"$seen")" -eq 1 ] || fail "$name: other lines among the progress: $seen"
  final=$(tail -1 <<<"$seen")
  [[ $final == "$last"* ]] || fail "$name: the last line is '$final', not '$last...'"
  [[ $(tail -2 <<<"$seen" | head -1) == 100%* ]] || fail "$name: the line before the last is not at 100%: $seen"
  # Ended before the last line: that one starts a line of its own.
  grep -q $'\e\\[K\r\n'"$last" <(cat "$work/terminal.txt") ||
    fail "$name: the progress line is not ended before the last line"

  # Standard error a file: only the last line.
  local said
  said=$(env QUORREL_PROGRESS_AFTER_MS=0 bash -c "$command" 2>&1 >/dev/null) || fail "$name: failed: $said"
  [[ $said == "$last"* ]] && [ "$(wc -l <<<"$said")" -eq 1 ] && [[ $said != *$'\r'* ]] ||
    fail "$name: with standard error a file it said: $said"

  # --quiet: nothing, on a terminal too, and the file still made.
  on_terminal "QUORREL_PROGRESS_AFTER_MS=0 $command --quiet"
  [ -z "$seen" ] || fail "$name --quiet said: $seen"
}

check_tool quorrel-render "$render --out $work/song.wav" "quorrel-render: wrote $work/song.wav"
[ -s "$work/song.wav" ] || fail "quorrel-render --quiet wrote no file"
# A render over in moments shows no line without the lowered delay.
on_terminal "$render --out $work/song.wav --seconds 5"
[ "$seen" = "quorrel-render: wrote $work/song.wav (220500 frames, 5.00 s)" ] ||
  fail "a short render showed more than its last line: $seen"

if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
  check_tool "quorrel-capture --video" "$capture --video $work/clip.mkv --seconds 1" \
    "quorrel-capture: wrote $work/clip.mkv (60 frames"
  check_tool "quorrel-make (video)" "$make --out $work/made.mkv --seconds 1" \
    "quorrel-make: wrote $work/made.mkv (60 frames"
  [ -s "$work/made.mkv" ] || fail "quorrel-make --quiet wrote no video"
else
  skip "no ffmpeg and ffprobe; the progress of a video untested"
fi
echo "progress_tools_test: ok"
