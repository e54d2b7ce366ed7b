# shellcheck shell=bash
# The desktop program's end-to-end stages (60-desktop-*.sh to 64-desktop-*.sh): quorrel-intro
# and the host tools they use built in the shared tools build, a virtual screen wider than
# 4:3 (so the picture has black bars beside it), SDL's disk audio and software renderer, and
# the waits and checks the stages share. A stage sources it from the repository root, calls
# start_desktop_stage NAME, counts each failed check with fail and ends with
# end_desktop_stage, so one run reports every check that failed.
. scripts/lib/xvfb.sh
. scripts/lib/proc.sh

build=build/tools
intro=$build/app/quorrel-intro
check=tools/check
out=""
intro_pid=""
failures=0
desktop_stage=""

stop_desktop_stage() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
  stop_xvfb
}

# start_desktop_stage NAME: builds what the stages run, empties build/desktop-e2e/NAME (the
# stage's screenshots, recordings and messages; $out) and starts a 1280x720 virtual screen.
start_desktop_stage() {
  desktop_stage=$1
  echo "-- building quorrel-intro, quorrel-render and quorrel-audio-compare in $build"
  cmake --preset tools >/dev/null
  cmake --build "$build" -j 2 --target quorrel-intro quorrel-render quorrel-audio-compare quorrel-pack-fixture >/dev/null
  out=build/desktop-e2e/$desktop_stage
  rm -rf "$out"
  mkdir -p "$out"
  trap stop_desktop_stage EXIT
  start_xvfb 1280x720x24 "$out"
  echo "-- virtual screen $DISPLAY, 1280x720"
  # SDL's disk audio driver writes the sound to a file at the pace it would play. With no GPU,
  # SDL's software renderer presenting straight to X is far cheaper than GL on llvmpipe.
  export SDL_AUDIODRIVER=disk SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
}

# Ends the stage: with status 1 when a check failed.
end_desktop_stage() {
  if [ "$failures" -ne 0 ]; then
    echo "desktop end to end ($desktop_stage): $failures check(s) failed"
    exit 1
  fi
  echo "desktop end to end ($desktop_stage): all checks passed"
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The reference the recorded sound is held to: the built-in song's first 30 s, in
# $out/reference.wav.
render_reference() {
  "$build/tools/render/quorrel-render" --out "$out/reference.wav" --seconds 30 >/dev/null
}

# Waits up to $2 seconds for process $1 (a child of this shell) to end; sets exit_status
# ("timeout" when it did not end) and exit_ms, how long it took.
wait_for_exit() {
  local pid=$1 limit_ms=$(($2 * 1000)) start now
  start=$(date +%s%N)
  exit_status=timeout
  while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s%N)
    exit_ms=$(((now - start) / 1000000))
    [ "$exit_ms" -gt "$limit_ms" ] && return 0
    sleep 0.02
  done
  exit_status=0
  wait "$pid" || exit_status=$?
  now=$(date +%s%N)
  exit_ms=$(((now - start) / 1000000))
}

# Checks the --stats line in file $1 (its only line, or its last with $2 = last): 60 steps
# per second within half a step.
check_stats() {
  local file=$1 line
  line=$(tail -n1 "$file")
  if [ "${2:-}" != last ] && [ "$(wc -l <"$file")" != 1 ]; then
    fail "the program printed more than its figures: $(cat "$file")"
  fi
  echo "$line"
  if ! [[ $line =~ ^quorrel-intro:\ [0-9]+\ steps\ in\ [0-9.]+\ s\ =\ ([0-9.]+)\ steps/s,\ refresh\ .+,\ pacing\ (vsync|clock),\ [0-9]+\ skipped$ ]]; then
    fail "no --stats line: $line"
    return
  fi
  awk -v r="${BASH_REMATCH[1]}" 'BEGIN { exit !(r >= 59.5 && r <= 60.5) }' ||
    fail "the picture ran ${BASH_REMATCH[1]} steps per second, not 60"
}

# Sends Escape and expects the program to end with status 0 within 2 s.
escape_and_wait() {
  xdotool key Escape
  wait_for_exit "$intro_pid" 2
  intro_pid=""
  echo "Escape: exit status $exit_status after $exit_ms ms"
  [ "$exit_status" = 0 ] || fail "Escape did not end the program with status 0 within 2 s"
}

# Sleeps until $1 seconds after $started (a date +%s%N the stage took when it started the
# program).
at() {
  local now
  now=$(date +%s%N)
  local wait_ms=$(($1 * 1000 - (now - started) / 1000000))
  [ "$wait_ms" -gt 0 ] && sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
  return 0
}
