#!/usr/bin/env bash
# The tools playing a pack: quorrel-render --pack renders the pack's song exactly as the
# module itself, quorrel-capture --pack draws the frames the page's twin draws from the same
# pack (and not the built-in ones), for a pack with a show that show (and not the built-in
# choreography), and a refused pack is one line naming the file, status 1, with nothing
# written.
# Usage: pack_players_test.sh FIXTURE RENDER CAPTURE WEB_CHECK HASHES.py SONG.xm WORK
set -euo pipefail
fixture=$1 render=$2 capture=$3 check=$4 hashes=$5 song=$6 work=$7
rm -rf "$work"
mkdir -p "$work"
fail() { echo "pack_players_test: $*" >&2; exit 1; }
data_hash() { tail -c +45 "$1" | sha256sum | cut -d' ' -f1; }
frame_hash() { python3 "$hashes" "$1" | cut -d' ' -f1; }

"$fixture" --out "$work/own.qpack" --text "A PACK OF OUR OWN " --song "$song"
head -c 5000 "$work/own.qpack" >"$work/cut.qpack"

"$render" --out "$work/pack.wav" --seconds 3 --pack "$work/own.qpack" 2>/dev/null
"$render" --out "$work/module.wav" --seconds 3 "$song" 2>/dev/null
"$render" --out "$work/built-in.wav" --seconds 3 2>/dev/null
[ "$(data_hash "$work/pack.wav")" = "$(data_hash "$work/module.wav")" ] ||
  fail "render --pack is not the pack's module rendered on its own"
[ "$(data_hash "$work/pack.wav")" != "$(data_hash "$work/built-in.wav")" ] || fail "render --pack played the built-in song"

"$capture" --pack "$work/own.qpack" --frames 0,419 --out "$work/pack-frames"
"$capture" --frames 419 --out "$work/built-in-frames"
for frame in 0 419; do
  captured=$(frame_hash "$work/pack-frames/frame-$(printf %05d $frame).png")
  twin=$("$check" --pack "$work/own.qpack" --frame "$frame")
  [ "$captured" = "$twin" ] || fail "capture --pack frame $frame is $captured, the page's twin draws $twin"
done
[ "$captured" != "$(frame_hash "$work/built-in-frames/frame-00419.png")" ] || fail "capture --pack drew the built-in intro"

# The same content with a show of its own: capture and the page's twin draw that show.
"$fixture" --out "$work/show.qpack" --text "A PACK OF OUR OWN " --song "$song" --show
"$capture" --pack "$work/show.qpack" --frames 0,419 --out "$work/show-frames"
for frame in 0 419; do
  captured=$(frame_hash "$work/show-frames/frame-$(printf %05d $frame).png")
  twin=$("$check" --pack "$work/show.qpack" --frame "$frame")
  [ "$captured" = "$twin" ] || fail "capture --pack of a show: frame $frame is $captured, the page's twin draws $twin"
  [ "$captured" != "$(frame_hash "$work/pack-frames/frame-$(printf %05d $frame).png")" ] ||
    fail "capture --pack of a show drew frame $frame of the built-in choreography"
done

# Refusals: the status, one line naming the file, and no output.
expect_refusal() {  # what, the pack, command...
  local what=$1 pack=$2 why code=0
  shift 2
  why=$("$@" 2>&1 >/dev/null) || code=$?
  [ "$code" -eq 1 ] || fail "$what gave exit $code, not 1"
  [ "$(printf '%s\n' "$why" | wc -l)" -eq 1 ] || fail "$what: not one line: $why"
  case $why in *": $pack: "?*) ;; *) fail "$what: the line does not name the file and a reason: $why" ;; esac
}
expect_refusal "render of a cut pack" "$work/cut.qpack" "$render" --out "$work/cut.wav" --pack "$work/cut.qpack"
expect_refusal "render of a missing pack" "$work/none.qpack" "$render" --out "$work/cut.wav" --pack "$work/none.qpack"
expect_refusal "capture of a cut pack" "$work/cut.qpack" "$capture" --pack "$work/cut.qpack" --frames 0 --out "$work/cut-frames"
expect_refusal "a video of a cut pack" "$work/cut.qpack" "$capture" --pack "$work/cut.qpack" --video "$work/cut.mkv" --seconds 1
code=0
"$render" --out "$work/both.wav" --pack "$work/own.qpack" "$song" 2>/dev/null || code=$?
[ "$code" -eq 2 ] || fail "a module and --pack together gave exit $code, not 2"
[ -z "$(find "$work" -name 'cut*' ! -name cut.qpack)$(find "$work" -name 'both*')" ] || fail "a refusal left a file"
echo "pack_players_test: render and capture play the pack; refusals are one line, status 1"
