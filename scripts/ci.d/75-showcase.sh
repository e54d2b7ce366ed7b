#!/usr/bin/env bash
# The showcase show (examples/showcase: every effect, three scrollers, the logo bobbing)
# made by quorrel-make into a .qpack, the 64-bit exe, a page and a lossless video, and drawn
# the same everywhere. Frames 0, 419 and 1201 and one frame inside each of its seven scenes
# are the same pixels from quorrel-capture --pack, the decoded video, the page's ?test=frame
# hook and the aarch64 build (quorrel-web-check under qemu, when the arm64 stage has built
# it); 10 s of its sound the same samples from quorrel-render --pack, the video, the page and
# the aarch64 build; the x64 exe under Wine lights its screen and ends with status 0 on
# Escape. Runs after the make stage, whose tools, stock exes and page it uses.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/chromium.sh
. scripts/lib/skip.sh
started=$SECONDS

show=examples/showcase/show.toml
out=build/showcase-stage
host=build/tools
arm=build/aarch64
frames=(0 210 419 630 1050 1201 1470 1890 2310 2730)
fail() { echo "FAIL: $*"; exit 1; }

echo "showcase: the tools in $host, the stock exe and page (dist/)"
cmake --preset tools >/dev/null
cmake --build "$host" -j "$(nproc)" --target quorrel-make quorrel-capture quorrel-render quorrel-web-check >/dev/null
make_tool=$host/tools/make/quorrel-make
capture=$host/tools/capture/quorrel-capture
render=$host/tools/render/quorrel-render
[ -f dist/QuorrelCracktro-x64.exe ] && [ -f dist/web/QuorrelCracktro.html ] ||
  fail "the stock exe and page are missing from dist/: the make stage builds them first"

rm -rf "$out"
mkdir -p "$out"
echo "showcase: the show into .qpack, .exe (x64), .html and .mkv"
t0=$SECONDS
"$make_tool" --show "$show" --out "$out/showcase.qpack"
"$make_tool" --show "$show" --stock dist --arch x64 --out "$out/showcase-x64.exe" 2>/dev/null
"$make_tool" --show "$show" --stock dist --out "$out/showcase.html" 2>/dev/null
"$make_tool" --show "$show" --out "$out/showcase.mkv" --frames "0-${frames[-1]}" --quiet
echo "   made in $((SECONDS - t0)) s"

echo "showcase: the frames and 10 s of the sound from the native tools"
list=$(IFS=,; echo "${frames[*]}")
"$capture" --pack "$out/showcase.qpack" --frames "$list" --out "$out/capture" 2>/dev/null
"$render" --pack "$out/showcase.qpack" --out "$out/ten.wav" --seconds 10 2>/dev/null
for n in "${frames[@]}"; do
  cp "$(printf '%s/capture/frame-%05d.png' "$out" "$n")" "$(printf '%s/frame-0-%05d.png' "$out" "$n")"
done
python3 tests/web/expected_hashes.py "$out"/frame-0-*.png "$out/ten.wav" >"$out/expected.txt"
native() { awk -v name="$out/$1" '$2 == name { print $1 }' "$out/expected.txt"; }
# Seven scenes of seven effects: no two of the frames inside them may be alike.
distinct=$(for n in 210 630 1050 1470 1890 2310 2730; do native "$(printf 'frame-0-%05d.png' "$n")"; done | sort -u | wc -l)
[ "$distinct" -eq 7 ] || fail "the frames inside the seven scenes are not seven different pictures"

echo "showcase: the decoded video"
ffmpeg -v error -i "$out/showcase.mkv" -map 0:v -f rawvideo -pix_fmt rgb24 "$out/video.rgb"
for n in "${frames[@]}"; do
  got=$(dd if="$out/video.rgb" bs=921600 skip="$n" count=1 status=none | sha256sum | cut -d' ' -f1)
  [ "$got" = "$(native "$(printf 'frame-0-%05d.png' "$n")")" ] || fail "frame $n of showcase.mkv differs from quorrel-capture --pack's"
done
rm -f "$out/video.rgb"
ffmpeg -v error -i "$out/showcase.mkv" -map 0:a -f s16le "$out/video-sound.raw"
[ "$(head -c $((441000 * 4)) "$out/video-sound.raw" | sha256sum | cut -d' ' -f1)" = "$(native ten.wav)" ] ||
  fail "the first 10 s of showcase.mkv's sound differ from quorrel-render --pack's"
echo "   ${#frames[@]} frames and 10 s of sound equal the native tools'"

if [ -x "$arm/web/quorrel-web-check" ] && [ -x "$arm/tools/render/quorrel-render" ] && command -v qemu-aarch64 >/dev/null; then
  echo "showcase: the aarch64 build under qemu"
  for n in "${frames[@]}"; do
    got=$(qemu-aarch64 "$arm/web/quorrel-web-check" --pack "$out/showcase.qpack" --frame "$n" --seed 0)
    [ "$got" = "$(native "$(printf 'frame-0-%05d.png' "$n")")" ] || fail "frame $n from the aarch64 build differs"
  done
  qemu-aarch64 "$arm/tools/render/quorrel-render" --pack "$out/showcase.qpack" --out "$out/arm.wav" --seconds 10 2>/dev/null
  read -r arm_song _ < <(python3 tests/web/expected_hashes.py "$out/arm.wav")
  [ "$arm_song" = "$(native ten.wav)" ] || fail "10 s of the sound from the aarch64 build differ"
  echo "   the same ${#frames[@]} frames and 10 s of sound"
else
  skip "the showcase on aarch64: the arm64 stage's build ($arm) or qemu-aarch64 is not there"
fi

chromium_ready || fail "the page is checked in Chromium through chromedriver: apt-get install $chromium_packages"
status=0
timeout 600 /usr/bin/python3 tests/web/pack_page.py --page "file://$PWD/$out/showcase.html" \
  --expected "$out/expected.txt" --title QuorrelCracktro --frames "$list" >"$out/page.log" 2>&1 || status=$?
sed 's/^/   /' "$out/page.log"
[ "$status" -eq 0 ] || fail "the page did not give the native tools' frames and sound"

echo "showcase: the x64 exe under Wine"
. scripts/lib/wine-run.sh
start_wine_run --pack "$out/showcase.qpack"
window_title=QuorrelCracktro start_intro "${wine64[@]}" "$root/$out/showcase-x64.exe"
sleep_until_second 6
import -window root "$work/screen.png"
cp "$work/screen.png" build/showcase-windows-screen.png
lit=$(fraction "$work/screen.png" 640x480+0+0 -colorspace gray -threshold 6%)
echo "   screen after $(seconds_since_window) s: lit $lit"
at_least "$lit" 0.10 || fail "the screen is (nearly) black"
sleep_until_second 8
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape"

echo "showcase: checked in every output (Wine screenshot in build/showcase-windows-screen.png)"
echo "showcase: stage took $((SECONDS - started)) s"
