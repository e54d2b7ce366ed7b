#!/usr/bin/env bash
# Builds and runs every test: the unit tests with GCC, again with clang under
# AddressSanitizer + UndefinedBehaviorSanitizer, then each stage in scripts/ci.d
# (thread sanitizer, fuzzing, cross builds, end-to-end runs) in name order. Ends with each
# step's wall time and every check that was skipped (a stage's SKIP lines and the unit
# tests' GTEST_SKIPs), also when a step fails.
# --wine32 also runs the 32-bit Windows exe under emulation, which CI always does: that stage
# adds the i386 architecture, qemu from backports, 32-bit Wine and a binfmt handler.
# --only WORD (repeatable) runs only the steps whose name contains WORD, e.g. --only gcc
# --only 45- to run the GCC unit tests and the 45 stages again.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: scripts/test.sh [--wine32] [--only WORD]..." >&2; exit 2; }
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --wine32) export QUORREL_WINE32=1; shift ;;
    --only) [ $# -ge 2 ] || usage; only+=("$2"); shift 2 ;;
    *) usage ;;
  esac
done

jobs=$(nproc)
mkdir -p build
export QUORREL_SKIP_LOG="$PWD/build/skips.txt"
: >"$QUORREL_SKIP_LOG"
. scripts/lib/skip.sh

# One row per step: name, seconds, result. The summary prints them on any exit.
step_rows=()
step_name=""
step_started=0
summary() {
  local status=$? row name seconds result total=0 skips
  if [ -n "$step_name" ]; then
    step_rows+=("$step_name"$'\t'"$((SECONDS - step_started))"$'\t'"FAILED")
  fi
  echo
  echo "== summary"
  printf '%-40s %8s  %s\n' step minutes result
  for row in ${step_rows[@]+"${step_rows[@]}"}; do
    IFS=$'\t' read -r name seconds result <<<"$row"
    total=$((total + seconds))
    printf '%-40s %8s  %s\n' "$name" "$(awk -v s="$seconds" 'BEGIN { printf "%.1f", s / 60 }')" "$result"
  done
  printf '%-40s %8s\n' total "$(awk -v s="$total" 'BEGIN { printf "%.1f", s / 60 }')"
  skips=$(grep -c . "$QUORREL_SKIP_LOG" || true)
  if [ "$skips" -eq 0 ]; then
    echo "skipped: nothing"
  else
    echo "skipped ($skips):"
    sed 's/^/  SKIP: /' "$QUORREL_SKIP_LOG"
  fi
  if [ "$status" -eq 0 ]; then echo "== all tests passed"; else echo "== FAILED${step_name:+ in: $step_name}"; fi
}
trap summary EXIT

# step NAME COMMAND...: runs one step under its name, timed; a failure ends the run.
step() {
  step_name=$1
  shift
  echo "== $step_name"
  step_started=$SECONDS
  QUORREL_STAGE=$step_name "$@"
  step_rows+=("$step_name"$'\t'"$((SECONDS - step_started))"$'\t'"passed")
  step_name=""
}

# Adds the tests ctest skipped (GTEST_SKIP) to the skip list, each with the first line of the
# reason it gave, from ctest's record of the run.
ctest_skips() {  # build folder, ctest's output
  local dir=$1 output=$2 record=$1/Testing/Temporary/LastTest.log
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$output" | while IFS= read -r test; do
    reason=$(awk -v test="$test" '
      /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
      name == test && want { print; exit }
      name == test && /: Skipped$/ { want = 1 }' "$record" 2>/dev/null)
    skip "$test: ${reason:-no reason given}"
  done
}

unit_tests() {  # preset, ctest's timeout per test in seconds
  local preset=$1 timeout=$2 dir=build/$1 status=0
  cmake --preset "$preset" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout "$timeout" 2>&1 |
    tee "$dir/ctest-output.txt" || status=$?
  ctest_skips "$dir" "$dir/ctest-output.txt"
  return "$status"
}

# Whether --only lets a step run.
chosen() {
  local word
  [ ${#only[@]} -eq 0 ] && return 0
  for word in "${only[@]}"; do [[ $1 == *"$word"* ]] && return 0; done
  return 1
}

step dependencies scripts/install-deps.sh test
! chosen "unit tests (gcc, release)" || step "unit tests (gcc, release)" unit_tests gcc 600
! chosen "unit tests (clang, asan + ubsan)" || step "unit tests (clang, asan + ubsan)" unit_tests asan-ubsan 900
for stage in scripts/ci.d/*.sh; do
  [ -e "$stage" ] || continue
  name=$(basename "$stage" .sh)
  ! chosen "$name" || step "$name" bash "$stage"
done
