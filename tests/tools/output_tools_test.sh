#!/usr/bin/env bash
# The tools' outputs end to end: two runs writing one name, an output that is an input,
# protected targets, full devices and limits, signals, and the video encoder's result, each
# as a user meets it. The earlier file stays whole and no temporary is left, whatever fails.
# Usage: output_tools_test.sh path/to/quorrel-render path/to/quorrel-capture work-directory shared-directory
set -euo pipefail
render=$1
capture=$2
work=$3
shared=$4
rm -rf "$work"
mkdir -p "$work"
fail() { echo "output_tools_test: $*" >&2; exit 1; }
# A case left out is said, and under scripts/test.sh also listed in the run's skips.
skip() {
  echo "output_tools_test: SKIPPED: $*"
  if [ -n "${QUORREL_SKIP_LOG:-}" ]; then echo "output_tools: $*" >>"$QUORREL_SKIP_LOG"; fi
}
partials() { find "$1" -name '*.partial' | wc -l; }
# Runs a tool, keeping its status and its messages in $code and $said.
run() {
  set +e
  said=$("$@" 2>&1 >/dev/null)
  code=$?
  set -e
}
wav_bytes() { echo $((44 + $1 * 44100 * 4)); }

# Two runs writing one name at once: both say what is true, and the name holds one whole file.
"$render" --out "$work/same.wav" --seconds 450 2>"$work/first.txt" &
first=$!
"$render" --out "$work/same.wav" --seconds 300 2>"$work/second.txt" &
second=$!
wait $first || fail "the first of two runs on one name failed: $(cat "$work/first.txt")"
wait $second || fail "the second of two runs on one name failed: $(cat "$work/second.txt")"
size=$(stat -c %s "$work/same.wav")
[ "$size" -eq "$(wav_bytes 450)" ] || [ "$size" -eq "$(wav_bytes 300)" ] || fail "two runs on one name left $size bytes"
header=$(od -An -tu4 -j40 -N4 "$work/same.wav" | tr -d ' ')
[ "$header" -eq $((size - 44)) ] || fail "two runs on one name left a header for $header bytes in a file of $size"
[ "$(partials "$work")" -eq 0 ] || fail "two runs on one name left a temporary"

# An output that is the module it renders, under any name, is refused before any work.
module=$(find "$shared/xm-corpus/songs" -name '*.xm' 2>/dev/null | sort | head -1)
if [ -n "$module" ]; then
  cp "$module" "$work/mine.xm"
  ln "$work/mine.xm" "$work/hard.wav"
  ln -s mine.xm "$work/soft.wav"
  for out in mine.xm hard.wav soft.wav; do
    run "$render" --out "$work/$out" "$work/mine.xm"
    [ $code -eq 1 ] && [[ $said == *'which this run reads'* ]] || fail "--out $out, the module itself, gave $code: $said"
  done
  cmp -s "$module" "$work/mine.xm" || fail "the module was overwritten by its own render"
else
  skip "no module in the corpus; an output naming its input untested"
fi

# A show file: the built-in one written out draws the very frames drawn without it; a
# refused show is one line naming the file, line and column, before anything is written;
# a file the show names is an input no frame may replace.
examples="$(cd "$(dirname "$0")/../../examples" && pwd)"
mkdir -p "$work/show"
"$capture" --frames 0,420 --out "$work/show/plain" 2>/dev/null || fail "capture without a show failed"
"$capture" --frames 0,420 --out "$work/show/file" --show "$examples/built-in.toml" ||
  fail "capture with the built-in show file failed"
for n in 00000 00420; do
  cmp -s "$work/show/plain/frame-$n.png" "$work/show/file/frame-$n.png" ||
    fail "frame $n of the built-in show file differs from the built-in show's"
done
printf '[[scene]]\nfrmaes = 3\n' >"$work/show/typo.toml"
run "$capture" --frames 0 --out "$work/show/typo" --show "$work/show/typo.toml"
[ $code -eq 1 ] && [ "$said" = "quorrel-capture: $work/show/typo.toml:2:1: scene 1: unknown key \"frmaes\" (did you mean \"frames\"?)" ] ||
  fail "a show with a typo gave $code: $said"
[ ! -e "$work/show/typo" ] || fail "a refused show still made its output folder"
printf 'GREETS' >"$work/show/frame-00000.png"
printf '[[scroller]]\ntext_file = "frame-00000.png"\n' >"$work/show/reads.toml"
run "$capture" --frames 0 --out "$work/show" --show "$work/show/reads.toml"
[ $code -eq 1 ] && [[ $said == *'which this run reads'* ]] || fail "a frame over the show's text file gave $code: $said"
[ "$(cat "$work/show/frame-00000.png")" = GREETS ] || fail "a frame replaced the show's text file"

# Full devices, closed outputs and the file-size limit, each called by its own name.
mkdir -p "$work/frames"
ln -s /dev/full "$work/frames/frame-00000.png"  # the PNG path, written through the link
cases=(
  "the disk is full|$render --out /dev/full --seconds 1"
  "the disk is full|$capture --frames 0 --out $work/frames"
)
for entry in "${cases[@]}"; do
  expected=${entry%%|*}
  read -r -a command <<<"${entry#*|}"
  run "${command[@]}"
  [ $code -eq 1 ] && [[ $said == *"$expected"* ]] || fail "${command[*]}: gave $code, '$said', not '$expected'"
done
set +e
said=$("$render" --info 2>&1 >/dev/full); code=$?
set -e
[ $code -eq 1 ] && [[ $said == *'the disk is full'* ]] || fail "--info to a full device gave $code: $said"
set +e
said=$("$render" --out - --seconds 1 2>&1 >&-); code=$?
set -e
[ $code -eq 1 ] && [[ $said == *closed* && $said != *disk* ]] || fail "a closed standard output gave $code: $said"
set +e
said=$(trap '' PIPE; "$render" --out - --seconds 60 2>&1 > >(head -c 10 >/dev/null)); code=$?
set -e
[ $code -eq 1 ] && [[ $said != *disk* ]] || fail "a reader going away gave $code, called: $said"
printf 'earlier' >"$work/big.wav"
set +e
said=$(ulimit -f 100; "$render" --out "$work/big.wav" --seconds 10 2>&1); code=$?
set -e
[ $code -eq 1 ] && [ "$said" = "quorrel-render: $work/big.wav: the file-size limit was reached" ] ||
  fail "the file-size limit gave $code: $said"
[ "$(cat "$work/big.wav")" = earlier ] && [ "$(partials "$work")" -eq 0 ] || fail "the file-size limit lost the earlier file or left a temporary"

# A disk that fills up: the PNG and the video paths name it too, and keep the earlier file.
small="$work/small-disk"
mkdir "$small"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=32k tmpfs "$small" 2>/dev/null; then
  trap 'umount "$small" 2>/dev/null || true' EXIT
  printf 'earlier' >"$small/frame-00000.png"
  printf 'earlier' >"$small/clip.mkv"
  commands=("$capture --frames 0 --out $small")
  if command -v ffmpeg >/dev/null; then commands+=("$capture --video $small/clip.mkv --seconds 2"); fi
  for entry in "${commands[@]}"; do
    read -r -a command <<<"$entry"
    run "${command[@]}"
    [ $code -eq 1 ] && [[ $said == *'the disk is full'* ]] || fail "${command[*]} on a full disk gave $code: $said"
  done
  [ "$(cat "$small/frame-00000.png")" = earlier ] && [ "$(cat "$small/clip.mkv")" = earlier ] &&
    [ "$(partials "$small")" -eq 0 ] || fail "a full disk lost an earlier file or left a temporary: $(ls -A "$small")"
  umount "$small"
  trap - EXIT
else
  skip "no tmpfs mount here (not root); a disk filling up on the PNG and video paths untested"
fi

# Every signal that ends the tool removes its temporary first, and ends it as the signal would.
# A run under nohup hands the render an ignored SIGHUP, which it rightly keeps ignoring.
signals="HUP USR1 USR2 ALRM TERM INT"
if (( 0x$(awk '/^SigIgn:/ {print $2}' /proc/self/status 2>/dev/null || echo 0) & 1 )); then
  skip "SIGHUP is ignored in this shell (nohup?), so the render keeps ignoring it: the hangup case untested"
  signals="USR1 USR2 ALRM TERM INT"
fi
for signal in $signals; do
  printf 'earlier' >"$work/long.wav"
  "$render" --out "$work/long.wav" --seconds 20000 2>/dev/null &
  pid=$!
  for _ in $(seq 1 100); do [ "$(partials "$work")" -eq 1 ] && break; sleep 0.02; done
  kill -"$signal" $pid
  set +e
  wait $pid; code=$?
  set -e
  [ $code -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal ended the render with $code"
  [ "$(partials "$work")" -eq 0 ] && [ "$(cat "$work/long.wav")" = earlier ] || fail "SIG$signal left $(find "$work" -name "*.partial") or lost the file: $(head -c 20 "$work/long.wav")"
done

# A target the user may not write is refused as cp refuses it; one they may write keeps its mode.
if ! command -v setpriv >/dev/null || ! getent passwd 65534 >/dev/null; then
  skip "setpriv or user 65534 missing; protected targets untested"
elif [ "$(id -u)" -ne 0 ]; then
  skip "not root, so cannot run as another user; protected targets untested"
else
  # The build folder may sit where that user cannot reach (a checkout under /root): the
  # renderer and the user's folder go to a place of their own that everyone may enter.
  reachable=$(mktemp -d /tmp/quorrel-outputs.XXXXXX)
  trap 'rm -rf "$reachable"' EXIT
  chmod 755 "$reachable"
  cp "$render" "$reachable/quorrel-render"
  render_as_user="$reachable/quorrel-render"
  mine="$reachable/nobody"
  mkdir "$mine"
  chown 65534:65534 "$mine"
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  printf 'kept' >"$mine/readonly.wav" && chown 65534:65534 "$mine/readonly.wav" && chmod 0444 "$mine/readonly.wav"
  printf 'kept' >"$mine/theirs.wav" && chmod 0666 "$mine/theirs.wav"  # root's, writable by all
  for target in readonly.wav theirs.wav; do
    run as_nobody "$render_as_user" --out "$mine/$target" --seconds 1
    [ $code -eq 1 ] && [ "$(cat "$mine/$target")" = kept ] || fail "$target, not the user's to replace, gave $code: $said"
  done
  [ "$(stat -c %u "$mine/theirs.wav")" -eq 0 ] || fail "another user's file changed owner"
  printf 'old' >"$mine/shared.wav" && chown 65534:65534 "$mine/shared.wav" && chmod 0666 "$mine/shared.wav"
  as_nobody sh -c "umask 022; exec \"\$0\" --out \"\$1\" --seconds 1 2>/dev/null" "$render_as_user" "$mine/shared.wav" ||
    fail "the user's own file could not be replaced"
  [ "$(stat -c %a "$mine/shared.wav")" = 666 ] && [ "$(stat -c %s "$mine/shared.wav")" -eq "$(wav_bytes 1)" ] ||
    fail "a replaced file lost its mode: $(stat -c %a "$mine/shared.wav")"
  [ "$(partials "$mine")" -eq 0 ] || fail "a refused target left a temporary"
fi

# The video encoder's result is checked, and its temporary removed even when killed early.
fakes="$work/fakes"
mkdir -p "$fakes"/{nothing,killed,slow,short}
fake() {  # fake FOLDER BODY: an ffmpeg that drains its picture and sound, then runs BODY
  printf '#!/usr/bin/env bash\nout=${@: -1}\ncat <&0 >/dev/null & cat <&3 >/dev/null\nwait\n%s\n' "$2" >"$fakes/$1/ffmpeg"
  chmod +x "$fakes/$1/ffmpeg"
}
fake nothing 'exit 0'
fake killed 'kill -KILL $$'
printf '#!/usr/bin/env bash\nsleep 0.6\n: >"${@: -1}"\ncat >/dev/null\n' >"$fakes/slow/ffmpeg" && chmod +x "$fakes/slow/ffmpeg"
printf 'earlier' >"$work/clip.mkv"
run env PATH="$fakes/nothing:$PATH" "$capture" --video "$work/clip.mkv" --seconds 1
[ $code -eq 1 ] && [[ $said == *'wrote nothing'* ]] || fail "an encoder writing nothing gave $code: $said"
run env PATH="$fakes/killed:$PATH" "$capture" --video "$work/clip.mkv" --seconds 1
[ $code -eq 1 ] && [[ $said == *'killed by signal 9'* ]] || fail "a killed encoder gave $code: $said"
if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
  fake short "$(command -v ffmpeg) -v error -f lavfi -i testsrc=size=640x480:rate=60 -frames:v 5 -y -f matroska \"\$out\""
  run env PATH="$fakes/short:$PATH" "$capture" --video "$work/clip.mkv" --seconds 1
  [ $code -eq 1 ] && [[ $said == *'wrote 5 of the 60 frames'* ]] || fail "an encoder dropping frames gave $code: $said"
else
  skip "no ffmpeg and ffprobe; an encoder dropping frames untested"
fi
[ "$(cat "$work/clip.mkv")" = earlier ] || fail "a failed encoder replaced the earlier video"
PATH="$fakes/slow:$PATH" "$capture" --video "$work/clip.mkv" --seconds 10 2>/dev/null &
pid=$!
sleep 0.1
kill -TERM $pid
wait $pid || true
sleep 1  # past the moment the encoder would have made its file
[ "$(partials "$work")" -eq 0 ] && [ "$(cat "$work/clip.mkv")" = earlier ] ||
  fail "an export killed at its start left $(find "$work" -name '*.partial')"
echo "output_tools_test: shared names, inputs, protected targets, full devices, signals and encoders as expected"
