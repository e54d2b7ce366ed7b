#!/usr/bin/env bash
# The desktop program's sound on a virtual X server, recorded through SDL's disk driver: the
# sound device lost mid-run and found again, said in exactly one line, while the picture goes
# on at 60 steps per second, the music before the loss and after it matching the reference
# rendering and coming back where the picture has got to; then the listening keys: mute,
# volume steps and a pause, heard in the recorded sound, the picture held while paused.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/desktop.sh
start_desktop_stage sound
render_reference

echo "-- run 1: the sound device goes away mid-run and comes back"
# SDL's disk driver loses its output when a write fails: here when the file reaches the
# size limit (1 MiB, about 5.9 s of sound; the signal is ignored so that the write fails
# instead). Its folder is moved away meanwhile, so reopening fails until it is back.
mkdir -p "$out/sink"
lost_started=$(date +%s%N)
(
  trap '' XFSZ
  ulimit -f 1024
  exec env SDL_DISKAUDIOFILE="$out/sink/sound.raw" "$intro" --stats 2>"$out/run1.err"
) &
intro_pid=$!
sleep 2
mv "$out/sink" "$out/sink-before"
sleep 8
mkdir "$out/sink"
back_ms=$((($(date +%s%N) - lost_started) / 1000000))
sleep 4
escape_and_wait
echo "said: $(cat "$out/run1.err")"
grep -qx "quorrel-intro: the sound stopped.*" "$out/run1.err" || fail "no line said that the sound stopped"
[ "$(grep -c "sound stopped" "$out/run1.err")" = 1 ] || fail "the loss was not reported in exactly one line"
check_stats "$out/run1.err" last
echo "the sound before the loss:"
"$build/tools/check/quorrel-audio-compare" --threshold 0.99 --min-seconds 4 \
  "$out/sink-before/sound.raw" "$out/reference.wav" || fail "the sound before the loss does not match"
# The checker finds where the reference's start lies in the capture, so the reference is
# cut to start a second after the output was back: then the capture begins $offset frames
# before the cut, at cut - offset into the song.
cut_seconds=$((back_ms / 1000 + 1))
python3 - "$out/reference.wav" "$out/reference-cut.wav" "$cut_seconds" <<'PY'
import sys, wave
with wave.open(sys.argv[1]) as source, wave.open(sys.argv[2], "wb") as cut:
    cut.setparams(source.getparams())
    source.setpos(int(sys.argv[3]) * source.getframerate())
    cut.writeframes(source.readframes(source.getnframes()))
PY
echo "the sound after it came back ($back_ms ms after the start), against the song from $cut_seconds s:"
"$build/tools/check/quorrel-audio-compare" --threshold 0.99 --min-seconds 2 \
  "$out/sink/sound.raw" "$out/reference-cut.wav" | tee "$out/run1-compare.txt" ||
  fail "the sound after the loss does not match"
# It came back where the song had got to by then, not where it stopped (about 6 s in): the
# song starts well within a second of the program, and the output is looked for every 0.5 s.
offset=$(sed -n 's/^offset \(-\{0,1\}[0-9]*\) frames.*/\1/p' "$out/run1-compare.txt")
resumed=$(awk -v c="$cut_seconds" -v o="${offset:-0}" 'BEGIN { printf "%.3f", c - o / 44100 }')
echo "it came back at $resumed s into the song"
awk -v r="$resumed" -v b="$back_ms" 'BEGIN { exit !(r > b / 1000 - 1.5 && r < b / 1000 + 0.8) }' ||
  fail "the music did not come back in time with the picture (at $resumed s, the output was back at $back_ms ms)"

echo "-- run 2: the listening keys: mute, five steps down, a pause"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
SDL_DISKAUDIOFILE="$out/run2.raw" "$intro" --stats 2>"$out/run2.err" &
intro_pid=$!
started=$(date +%s%N)
# The volume is set while muted, so the sound after the mute is at its step from the start.
at 3; xdotool key m; mute_on=$(now_ms)
xdotool key minus minus KP_Subtract minus minus
at 5; xdotool key m; mute_off=$(now_ms)
at 8; xdotool key p; pause_on=$(now_ms)
sleep 0.5; import -window root "$out/paused1.png"
sleep 1; import -window root "$out/paused2.png"
sleep 0.5; xdotool key space; pause_off=$(now_ms)
sleep 3
escape_and_wait
check_stats "$out/run2.err"
steps=$(sed -n 's/^quorrel-intro: \([0-9]*\) steps.*/\1/p' "$out/run2.err")
differing=$(compare -metric AE "$out/paused1.png" "$out/paused2.png" null: 2>&1 || true)
echo "pixels that changed a second into the pause: $differing"
[ "$differing" = 0 ] || fail "the picture moved while paused ($differing pixels changed)"
# Where the song starts in the recording, from its first two seconds (before the mute).
head -c $((44100 * 4 * 2)) "$out/run2.raw" >"$out/run2-start.raw"
"$build/tools/check/quorrel-audio-compare" --threshold 0.99 --min-seconds 1 \
  "$out/run2-start.raw" "$out/reference.wav" | tee "$out/run2-compare.txt" || fail "the sound before the keys does not match"
offset=$(sed -n 's/^offset \(-\{0,1\}[0-9]*\) frames.*/\1/p' "$out/run2-compare.txt")
python3 tests/desktop/check_listening_keys.py "$out/run2.raw" "$out/reference.wav" "${offset:-0}" \
  "$(awk -v a="$mute_on" -v b="$mute_off" 'BEGIN { print (b - a) / 1000 }')" \
  "$(awk -v a="$pause_on" -v b="$pause_off" 'BEGIN { print (b - a) / 1000 }')" "${steps:-0}" ||
  fail "the keys did not mute, step or pause the music as pressed"

end_desktop_stage
