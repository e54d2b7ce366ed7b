#!/usr/bin/env bash
# Fuzzes the module loader and the replayer for about a minute under the address
# and undefined-behaviour sanitizers. Seeds: the built-in song and, where the
# shared folder exists, the module corpus. Any crash, leak or hang fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh

build=build/fuzz
seconds=${QUORREL_FUZZ_SECONDS:-60}

echo "fuzz: building xm_fuzzer (clang, address + undefined + libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build "$build" -j "$(nproc)" --target xm_fuzzer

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
echo "fuzz: no crash, leak or hang found"
