# shellcheck shell=bash
# The Windows exes' end-to-end runs under Wine, shared by 50-windows.sh (64-bit) and
# 55-windows32.sh (32-bit, emulated): the host's reference renderer and audio checker, a
# 640x480x24 virtual screen, a fresh Wine prefix whose sound goes to a file, and the checks on
# the running intro (75-make.sh runs the exe it made through it too). Sourced by a stage from
# the repository root.
. scripts/lib/xvfb.sh
. scripts/lib/wine.sh

root=$PWD
host=build/tools

work=""
app_pid=""
stop_wine_run() {
  stop_wine
  stop_xvfb
  [ -n "$work" ] && rm -rf "$work"
}

# Builds the host's quorrel-render and quorrel-audio-compare (in the shared tools build) and
# renders the reference (the built-in song, or with "--pack FILE" a pack's); starts the virtual
# screen and makes the prefix, with ALSA's default output written to $work/capture.raw.
start_wine_run() {
  echo "-- building the reference renderer and the audio checker for the host"
  cmake --preset tools >/dev/null
  cmake --build "$host" -j "$(nproc)" --target quorrel-render quorrel-audio-compare >/dev/null

  work=$(mktemp -d /tmp/quorrel-wine.XXXXXX)
  trap stop_wine_run EXIT
  "$host"/tools/render/quorrel-render --out "$work/reference.wav" --seconds 90 "$@" 2>/dev/null

  echo "-- starting a 640x480x24 virtual screen and a fresh Wine prefix"
  start_xvfb 640x480x24 "$work/xvfb"
  # ALSA's default output becomes a raw file of what Wine plays (16-bit stereo, 44,100 Hz); the
  # prefix's HOME is $work/home.
  mkdir -p "$work/home"
  cat >"$work/home/.asoundrc" <<ALSA
pcm.!default {
  type file
  slave.pcm "null"
  file "$work/capture.raw"
  format "raw"
}
ALSA
  local start
  start=$(date +%s)
  make_wine_prefix "$work"
  # Sound through ALSA only; windows Wine does not hand to a window manager (there is none,
  # and waiting for one would hold every window change up by 2 s).
  "${wine64[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
  "${wine64[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  echo "   prefix ready in $(( $(date +%s) - start )) s"
}

# Starts the intro (the command in the arguments) and waits at most $window_wait seconds
# (default 60) for its window, titled $window_title (default QuorrelCracktro, the built-in
# intro's; a pack names its own); window_at is then the time it appeared, window_ms how long
# that took.
window_at=0
window_ms=0
start_intro() {
  local tries=$(( ${window_wait:-60} * 2 )) t0 title=${window_title:-QuorrelCracktro}
  rm -f "$work/capture.raw"
  t0=$(date +%s%N)
  "$@" >"$work/intro.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 1 "$tries"); do
    if xdotool search --name "^$title\$" >/dev/null 2>&1; then
      window_at=$(date +%s%N)
      window_ms=$(( (window_at - t0) / 1000000 ))
      return 0
    fi
    if ! kill -0 "$app_pid" 2>/dev/null; then
      local code=0
      wait "$app_pid" || code=$?
      echo "FAIL: the intro ended with status $code before its window appeared; its last output:"
      tail -n 20 "$work/intro.log" | sed 's/^/   /'
      exit 1
    fi
    sleep 0.5
  done
  echo "FAIL: no $title window within ${window_wait:-60} s"
  exit 1
}
seconds_since_window() { echo $(( ($(date +%s%N) - window_at) / 1000000000 )); }
sleep_until_second() {  # sleeps until $1 s after the window appeared
  local left_ms=$(( $1 * 1000 - ($(date +%s%N) - window_at) / 1000000 ))
  [ "$left_ms" -le 0 ] || sleep "$(printf '%d.%03d' $((left_ms / 1000)) $((left_ms % 1000)))"
}

# Waits at most $1 s (default 2) for the intro to end; prints its exit code and the time taken.
expect_exit_zero() {
  local what=$1 limit=${2:-2} t0 rc elapsed
  t0=$(date +%s%N)
  for _ in $(seq 1 $((limit * 100))); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.01; done
  elapsed=$(( ($(date +%s%N) - t0) / 1000000 ))
  if kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    echo "FAIL: still running $limit s after $what"
    exit 1
  fi
  rc=0
  wait "$app_pid" || rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc after $what"; exit 1; }
  echo "   $what: exit code 0 after $elapsed ms"
}

fraction() {  # image, crop geometry, ImageMagick operators turning wanted pixels white
  local image=$1 crop=$2
  shift 2
  convert "$image" -crop "$crop" +repage "$@" -format '%[fx:mean]' info:
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Judges a screenshot: screen_figures says what it measured, screen_fault what is missing
# (empty when the logo, the coloured scroller and the scene all show).
judge_screen() {
  local image=$1 lit logo colourful colours
  lit=$(fraction "$image" 640x480+0+0 -colorspace gray -threshold 6%)
  logo=$(fraction "$image" 640x110+0+20 -colorspace gray -threshold 6%)
  colourful=$(fraction "$image" 640x160+0+320 -colorspace HSL -channel G -separate -threshold 50%)
  colours=$(convert "$image" -format '%k' info:)
  screen_figures="lit $lit, logo band lit $logo, saturated in the lower band $colourful, $colours colours"
  screen_fault=""
  if ! at_least "$lit" 0.15; then screen_fault="the screen is (nearly) black"
  elif ! at_least "$logo" 0.40; then screen_fault="no logo at the top of the screen"
  elif ! at_least "$colourful" 0.005; then screen_fault="no coloured scroller glyphs below the logo"
  elif ! at_least "$colours" 100; then screen_fault="too few colours for logo, scroller and scene"
  fi
}

# Takes a screenshot $1 s after the window appeared and, while it lacks part of the picture,
# once a second more until $2 s; the last one is kept as build/$3 when $3 is given.
check_picture() {
  local first=$1 last=$2 keep=${3:-}
  sleep_until_second "$first"
  while :; do
    import -window root "$work/screen.png"
    judge_screen "$work/screen.png"
    [ -z "$screen_fault" ] && break
    [ "$(seconds_since_window)" -ge "$last" ] && break
    sleep 1
  done
  [ -z "$keep" ] || cp "$work/screen.png" "$root/build/$keep"
  echo "   screen after $(seconds_since_window) s: $screen_figures"
  [ -z "$screen_fault" ] || { echo "FAIL: $screen_fault"; exit 1; }
}

# The sound the last run played against the reference rendering. With "without-silence" both
# lose their all-zero frames first. The capture's sink takes whatever Wine writes at once, so
# Wine fills every 10 ms period its device thread misses with silence of its own, and a thread
# held up by emulation or a busy machine misses some. Cutting the all-zero frames out of both
# sides takes that fill out and leaves the music in order: a wrong, stale or skipped block
# still shows.
check_sound() {
  local capture=$work/capture.raw reference=$work/reference.wav
  [ -s "$capture" ] || { echo "FAIL: nothing was played"; exit 1; }
  if [ "${1:-}" = without-silence ]; then
    python3 - "$capture" "$reference" "$work/capture-sounding.raw" "$work/reference-sounding.wav" <<'PY' | sed 's/^/   /'
import array, sys, wave

def sounding(data):  # the 16-bit stereo frames that are not all zero, as 32-bit words
    frames = array.array("I")
    frames.frombytes(data[: len(data) // 4 * 4])
    kept = array.array("I", filter(None, frames))
    return kept, len(frames) - len(kept)

capture, reference, capture_out, reference_out = sys.argv[1:5]
with open(capture, "rb") as f:
    kept, capture_silent = sounding(f.read())
with open(capture_out, "wb") as f:
    f.write(kept.tobytes())
with wave.open(reference) as w:
    params = w.getparams()
    kept, reference_silent = sounding(w.readframes(w.getnframes()))
with wave.open(reference_out, "wb") as w:
    w.setparams(params)
    w.writeframes(kept.tobytes())
print(f"silent frames left out: {capture_silent} captured, {reference_silent} in the reference")
PY
    capture=$work/capture-sounding.raw reference=$work/reference-sounding.wav
  fi
  "$host"/tools/check/quorrel-audio-compare "$capture" "$reference" | sed 's/^/   /'
}
