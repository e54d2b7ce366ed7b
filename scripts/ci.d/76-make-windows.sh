#!/usr/bin/env bash
# quorrel-make for Windows: cross-built 32- and 64-bit and statically linked, then run under
# Wine from a folder laid out as the Windows zip (the tool beside the stock exes and web/), it
# must make byte for byte the packs, exes and pages the Linux tool makes from the same inputs:
# a UTF-8 title and a file name outside ASCII among them. Under Wine it must also refuse an
# OUT that is one of its inputs and a missing stock file with status 2, say in one line that
# a video needs ffmpeg.exe, and, with a stand-in ffmpeg.exe on the PATH that counts what it is
# fed, hand it every byte of the picture and the sound. The 64-bit tool always runs; the 32-bit one, which the zip
# ships, runs where 32-bit Wine is installed (scripts/test.sh --wine32, and CI).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh
. scripts/lib/wine.sh

started=$(date +%s)
echo "-- building the stock exes, quorrel-make for Windows (both) and for the host"
scripts/build-windows.sh --jobs "$(nproc)" >/dev/null
for preset in mingw-i686 mingw-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$(nproc)" --target quorrel-make >/dev/null
done
cmake --preset tools >/dev/null
cmake --build build/tools -j "$(nproc)" --target quorrel-make >/dev/null
linux_tool=$PWD/build/tools/tools/make/quorrel-make

work=$(mktemp -d /tmp/quorrel-make-windows.XXXXXX)
cleanup() {
  stop_wine
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The zip's layout: the tool beside the stock exes and the page.
stock=$work/stock
mkdir -p "$stock/web" "$work/linux" "$work/windows" "$work/empty"
cp dist/QuorrelCracktro-x86.exe dist/QuorrelCracktro-x64.exe "$stock/"
if [ -f dist/web/QuorrelCracktro.html ]; then
  cp dist/web/QuorrelCracktro.html "$stock/web/"
else
  echo "   no dist/web/QuorrelCracktro.html (scripts/build-web.sh makes it): a small stock page stands in"
  printf '%s\n' '<!doctype html><html><head><title>QuorrelCracktro</title></head><body>' \
    '<script type="application/octet-stream" id="quorrel-pack"></script></body></html>' >"$stock/web/QuorrelCracktro.html"
fi
python3 tests/make/make_inputs.py "$work/in"

echo "-- a fresh Wine prefix"
make_wine_prefix "$work"

# The outputs compared: a name, then the arguments (OUT is added: linux/NAME or windows/NAME).
cases=(
  "pack.qpack|--text|in/text.txt|--logo|in/logo.png|--song|in/song.xm"
  "letters.exe|--text|in/letters.txt|--font|in/font.png|--glyphs|in/glyphs.txt|--logo|in/logo-key.png|--logo-key|FF00FF|--title|Ünïcode & <co>"
  "from-pack-x64.exe|--pack|linux/pack.qpack|--title|Second|--arch|x64"
  "page.html|--text|in/tëxt.txt|--title|Tom & \"Jerry\""
  "from-exe.qpack|--pack|linux/letters.exe|--song|in/song.xm"
)

# compare_with LOADER... : runs the Windows tool under the loader for every case and compares.
compare_with() {
  local entry name arguments linux_args status
  for entry in "${cases[@]}"; do
    IFS='|' read -r -a arguments <<<"$entry"
    name=${arguments[0]}
    arguments=("${arguments[@]:1}")
    if [ ! -f "$work/linux/$name" ]; then
      linux_args=("${arguments[@]}")
      (cd "$work" && "$linux_tool" "${linux_args[@]}" --stock "$stock" --out "linux/$name" 2>/dev/null) ||
        fail "the Linux tool did not make $name"
    fi
    rm -f "$work/windows/$name"
    status=0
    (cd "$work" && timeout 300 "$@" "$stock/quorrel-make.exe" "${arguments[@]}" --out "windows/$name" \
      >"$work/said.txt" 2>&1) || status=$?
    [ "$status" -eq 0 ] || { cat "$work/said.txt"; fail "$name: the Windows tool ended with $status"; }
    cmp -s "$work/linux/$name" "$work/windows/$name" ||
      fail "$name differs between the Linux and the Windows tool"
    echo "   $name: identical, $(stat -c %s "$work/linux/$name") bytes"
  done
}

# refusals LOADER... : what the Windows tool must refuse, with status 2 and nothing written.
refusals() {
  local said status before
  before=$(sha256sum "$work/windows/pack.qpack")
  status=0
  said=$(cd "$work" && "$@" "$stock/quorrel-make.exe" --pack windows/pack.qpack --out windows/pack.qpack 2>&1) || status=$?
  [ "$status" -eq 2 ] && [ "$(sha256sum "$work/windows/pack.qpack")" = "$before" ] ||
    fail "OUT naming an input gave status $status: $said"
  status=0
  said=$(cd "$work" && "$@" "$stock/quorrel-make.exe" --stock empty --out windows/none.exe 2>&1) || status=$?
  [ "$status" -eq 2 ] && printf '%s' "$said" | grep -q 'scripts/build-windows.sh' && [ ! -e "$work/windows/none.exe" ] ||
    fail "a missing stock exe gave status $status: $said"
  status=0
  said=$(cd "$work" && "$@" "$stock/quorrel-make.exe" --out windows/none.mkv --seconds 1 2>&1) || status=$?
  [ "$status" -eq 1 ] && [ "$(printf '%s\n' "$said" | tr -d '\r' | grep -c .)" -eq 1 ] &&
    printf '%s' "$said" | grep -q 'ffmpeg.exe' && [ -z "$(ls -A "$work/windows" | grep mkv)" ] ||
    fail "a video without ffmpeg.exe gave status $status: $said"
  echo "   refused: OUT naming an input, a missing stock exe; a video says it needs ffmpeg.exe"
}

# video LOADER... : a 60-frame video through the stand-in ffmpeg.exe, which writes the byte
# counts of the picture and the sound into the video's file.
video() {
  local said status
  status=0
  said=$(cd "$work" && WINEPATH="Z:${work//\//\\}\\ffmpeg" "$@" "$stock/quorrel-make.exe" \
    --out windows/video.mkv --frames 0-59 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "the video through the stand-in ffmpeg.exe gave status $status: $said"
  # 60 frames of 640x480x4 bytes; 60 x 735 sound frames of 4 bytes.
  [ "$(tr -d '\r' <"$work/windows/video.mkv")" = "$(printf 'picture 73728000\nsound 176400')" ] ||
    fail "the stand-in ffmpeg.exe was fed $(tr '\n' ' ' <"$work/windows/video.mkv")"
  echo "   a 60-frame video fed ffmpeg.exe every byte of its picture and sound"
}

echo "-- the 64-bit quorrel-make.exe under Wine against the Linux tool"
cp build/mingw-x64/tools/make/quorrel-make.exe "$stock/quorrel-make.exe"
compare_with "${wine64[@]}"
refusals "${wine64[@]}"
mkdir -p "$work/ffmpeg"
x86_64-w64-mingw32-g++ -municode -static -O2 -o "$work/ffmpeg/ffmpeg.exe" tests/make/stand_in_ffmpeg_win32.cpp
video "${wine64[@]}"

wine32_ready() {
  [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] &&
    dpkg-query -W -f='${db:Status-Abbrev}' wine32:i386 2>/dev/null | grep -q '^ii'
}
if wine32_ready; then
  echo "-- the 32-bit quorrel-make.exe (the one the zip ships) under 32-bit Wine"
  cp build/mingw-i686/tools/make/quorrel-make.exe "$stock/quorrel-make.exe"
  compare_with wine
  i686-w64-mingw32-g++ -municode -static -O2 -o "$work/ffmpeg/ffmpeg.exe" tests/make/stand_in_ffmpeg_win32.cpp
  video wine
else
  skip "the 32-bit quorrel-make.exe was not run: no 32-bit Wine here (scripts/test.sh --wine32 installs it)"
fi
echo "-- quorrel-make for Windows passed in $(( $(date +%s) - started )) s"
