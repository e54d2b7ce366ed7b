#!/usr/bin/env bash
# Fuzzes the module loaders (XM, and MOD, S3M and IT for 30 s) and the replayer, the pack reader and the exe's pack lookup,
# the PNG, logo and font importers, and the text and glyph-table importers, for about a
# minute each under the address and undefined-behaviour sanitizers. Seeds: the built-in
# song and, where the shared folder exists, the module corpus; for packs, the built-in, a
# small and the example intro's pack and carried exes, whole and cut off, and packs with
# shows, that the build writes; the import tests' PNGs, the example's logo, a truncated one and a JPEG named .png;
# the example's text, texts and a glyph table made here.
# Any crash, leak or hang fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh

build=build/fuzz
seconds=${QUORREL_FUZZ_SECONDS:-60}

mod_seconds=${QUORREL_MOD_FUZZ_SECONDS:-30}

echo "fuzz: building xm_fuzzer, mod_fuzzer, pack_fuzzer, png_fuzzer and text_fuzzer (clang, address + undefined + libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build "$build" -j 6 --target xm_fuzzer mod_fuzzer pack_fuzzer png_fuzzer text_fuzzer

work="$build/corpus"
rm -rf "$work"
mkdir -p "$work"
seeds=("$work")
[ -f assets/song.xm ] && cp assets/song.xm "$work/"
for folder in songs tests odd; do
  if [ -d "../shared/xm-corpus/$folder" ]; then
    seeds+=("../shared/xm-corpus/$folder")
  else
    skip "no seeds from ../shared/xm-corpus/$folder (absent): fuzzing starts from the built-in song alone"
  fi
done

echo "fuzz: loading and playing arbitrary modules for ${seconds}s (seeds: ${seeds[*]})"
"$build/tests/fuzz/xm_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/" "${seeds[@]}"

# MOD, S3M and IT files: the module corpus's songs and tests of each and the odd files that
# are any of them, read from the shared folder where they are (every odd one must be refused
# or play cleanly).
mod_work="$build/mod-corpus"
rm -rf "$mod_work"
mkdir -p "$mod_work"
mod_seeds=("$mod_work")
for format in mod s3m; do
  for folder in songs tests; do
    if [ -d "../shared/module-corpus/$format/$folder" ]; then
      mod_seeds+=("../shared/module-corpus/$format/$folder")
    else
      skip "no ${format^^} seeds from ../shared/module-corpus/$format/$folder (absent)"
    fi
  done
done
# IT files take the same way in: the corpus's IT songs and tests and its odd IT files.
for folder in songs tests; do
  if [ -d "../shared/module-corpus/it/$folder" ]; then
    mod_seeds+=("../shared/module-corpus/it/$folder")
  else
    skip "no IT seeds from ../shared/module-corpus/it/$folder (absent)"
  fi
done
if compgen -G "../shared/module-corpus/odd/*.mod" >/dev/null || compgen -G "../shared/module-corpus/odd/*.it" >/dev/null ||
  compgen -G "../shared/module-corpus/odd/*.s3m" >/dev/null; then
  odd_seeds="$build/mod-odd-seeds"
  rm -rf "$odd_seeds"
  mkdir -p "$odd_seeds"
  for f in ../shared/module-corpus/odd/*.mod ../shared/module-corpus/odd/*.it ../shared/module-corpus/odd/*.s3m; do
    [ -e "$f" ] && ln -s "$(realpath "$f")" "$odd_seeds/"
  done
  mod_seeds+=("$odd_seeds")
fi
echo "fuzz: loading and playing arbitrary MOD, S3M and IT files for ${mod_seconds}s (seeds: ${mod_seeds[*]})"
"$build/tests/fuzz/mod_fuzzer" -max_total_time="$mod_seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=262144 -print_final_stats=1 -artifact_prefix="$build/mod-" "${mod_seeds[@]}"

# The built-in pack is about 300 KB; the length limit keeps that seed whole.
pack_work="$build/pack-corpus"
rm -rf "$pack_work"
mkdir -p "$pack_work"
echo "fuzz: reading arbitrary packs and exes for ${seconds}s (seeds: $build/tests/fuzz/pack-seeds)"
"$build/tests/fuzz/pack_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=400000 -print_final_stats=1 -artifact_prefix="$build/pack-" \
  "$pack_work" "$build/tests/fuzz/pack-seeds"

echo "fuzz: importing arbitrary PNGs as logos and font sheets for ${seconds}s"
pngs="$build/png-corpus"
rm -rf "$pngs"
mkdir -p "$pngs"
cp tests/import/png/*.png examples/starlight/logo.png "$pngs/"
head -c 4000 examples/starlight/logo.png >"$pngs/cut-logo.png"
printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9' >"$pngs/jpeg-named.png"
"$build/tests/fuzz/png_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=32768 -print_final_stats=1 -artifact_prefix="$build/png-" "$pngs"

echo "fuzz: importing arbitrary texts and glyph tables for ${seconds}s"
texts="$build/text-corpus"
rm -rf "$texts"
mkdir -p "$texts"
head -c 2000 assets/scroll_text.txt >"$texts/built-in-text"
cp examples/starlight/scroll.txt "$texts/example-text"
printf 'Hello, world!\r\nCaf\xc3\xa9 \xe2\x82\xac ~\rnext\tline\n' >"$texts/mixed"
printf '\xef\xbb\xbfA\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80' >"$texts/malformed"
# The built-in glyph table with each row's character (its comment's last column) as a sixth.
awk '!/^#/ {print $1, $2, $3, $4, $5, $8}' assets/glyph_table.txt >"$texts/glyph-table"
printf '0 1 8 8 0 U+0020\r\n8 1 8 8 0 U+23 # hash\n16 1 8 8 0 \xc3\xa9\n' >"$texts/glyph-table-escapes"
"$build/tests/fuzz/text_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/text-" "$texts"
echo "fuzz: no crash, leak or hang found"
