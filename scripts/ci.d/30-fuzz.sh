#!/usr/bin/env bash
# Fuzzes the module loader and the replayer for about a minute under the address
# and undefined-behaviour sanitizers. Seeds: the built-in song and, where the
# shared folder exists, the module corpus. Any crash, leak or hang fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/fuzz
seconds=${QUORREL_FUZZ_SECONDS:-60}

echo "fuzz: building xm_fuzzer (clang, address + undefined + libFuzzer)"
cmake -S . -B "$build" -G Ninja -DQUORREL_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORREL_SANITIZE=address,undefined -DQUORREL_FUZZ=ON \
  -DQUORREL_BENCH=OFF -DQUORREL_TOOLS=OFF -DQUORREL_SDL=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target xm_fuzzer

work="$build/corpus"
rm -rf "$work"
mkdir -p "$work"
seeds=("$work")
[ -f assets/song.xm ] && cp assets/song.xm "$work/"
if [ -d ../shared/xm-corpus ]; then
  seeds+=(../shared/xm-corpus/songs ../shared/xm-corpus/tests ../shared/xm-corpus/odd)
fi

echo "fuzz: loading and playing arbitrary modules for ${seconds}s (seeds: ${seeds[*]})"
"$build/tests/fuzz/xm_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/" "${seeds[@]}"
echo "fuzz: no crash, leak or hang found"
