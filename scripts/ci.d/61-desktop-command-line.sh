#!/usr/bin/env bash
# The desktop program's command line and its refusals on a virtual X server: one line and
# status 1 without a display or without a sound device; --help and --version, and status 2
# with one line for an unknown option, opening nothing; a pack given as the only argument
# shows its intro (its title names the window), one after another argument is refused with
# status 2, and a cut-off one is refused in one line naming it, with status 1, before
# anything opens.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/desktop.sh
start_desktop_stage command-line

echo "-- run 1: no display"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$intro" 2>"$out/run1.err" || status=$?
echo "exit status $status, said: $(cat "$out/run1.err")"
[ "$status" = 1 ] || fail "without a display the exit status is $status, not 1"
[ "$(cat "$out/run1.err")" = "quorrel-intro: no display could be opened" ] ||
  fail "without a display it did not say exactly one line about the display"

echo "-- run 2: no sound device"
status=0
SDL_AUDIODRIVER=no-such-driver "$intro" 2>"$out/run2.err" || status=$?
echo "exit status $status, said: $(cat "$out/run2.err")"
[ "$status" = 1 ] || fail "without a sound device the exit status is $status, not 1"
[ "$(cat "$out/run2.err")" = "quorrel-intro: no sound device could be opened" ] ||
  fail "without a sound device it did not say exactly one line about the sound"

echo "-- run 3: --help, --version and an unknown option"
status=0
"$intro" --help >"$out/help.txt" 2>&1 || status=$?
[ "$status" = 0 ] && grep -q -- "--window" "$out/help.txt" || fail "--help: status $status, said $(head -n1 "$out/help.txt")"
status=0
version=$("$intro" --version) || status=$?
echo "--version: $version"
[[ $status = 0 && $version =~ ^quorrel-intro\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: status $status, said $version"
status=0
# Nothing is opened: not even without a display and a sound device does it fail otherwise.
env -u DISPLAY SDL_AUDIODRIVER=no-such-driver "$intro" --no-such-option >"$out/run3.out" 2>"$out/run3.err" || status=$?
echo "unknown option: exit status $status, said: $(cat "$out/run3.err")"
[ "$status" = 2 ] || fail "an unknown option gave exit status $status, not 2"
[ "$(wc -l <"$out/run3.err")" = 1 ] && [ ! -s "$out/run3.out" ] || fail "an unknown option did not give exactly one line on standard error"

echo "-- run 4: a pack given as the only argument, and a cut-off one"
"$build/tools/check/quorrel-pack-fixture" --out "$out/own.qpack" --title "Quorrel Pack Check" --text "A PACK OF OUR OWN"
"$intro" --window "$out/own.qpack" 2>"$out/run4.err" && status=0 || status=$?
[ "$status" = 2 ] || fail "a pack after another argument gave exit status $status, not 2"
SDL_DISKAUDIOFILE="$out/run4.raw" "$intro" "$out/own.qpack" 2>"$out/run4.err" &
intro_pid=$!
titled=""
for _ in $(seq 1 100); do
  titled=$(xdotool search --name '^Quorrel Pack Check$' 2>/dev/null | head -n1 || true)
  [ -n "$titled" ] && break
  sleep 0.1
done
[ -n "$titled" ] && echo "the pack's title names the window" || fail "no window titled by the pack within 10 s"
escape_and_wait
head -c 2000 "$out/own.qpack" >"$out/cut.qpack"
status=0
env -u DISPLAY SDL_AUDIODRIVER=no-such-driver "$intro" --pack "$out/cut.qpack" 2>"$out/run4.err" || status=$?
echo "a cut-off pack: exit status $status, said: $(cat "$out/run4.err")"
[ "$status" = 1 ] && [ "$(wc -l <"$out/run4.err")" = 1 ] && grep -q "^quorrel-intro: $out/cut.qpack: " "$out/run4.err" ||
  fail "a cut-off pack was not refused in one line naming it with exit status 1"

end_desktop_stage
