#!/usr/bin/env bash
# The same pixels and samples on 64-bit ARM: the core, the unit tests and the tools are
# cross-built for aarch64 with Debian's cross compiler, statically linked, and run under
# qemu-aarch64 in user mode (no binfmt handler, no ARM library tree). The unit tests run
# there through ctest; the built-in song, frames of the picture and a few corpus modules
# must hash as the x86-64 build's do.
# The ARM build has no libpng, so quorrel-capture stays out of it: frames are compared by
# quorrel-web-check's SHA-256 of their R,G,B bytes, and the frame tests name a differing
# frame by its hash.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/skip.sh

stage_start=$(date +%s)
missing=()
for tool in aarch64-linux-gnu-g++ aarch64-linux-gnu-readelf qemu-aarch64; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=("/usr/src/googletest")
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: missing ${missing[*]}; scripts/install-deps.sh test installs scripts/deps/test-arm64.txt"
  exit 1
fi
jobs=$(nproc)
host=build/tools
arm=build/aarch64
since() { echo $(( $(date +%s) - $1 )); }

echo "arm64: building quorrel-render and quorrel-web-check for x86-64"
start=$(date +%s)
cmake --preset tools >/dev/null
cmake --build "$host" -j "$jobs" --target quorrel-render quorrel-web-check >/dev/null
echo "   done in $(since "$start") s"

echo "arm64: cross-building the core, the unit tests and the tools for aarch64"
start=$(date +%s)
cmake --preset aarch64 >/dev/null
# Everything the build holds: the test suites (their tests are listed by running them under
# qemu), quorrel-render, quorrel-web-check and the manual pages the tools' --help makes.
cmake --build "$arm" -j "$jobs" >/dev/null
echo "   done in $(since "$start") s"
render_host=$host/tools/render/quorrel-render
check_host=$host/web/quorrel-web-check
render_arm=$arm/tools/render/quorrel-render
check_arm=$arm/web/quorrel-web-check
for program in "$render_arm" "$check_arm" "$arm/tests/intro/intro_tests"; do
  header=$(aarch64-linux-gnu-readelf -h "$program" | sed -n 's/^ *Machine: *//p')
  [ "$header" = AArch64 ] || { echo "FAIL: $program is built for '$header', not AArch64"; exit 1; }
  ! aarch64-linux-gnu-readelf -l "$program" | grep -q INTERP ||
    { echo "FAIL: $program is dynamically linked"; exit 1; }
done
echo "   $(qemu-aarch64 --version | head -n1); the programs are static AArch64 executables"

work=$(mktemp -d /tmp/quorrel-arm64.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "arm64: unit tests under qemu-aarch64"
start=$(date +%s)
if ! ctest --test-dir "$arm" --output-on-failure -j "$jobs" --timeout 900 >"$work/ctest.log" 2>&1; then
  cat "$work/ctest.log"
  echo "FAIL: unit tests under qemu-aarch64"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/ctest.log" | sed 's/^/   /'
echo "   done in $(since "$start") s"
status=0
same() {  # what, x86-64 digest, aarch64 digest
  if [ "$2" = "$3" ]; then
    echo "   $1: $2"
  else
    echo "FAIL: $1 differs: x86-64 $2, aarch64 $3"
    status=1
  fi
}
digest() { sha256sum "$1" | cut -d' ' -f1; }

echo "arm64: the built-in song, 120 s"
start=$(date +%s)
"$render_host" --out "$work/host.wav" --seconds 120 2>/dev/null || { echo "FAIL: x86-64 quorrel-render"; exit 1; }
qemu-aarch64 "$render_arm" --out "$work/arm.wav" --seconds 120 2>/dev/null || { echo "FAIL: aarch64 quorrel-render"; exit 1; }
same "built-in song" "$(digest "$work/host.wav")" "$(digest "$work/arm.wav")"
echo "   done in $(since "$start") s"

# The frames the frame tests pin (each scene and the switches between them) at start-up tick
# count 0, and one at another tick count, which moves the random cursor.
echo "arm64: frames of the picture"
start=$(date +%s)
for pick in 0:0 300:0 419:0 430:0 900:0 1201:0 419:4321; do
  frame=${pick%:*} seed=${pick#*:}
  same "frame $frame at seed $seed" "$("$check_host" --frame "$frame" --seed "$seed")" \
    "$(qemu-aarch64 "$check_arm" --frame "$frame" --seed "$seed")"
done
echo "   done in $(since "$start") s"

# Real songs that between them use 16-bit and ping-pong samples, volume and panning
# envelopes, the Amiga frequency table, up to 32 channels and most effects; one of them names
# a pattern it does not store.
corpus=../shared/xm-corpus/songs
modules=(libxmp-roadblas.xm milkytracker-theday.xm frozenbubble-introzik.xm
  ndsexamples-keyg-subtonal.xm raylib-2t2m_spa.xm pacianadones-game.xm)
if [ ! -d "$corpus" ]; then
  skip "the corpus modules: there is no module corpus at $corpus"
else
  echo "arm64: ${#modules[@]} corpus modules, 20 s each"
  start=$(date +%s)
  for module in "${modules[@]}"; do
    if [ ! -f "$corpus/$module" ]; then
      skip "$module: not in $corpus"
      continue
    fi
    rm -f "$work/host.wav" "$work/arm.wav"
    if ! "$render_host" --out "$work/host.wav" --seconds 20 "$corpus/$module" 2>"$work/why" ||
      ! qemu-aarch64 "$render_arm" --out "$work/arm.wav" --seconds 20 "$corpus/$module" 2>"$work/why"; then
      echo "FAIL: $module was not rendered: $(tail -n 1 "$work/why")"
      status=1
      continue
    fi
    same "$module" "$(digest "$work/host.wav")" "$(digest "$work/arm.wav")"
  done
  echo "   done in $(since "$start") s"
fi

[ "$status" -eq 0 ] || exit 1
echo "arm64: aarch64 gives the x86-64 build's samples and pixels ($(since "$stage_start") s)"
