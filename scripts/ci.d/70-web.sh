#!/usr/bin/env bash
# The browser intro end to end. First the picture's unit tests, compiled for the browser
# with its own blend lanes, run under Node.js, and the page's door for its AudioWorklet into
# what Emscripten's glue gives (tests/web/worklet_door.js names a piece that is gone). Then
# Debian's Chromium, headless, driven through its chromedriver by Debian's python3-selenium:
# the page's
# test hook gives the native tools' frame hashes (quorrel-capture's PNG pixels) and song
# hash (quorrel-render's data bytes) over HTTP and from disk; with reduced motion asked for, the
# page stands still under a play button; the page shows the running
# picture under its start overlay, plays the music after a click, pauses with a hidden
# page, and Escape leaves a still frame; the music plays in its AudioWorklet (over HTTP,
# from disk, with a pack, in an iframe of another page, on a phone-sized screen) and keeps
# every frame through a page thread blocked 250 ms a second, which the ScriptProcessorNode
# fallback does not; the mute, volume and pause keys; the heavy hooks leave the page answering. Prints the page's size, load to first frame, and
# its frame cost against the native twin (a missed 2x target fails the stage only with
# QUORREL_BENCH_STRICT=1, as shared machines time unevenly). A page carrying a pack gives the
# pack's frames and song as the native tools play it, one carrying a pack with a show draws
# that show as quorrel-capture does, and one carrying a cut-off pack says so and starts nothing. Screenshots are left in build/web-stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/chromium.sh
started=$SECONDS

chromium_ready || { echo "web: Chromium is driven through chromedriver: apt-get install $chromium_packages"; exit 1; }
# chromedriver and Chromium find each other by the name localhost, which a bare chroot or
# container without an /etc/hosts cannot resolve.
getent hosts localhost >/dev/null ||
  { echo "web: this machine does not resolve the name localhost, which chromedriver needs to reach Chromium: add '127.0.0.1 localhost' to /etc/hosts"; exit 1; }

echo "web: building the page and the picture's unit tests for the browser"
scripts/build-web.sh --tests
page=dist/web/QuorrelCracktro.html

echo "web: the picture's unit tests, compiled for the browser, under Node.js"
command -v node >/dev/null || { echo "web: Node.js is needed: apt-get install nodejs"; exit 1; }
node build/web-tests/tests/gfx/gfx_tests.js --gtest_brief=1

echo "web: the worklet's door into Emscripten's glue, under Node.js"
node tests/web/worklet_door.js "$page"

native=build/tools
out=build/web-stage
echo "web: building the native tools in $native"
cmake --preset tools >/dev/null
cmake --build "$native" -j "$(nproc)" --target quorrel-capture quorrel-render quorrel-web-check quorrel-pack-fixture quorrel-make >/dev/null
rm -rf "$out"
mkdir -p "$out/site"

echo "web: the native frames and song"
for seed in 0 123; do
  "$native/tools/capture/quorrel-capture" --frames 0,419,1201,2000 --seed "$seed" --out "$out/seed-$seed"
  for file in "$out/seed-$seed"/frame-*.png; do
    cp "$file" "$out/frame-$seed-${file##*/frame-}"
  done
done
"$native/tools/render/quorrel-render" --out "$out/ten.wav" --seconds 10 2>/dev/null
"$native/tools/render/quorrel-render" --out "$out/ten-48000.wav" --seconds 10 --rate 48000 2>/dev/null

echo "web: a pack of another text and song, its native frames and song, and the page carrying it"
"$native/tools/check/quorrel-pack-fixture" --out "$out/own.qpack" --text "A PACK OF OUR OWN   " \
  --song ../shared/xm-corpus/songs/bitbout-title.xm
"$native/tools/capture/quorrel-capture" --pack "$out/own.qpack" --frames 0,419,1201 --out "$out/pack"
for file in "$out/pack"/frame-*.png; do
  cp "$file" "$out/pack-${file##*/}"
done
"$native/tools/render/quorrel-render" --pack "$out/own.qpack" --out "$out/pack-ten.wav" --seconds 10 2>/dev/null
# The same pack with a show of its own (version 2): the page draws that show.
"$native/tools/check/quorrel-pack-fixture" --out "$out/show.qpack" --text "A PACK OF OUR OWN   " \
  --song ../shared/xm-corpus/songs/bitbout-title.xm --show
"$native/tools/capture/quorrel-capture" --pack "$out/show.qpack" --frames 0,419,1201 --out "$out/show"
for file in "$out/show"/frame-*.png; do
  cp "$file" "$out/show-${file##*/}"
done
# A show that flashes, made all the same: the page shows the warning card, then the show.
{
  echo "scroller = []"
  for _ in 1 2 3 4 5 6; do
    printf '[[scene]]\neffect = "plasma"\nframes = 5\nlogo = false\npalette = ["#ffffff", "#ffffff"]\n'
    printf '[[scene]]\neffect = "starfield"\nframes = 5\nlogo = false\n'
  done
} >"$out/flashing.toml"
"$native/tools/make/quorrel-make" --show "$out/flashing.toml" --allow-flashes --out "$out/flashing.qpack" 2>/dev/null
"$native/tools/capture/quorrel-capture" --pack "$out/flashing.qpack" --frames 0 --out "$out/flashing"
cp "$out/flashing/frame-00000.png" "$out/flashing-frame-00000.png"
cp docs/warning-card.png "$out/warning-card.png"
python3 tests/web/expected_hashes.py "$out"/frame-*.png "$out/ten.wav" "$out/ten-48000.wav" \
  "$out"/pack-frame-*.png "$out/pack-ten.wav" "$out"/show-frame-*.png \
  "$out/flashing-frame-00000.png" "$out/warning-card.png" >"$out/expected.txt"
python3 tests/web/carry_pack.py "$page" "$out/flashing.qpack" "$out/site/flashing.html"
python3 tests/web/carry_pack.py "$page" "$out/own.qpack" "$out/site/carrying.html"
python3 tests/web/carry_pack.py "$page" "$out/show.qpack" "$out/site/showing.html"
# The worklet of a page carrying a pack plays the pack's song, not the built-in one.
node tests/web/worklet_door.js "$out/site/carrying.html"
head -c 3000 "$out/own.qpack" >"$out/cut.qpack"
python3 tests/web/carry_pack.py "$page" "$out/cut.qpack" "$out/site/cut.html"

# Another page showing the intro in an iframe, silent at first.
cat >"$out/site/host.html" <<'EOF'
<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A page with the intro inside</title></head>
<body style="margin: 0">
<iframe src="QuorrelCracktro.html?muted" width="640" height="400" allow="autoplay; fullscreen" style="border: 0"></iframe>
</body></html>
EOF

# A local web server on a port of its choosing, only on the loopback address.
cp "$page" "$out/site/"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$out/site" >"$out/http.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$out/http.log" | head -n1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "web: the local web server did not start"; cat "$out/http.log"; exit 1; }

echo "web: Chromium over http://127.0.0.1:$port/ and file://"
status=0
timeout 900 /usr/bin/python3 tests/web/web_stage.py \
  --http "http://127.0.0.1:$port/QuorrelCracktro.html" \
  --file "file://$(pwd)/$out/site/QuorrelCracktro.html" \
  --expected "$out/expected.txt" --out "$out" --native-check "$native/web/quorrel-web-check" \
  --pack-page "http://127.0.0.1:$port/carrying.html" --cut-pack-page "http://127.0.0.1:$port/cut.html" \
  --show-pack-page "http://127.0.0.1:$port/showing.html" \
  --flashing-page "http://127.0.0.1:$port/flashing.html" \
  --host-page "http://127.0.0.1:$port/host.html" || status=$?

raw=$(wc -c <"$page")
compressed=$(gzip -6 -c "$page" | wc -c)
echo "web: the page is $raw bytes, $compressed gzip-compressed (target under 200 KiB); screenshots in $out"
echo "web: stage took $((SECONDS - started)) s"
exit "$status"
