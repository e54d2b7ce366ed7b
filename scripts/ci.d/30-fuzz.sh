#!/usr/bin/env bash
# Fuzzes the module loader and the replayer, then the pack reader and the exe's pack
# lookup, for about a minute each under the address and undefined-behaviour sanitizers.
# Seeds: the built-in song and, where the shared folder exists, the module corpus; for
# packs, the built-in and a small pack and a small carried exe that the build writes.
# Any crash, leak or hang fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh

build=build/fuzz
seconds=${QUORREL_FUZZ_SECONDS:-60}

echo "fuzz: building xm_fuzzer and pack_fuzzer (clang, address + undefined + libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build "$build" -j "$(nproc)" --target xm_fuzzer pack_fuzzer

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

# The built-in pack is about 300 KB; the length limit keeps that seed whole.
pack_work="$build/pack-corpus"
rm -rf "$pack_work"
mkdir -p "$pack_work"
echo "fuzz: reading arbitrary packs and exes for ${seconds}s (seeds: $build/tests/fuzz/pack-seeds)"
"$build/tests/fuzz/pack_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=400000 -print_final_stats=1 -artifact_prefix="$build/pack-" \
  "$pack_work" "$build/tests/fuzz/pack-seeds"
echo "fuzz: no crash, leak or hang found"
