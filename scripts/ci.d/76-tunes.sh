#!/usr/bin/env bash
# Every tracker's tune in the made outputs: a MOD, an S3M and an IT song of the module corpus
# (read from ../shared at run time) made by quorrel-make into packs and pages, whose page's
# ?test=audio gives the very samples quorrel-render --pack gives; the IT song made into the
# x64 exe plays under Wine with its sound against quorrel-render --pack at a correlation of
# 0.99 or more, and Escape ends it with status 0. Runs after the make stage, whose tools,
# stock exe and page it uses.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/chromium.sh
. scripts/lib/skip.sh
started=$SECONDS

corpus=../shared/module-corpus
out=build/tunes-stage
host=build/tools
songs=(mod/songs/bassoon-Tinytune.mod s3m/songs/aztracker-ccity12.s3m it/songs/libxmp-4th_Symmetriad.it)
fail() { echo "FAIL: $*"; exit 1; }

if [ ! -d "$corpus" ]; then
  skip "the tune formats in the made outputs: there is no module corpus at $corpus"
  exit 0
fi
echo "tunes: the tools in $host, the stock exe and page (dist/)"
cmake --preset tools >/dev/null
cmake --build "$host" -j "$(nproc)" --target quorrel-make quorrel-render >/dev/null
make_tool=$host/tools/make/quorrel-make
render=$host/tools/render/quorrel-render
[ -f dist/QuorrelCracktro-x64.exe ] && [ -f dist/web/QuorrelCracktro.html ] ||
  fail "the stock exe and page are missing from dist/: the make stage builds them first"
chromium_ready || fail "the pages are checked in Chromium through chromedriver: apt-get install $chromium_packages"

rm -rf "$out"
mkdir -p "$out"
for song in "${songs[@]}"; do
  if [ ! -f "$corpus/$song" ]; then
    skip "${song##*/}: not in $corpus"
    continue
  fi
  name=${song##*/}
  name=${name%.*}
  mkdir -p "$out/$name"
  "$make_tool" --song "$corpus/$song" --out "$out/$name.qpack" --quiet
  "$make_tool" --song "$corpus/$song" --stock dist --out "$out/$name.html" --quiet
  "$render" --pack "$out/$name.qpack" --out "$out/$name/ten.wav" --seconds 10 --quiet
  python3 tests/web/expected_hashes.py "$out/$name/ten.wav" | sed "s|$out/$name/||" >"$out/$name/expected.txt"
  status=0
  timeout 300 /usr/bin/python3 tests/web/pack_page.py --page "file://$PWD/$out/$name.html" \
    --expected "$out/$name/expected.txt" --title QuorrelCracktro --frames "" >"$out/$name/page.log" 2>&1 || status=$?
  echo "tunes: ${song##*/} in the page"
  sed 's/^/   /' "$out/$name/page.log"
  [ "$status" -eq 0 ] || fail "the page carrying ${song##*/} did not give quorrel-render --pack's samples"
done

it_song=$corpus/it/songs/libxmp-4th_Symmetriad.it
if [ -f "$it_song" ]; then
  echo "tunes: the IT song in the x64 exe under Wine"
  "$make_tool" --song "$it_song" --stock dist --arch x64 --out "$out/it-x64.exe" --quiet
  . scripts/lib/wine-run.sh
  start_wine_run --pack "$out/libxmp-4th_Symmetriad.qpack"
  start_intro "${wine64[@]}" "$root/$out/it-x64.exe"
  sleep_until_second 12
  xdotool mousemove 320 240 key Escape
  expect_exit_zero "Escape"
  check_sound without-silence
fi
echo "tunes: stage took $((SECONDS - started)) s"
