#!/usr/bin/env bash
# The example intro (examples/starlight) made by quorrel-make into every output, and played
# back the same everywhere. quorrel-make turns its text, logo and song into a .qpack, both
# Windows exes, a web page and a lossless video. Checks: each output carries the very pack;
# frames 0, 419 and 1201 are the same pixels from quorrel-capture --pack, the page's
# ?test=frame hook and the decoded video, and 10 s of the song the same samples from
# quorrel-render --pack, the page's ?test=audio hook and the video's sound, none of them the
# built-in show's; the 64-bit exe under Wine opens a window with the pack's title, lights
# the screen, plays the pack's song (correlation 0.99 or more with quorrel-render --pack)
# and ends with status 0 on Escape. Builds only what earlier stages have not: the stock exes
# and page come from dist/ through the scripts that make them, the tools from build/tools.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/chromium.sh
. scripts/lib/video.sh
started=$SECONDS

example=examples/starlight
title=Starlight
out=build/make-stage
host=build/tools
fail() { echo "FAIL: $*"; exit 1; }

echo "make: building quorrel-make and the native tools in $host"
cmake --preset tools >/dev/null
cmake --build "$host" -j "$(nproc)" --target quorrel-make quorrel-capture quorrel-render >/dev/null
make_tool=$host/tools/make/quorrel-make
capture=$host/tools/capture/quorrel-capture
render=$host/tools/render/quorrel-render

echo "make: the stock exes and page (dist/)"
scripts/build-windows.sh --jobs "$(nproc)" >/dev/null
scripts/build-web.sh >/dev/null

rm -rf "$out"
mkdir -p "$out"
inputs=(--text "$example/scroll.txt" --logo "$example/logo.png" --song "$example/song.xm" --title "$title")

echo "make: the example into .qpack, .exe (x86, x64), .html and .mkv"
t0=$SECONDS
"$make_tool" "${inputs[@]}" --out "$out/starlight.qpack"
"$make_tool" "${inputs[@]}" --stock dist --out "$out/starlight-x86.exe"
"$make_tool" "${inputs[@]}" --stock dist --arch x64 --out "$out/starlight-x64.exe"
"$make_tool" "${inputs[@]}" --stock dist --out "$out/starlight.html"
"$make_tool" "${inputs[@]}" --out "$out/starlight.mkv" --seconds 21
"$make_tool" --pack "$out/starlight.qpack" --stock dist --arch x64 --out "$out/from-pack-x64.exe"
for file in "$out"/starlight*; do echo "   ${file##*/}: $(stat -c %s "$file") bytes"; done
echo "   made in $((SECONDS - t0)) s"

echo "make: every output carries the very pack"
pack_bytes=$(stat -c %s "$out/starlight.qpack")
for arch in x86 x64; do
  stock=dist/QuorrelCracktro-$arch.exe
  cmp -s -n "$(stat -c %s "$stock")" "$stock" "$out/starlight-$arch.exe" ||
    fail "starlight-$arch.exe does not begin with the stock $arch exe"
  # The pack follows the stock exe's bytes; a 16-byte trailer closes the file.
  tail -c +$(($(stat -c %s "$stock") + 1)) "$out/starlight-$arch.exe" | head -c "$pack_bytes" |
    cmp -s - "$out/starlight.qpack" || fail "starlight-$arch.exe does not carry starlight.qpack after the stock exe"
done
cmp -s "$out/starlight-x64.exe" "$out/from-pack-x64.exe" ||
  fail "the exe made from the .qpack differs from the exe made from the inputs"
sed -n 's|.*<script type="application/octet-stream" id="quorrel-pack">\([^<]*\)</script>.*|\1|p' "$out/starlight.html" |
  base64 -d | cmp -s - "$out/starlight.qpack" || fail "starlight.html does not embed starlight.qpack"
grep -q "<title>$title</title>" "$out/starlight.html" || fail "starlight.html is not titled $title"
echo "   both exes and the page carry starlight.qpack ($pack_bytes bytes), the page titled $title"

echo "make: frames 0, 419, 1201 and 10 s of the song from the native tools, the video and the page"
"$capture" --pack "$out/starlight.qpack" --frames 0,419,1201 --out "$out/capture" 2>/dev/null
"$capture" --frames 419 --out "$out/built-in" 2>/dev/null
"$render" --pack "$out/starlight.qpack" --out "$out/ten.wav" --seconds 10 2>/dev/null
"$render" --out "$out/built-in/ten.wav" --seconds 10 2>/dev/null
for n in 0 419 1201; do
  cp "$(printf '%s/capture/frame-%05d.png' "$out" $n)" "$(printf '%s/frame-0-%05d.png' "$out" $n)"
done
python3 tests/web/expected_hashes.py "$out"/frame-0-*.png "$out/ten.wav" >"$out/expected.txt"
native() { awk -v name="$out/$1" '$2 == name { print $1 }' "$out/expected.txt"; }
read -r built_in_frame _ < <(python3 tests/web/expected_hashes.py "$out/built-in/frame-00419.png")
read -r built_in_song _ < <(python3 tests/web/expected_hashes.py "$out/built-in/ten.wav")
# A program that ignored the pack would agree with the others on the built-in show.
[ "$(native frame-0-00419.png)" != "$built_in_frame" ] || fail "quorrel-capture --pack shows the built-in frame 419"
[ "$(native ten.wav)" != "$built_in_song" ] || fail "quorrel-render --pack plays the built-in song"

for n in 0 419 1201; do
  [ "$(rgb_of_frame "$out/starlight.mkv" $n)" = "$(native "$(printf 'frame-0-%05d.png' $n)")" ] ||
    fail "frame $n of starlight.mkv differs from quorrel-capture --pack's"
done
ffmpeg -v error -i "$out/starlight.mkv" -map 0:a -f s16le "$out/video-sound.raw"
[ "$(head -c $((441000 * 4)) "$out/video-sound.raw" | sha256sum | cut -d' ' -f1)" = "$(native ten.wav)" ] ||
  fail "the first 10 s of starlight.mkv's sound differ from quorrel-render --pack's"
echo "   the video's frames and sound equal the native tools'"

chromium_ready || fail "the page is checked in Chromium through chromedriver: apt-get install $chromium_packages"
status=0
timeout 600 /usr/bin/python3 tests/web/pack_page.py --page "file://$PWD/$out/starlight.html" \
  --expected "$out/expected.txt" --title "$title" >"$out/page.log" 2>&1 || status=$?
sed 's/^/   /' "$out/page.log"
[ "$status" -eq 0 ] || fail "the page did not give the native tools' frames, song and the pack's title"

echo "make: the x64 exe carrying the example under Wine"
. scripts/lib/wine-run.sh
start_wine_run --pack "$out/starlight.qpack"
window_title=$title start_intro "${wine64[@]}" "$root/$out/starlight-x64.exe"
# The built-in logo's band is not this logo's: the example's is 480 wide and centred, and
# its name lies in frame rows 89..223 wherever the bob takes it, covering rows 140..170
# from column 110 to 370 throughout. Its captured frames are about 13% lit, the name band
# over 60%; without the logo the screen is under 5% lit.
sleep_until_second 6
import -window root "$work/screen.png"
cp "$work/screen.png" build/make-windows-screen.png
lit=$(fraction "$work/screen.png" 640x480+0+0 -colorspace gray -threshold 6%)
name_band=$(fraction "$work/screen.png" 260x30+110+140 -colorspace gray -threshold 6%)
colours=$(convert "$work/screen.png" -format '%k' info:)
echo "   screen after $(seconds_since_window) s: lit $lit, the logo's name band lit $name_band, $colours colours"
at_least "$lit" 0.10 || fail "the screen is (nearly) black"
at_least "$name_band" 0.40 || fail "no logo where the example's name should be"
at_least "$colours" 100 || fail "too few colours for logo, scroller and scene"
sleep_until_second 8
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape"
check_sound without-silence

echo "make: the example checked in every output (Wine screenshot in build/make-windows-screen.png)"
echo "make: stage took $((SECONDS - started)) s"
