#!/usr/bin/env bash
# The video export end to end: a lossless export decoded back must hold the very pixels of
# quorrel-capture's PNGs and the very samples of quorrel-render, frame for frame and byte
# for byte; the share preset must give H.264 + AAC at 60 fps; a missing ffmpeg, a refused
# target and an interrupt must leave nothing behind.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/video.sh

build=build/tools
echo "video: building quorrel-capture, quorrel-render and quorrel-make"
cmake --preset tools >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorrel-capture quorrel-render quorrel-make >/dev/null
capture="$PWD/$build/tools/capture/quorrel-capture"
render="$PWD/$build/tools/render/quorrel-render"
make="$PWD/$build/tools/make/quorrel-make"
work=$(mktemp -d /tmp/quorrel-video.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo "video: lossless export of the first 21 s"
start=$(date +%s%N)
"$capture" --video "$work/intro.mkv" --seconds 21 2>/dev/null
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "   21 s of video in $elapsed ms: $(awk -v ms="$elapsed" 'BEGIN { printf "%.1f", 21000 / ms }')x real time, $(stat -c %s "$work/intro.mkv") bytes"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$work/intro.mkv")
rate=$(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 "$work/intro.mkv")
[ "$frames" = 1260 ] && [ "$rate" = 60/1 ] || fail "the export has $frames frames at $rate, not 1260 at 60/1"
"$capture" --frames 0,419,1201 --out "$work/png" 2>/dev/null
for n in 0 419 1201; do
  [ "$(rgb_of_frame "$work/intro.mkv" $n)" = "$(rgb_of_png "$(printf '%s/png/frame-%05d.png' "$work" $n)")" ] ||
    fail "frame $n of the export differs from the captured PNG"
done
"$render" --out "$work/song.wav" --seconds 21 2>/dev/null
[ "$(ffmpeg -v error -i "$work/intro.mkv" -map 0:a -f s16le - | sha256sum)" = "$(tail -c +45 "$work/song.wav" | sha256sum)" ] ||
  fail "the export's sound differs from quorrel-render's"
echo "   1260 frames at 60 fps; frames 0, 419, 1201 and the sound identical to the PNGs and the render"

# The unit tests run before this stage installs ffmpeg, so on a fresh machine their outputs'
# end-to-end check leaves the encoder cases out; with ffmpeg and ffprobe here they run.
echo "video: the outputs' end-to-end check and the progress line with ffmpeg and ffprobe"
bash tests/tools/output_tools_test.sh "$render" "$capture" "$work/outputs" "$PWD/../shared"
bash tests/tools/progress_tools_test.sh "$render" "$capture" "$make" "$work/progress"

echo "video: a span starts its sound at sample 735 A"
"$capture" --video "$work/span.mkv" --frames 600-659 2>/dev/null
[ "$(rgb_of_frame "$work/span.mkv" 59)" = "$(rgb_of_frame "$work/intro.mkv" 659)" ] || fail "frame 59 of the span is not frame 659"
[ "$(ffmpeg -v error -i "$work/span.mkv" -map 0:a -f s16le - | sha256sum)" = \
  "$(tail -c +45 "$work/song.wav" | tail -c +$((600 * 735 * 4 + 1)) | head -c $((60 * 735 * 4)) | sha256sum)" ] ||
  fail "the span's sound does not start at sample 441000"
# At another rate the sound is quorrel-render's at that --rate, from sample A x rate / 60.
"$capture" --video "$work/span48.mkv" --frames 600-659 --rate 48000 2>/dev/null
"$render" --out "$work/song48.wav" --seconds 11 --rate 48000 2>/dev/null
[ "$(ffmpeg -v error -i "$work/span48.mkv" -map 0:a -f s16le - | sha256sum)" = \
  "$(tail -c +45 "$work/song48.wav" | tail -c +$((600 * 800 * 4 + 1)) | head -c $((60 * 800 * 4)) | sha256sum)" ] ||
  fail "the span's sound at --rate 48000 is not quorrel-render's from sample 480000"

echo "video: a show that flashes starts with the warning card over silence"
{
  echo "scroller = []"
  for _ in 1 2 3 4 5 6; do
    printf '[[scene]]\neffect = "plasma"\nframes = 5\nlogo = false\npalette = ["#ffffff", "#ffffff"]\n'
    printf '[[scene]]\neffect = "starfield"\nframes = 5\nlogo = false\n'
  done
} >"$work/flashing.toml"
"$make" --show "$work/flashing.toml" --allow-flashes --out "$work/flashing.qpack" 2>/dev/null
"$make" --show "$work/flashing.toml" --allow-flashes --frames 0-359 --out "$work/flashing.mkv" 2>/dev/null
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$work/flashing.mkv")
[ "$frames" = 360 ] || fail "the flashing show's video has $frames frames, not 360"
card=$(rgb_of_png docs/warning-card.png)
for n in 0 299; do
  [ "$(rgb_of_frame "$work/flashing.mkv" $n)" = "$card" ] || fail "frame $n of the flashing show's video is not the warning card"
done
"$capture" --pack "$work/flashing.qpack" --frames 0,59 --out "$work/flashing-png" 2>/dev/null
for n in 0 59; do
  [ "$(rgb_of_frame "$work/flashing.mkv" $((300 + n)))" = "$(rgb_of_png "$(printf '%s/flashing-png/frame-%05d.png' "$work" $n)")" ] ||
    fail "frame $((300 + n)) of the flashing show's video is not the show's frame $n"
done
ffmpeg -v error -i "$work/flashing.mkv" -map 0:a -f s16le - >"$work/flashing.pcm"
[ "$(stat -c %s "$work/flashing.pcm")" = $((360 * 735 * 4)) ] || fail "the flashing show's sound is not 360 frames long"
[ "$(head -c $((300 * 735 * 4)) "$work/flashing.pcm" | tr -d '\0' | wc -c)" = 0 ] || fail "the card's sound is not silence"
[ "$(tail -c +$((300 * 735 * 4 + 1)) "$work/flashing.pcm" | sha256sum)" = \
  "$(tail -c +45 "$work/song.wav" | head -c $((60 * 735 * 4)) | sha256sum)" ] ||
  fail "the show's sound after the card does not start at the song's sample 0"
echo "   300 card frames over silence, then the show's frames 0 and 59 over the song from sample 0"

echo "video: share preset"
start=$(date +%s%N)
"$capture" --video "$work/share.mp4" --seconds 3 2>/dev/null
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
streams=$(ffprobe -v error -show_entries stream=codec_name,width,height,r_frame_rate,pix_fmt -of csv=p=0 "$work/share.mp4" | tr '\n' ' ')
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/share.mp4")
echo "   $streams; $duration s; 3 s of video in $elapsed ms"
echo "$streams" | grep -q 'h264,1920,1080,yuv420p,60/1' && echo "$streams" | grep -q 'aac' || fail "not H.264 1920x1080 60 fps + AAC"
awk -v d="$duration" 'BEGIN { exit !(d >= 2.95 && d <= 3.1) }' || fail "the share export lasts $duration s"
ffmpeg -v error -ss 2 -i "$work/share.mp4" -frames:v 1 "$work/share-frame.png"
mkdir -p build && cp "$work/share-frame.png" build/video-share-frame.png

echo "video: what is refused and what is left behind"
set +e
why=$(PATH=/nonexistent "$capture" --video "$work/none.mkv" --seconds 1 2>&1); code=$?
set -e
[ $code -eq 1 ] && [ "$(printf '%s\n' "$why" | wc -l)" -eq 1 ] && printf '%s' "$why" | grep -q "package 'ffmpeg'" ||
  fail "a missing ffmpeg gave exit $code: $why"
mkdir "$work/folder.mkv"
for target in /dev/null "$work/folder.mkv" "$work/clip.avi"; do
  set +e
  "$capture" --video "$target" --seconds 1 2>/dev/null; code=$?
  set -e
  [ $code -ne 0 ] || fail "$target was accepted as a video target"
done
[ -c /dev/null ] && [ -d "$work/folder.mkv" ] || fail "a refused target was changed"
printf 'earlier' >"$work/long.mkv"
"$capture" --video "$work/long.mkv" --seconds 600 2>/dev/null &
pid=$!
sleep 1
kill -INT $pid
set +e
wait $pid; code=$?
set -e
[ $code -ne 0 ] || fail "an interrupted export reported success"
sleep 0.5
[ "$(cat "$work/long.mkv")" = earlier ] || fail "an interrupted export replaced the earlier file"
[ -z "$(find "$work" -name '*.partial')" ] || fail "an interrupted export left $(find "$work" -name '*.partial')"
echo "video: exports checked (a frame of the share export is in build/video-share-frame.png)"
