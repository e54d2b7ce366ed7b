#!/usr/bin/env bash
# Every tool refuses a bad command line the same way: status 2, one line on standard error,
# "TOOL: OPTION VALUE: reason (see TOOL --help)", no usage text after it, and nothing
# written. Every tool answers --help (-h) and --version on standard output with status 0,
# also among arguments it would refuse.
# Usage: option_refusals_test.sh WORK-DIR TOOL=PATH...   (a tool not given is not tried)
set -uo pipefail
work=$1
shift
declare -A path
for pair in "$@"; do path[${pair%%=*}]=${pair#*=}; done
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
: >a.wav
: >b.wav
failures=0
settings=(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)

# --help, -h and --version, first, last or after a bad option: the help or the version only.
for tool in "${!path[@]}"; do
  for arguments in "--help" "-h" "--bogus --help" "--help --bogus" "--version" "--bogus --version" "--version --out"; do
    read -r -a argv <<<"$arguments"
    env "${settings[@]}" "${path[$tool]}" "${argv[@]}" >stdout.txt 2>stderr.txt
    status=$?
    first=$(head -n 1 stdout.txt)
    if [[ "$arguments" == *--version* ]]; then want="$tool [0-9]*"; else want="usage: $tool *"; fi
    # shellcheck disable=SC2053  # the wanted line is a pattern
    if [ "$status" -ne 0 ] || [ -s stderr.txt ] || [[ "$first" != $want ]]; then
      echo "FAIL: $tool $arguments: status $status, first line '$first', said: $(cat stderr.txt)" >&2
      failures=$((failures + 1))
    fi
    rm -f stdout.txt stderr.txt
  done
done

# tool | environment (NAME=VALUE or -) | the line between "TOOL: " and " (see TOOL --help)",
# or after ~ what a line found once the command line was taken (no hint then) must say |
# arguments
while IFS='|' read -r tool environment expected arguments; do
  [ -z "$tool" ] || [ "${tool:0:1}" = "#" ] && continue
  [ -n "${path[$tool]:-}" ] || continue
  read -r -a argv <<<"$arguments"
  environment_given=("${settings[@]}")
  [ "$environment" = - ] || environment_given+=("$environment")
  before=$(ls -A | sort)
  env "${environment_given[@]}" "${path[$tool]}" "${argv[@]}" >stdout.txt 2>stderr.txt
  status=$?
  said=$(cat stderr.txt)
  lines=$(wc -l <stderr.txt)
  what="$tool $environment $arguments"
  problem=""
  if [ "$status" -ne 2 ]; then
    problem="status $status, not 2"
  elif [ "$lines" -ne 1 ]; then
    problem="$lines lines, not one"
  elif [ "${expected:0:1}" = "~" ] && [[ "$said" != "$tool: "*"${expected:1}"* ]]; then
    problem="the line is not '$tool: ...${expected:1}...'"
  elif [ "${expected:0:1}" != "~" ] && [ "$said" != "$tool: $expected (see $tool --help)" ]; then
    problem="the line is not '$tool: $expected (see $tool --help)'"
  elif [ -s stdout.txt ]; then
    problem="it printed on standard output"
  elif [ "$(rm stdout.txt stderr.txt; ls -A | sort)" != "$before" ]; then
    problem="it left files behind"
  fi
  rm -f stdout.txt stderr.txt
  if [ -n "$problem" ]; then
    echo "FAIL: $what: $problem: $said" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
# The video's numbers and sizes, in both tools that make videos.
quorrel-capture|-|--size 0x0: below 640x480|--video o.mkv --size 0x0
quorrel-capture|-|--size 639x480: below 640x480|--video o.mkv --size 639x480
quorrel-capture|-|--size 640x479: below 640x480|--video o.mkv --size 640x479
quorrel-capture|-|--size 7681x4320: above 7680x4320|--video o.mkv --size 7681x4320
quorrel-capture|-|--size 1920: want WIDTHxHEIGHT, e.g. 1920x1080|--video o.mkv --size 1920
quorrel-capture|-|--size 1920x+1080: want WIDTHxHEIGHT, e.g. 1920x1080|--video o.mkv --size 1920x+1080
quorrel-capture|-|--size 641x480: the share preset needs even sides|--video o.mp4 --size 641x480
quorrel-capture|-|--seconds 0x10: not a decimal number of seconds|--video o.mkv --seconds 0x10
quorrel-capture|-|--seconds 1e3: not a decimal number of seconds|--video o.mkv --seconds 1e3
quorrel-capture|-|--seconds -5: not a decimal number of seconds|--video o.mkv --seconds -5
quorrel-capture|-|--seconds inf: not a decimal number of seconds|--video o.mkv --seconds inf
quorrel-capture|-|--seconds 0.01: shorter than one frame (1/60 s)|--video o.mkv --seconds 0.01
quorrel-capture|-|--seconds 86401: longer than a day (86400 s)|--video o.mkv --seconds 86401
quorrel-capture|-|--rate 44100.0: want whole frames per second, 8000..192000|--video o.mkv --rate 44100.0
quorrel-capture|-|--rate 7999: want whole frames per second, 8000..192000|--video o.mkv --rate 7999
quorrel-capture|-|--seed 0x10: want a whole number 0..4294967295|--frames 0 --seed 0x10
quorrel-capture|-|--seed +5: want a whole number 0..4294967295|--frames 0 --seed +5
quorrel-capture|-|--seed 4294967296: want a whole number 0..4294967295|--frames 0 --seed 4294967296
quorrel-capture|-|--frames 5-3: want frame numbers and ranges, e.g. 0,419,1200-1210, up to 99999999|--frames 5-3
quorrel-capture|-|--frames 1,,2: want frame numbers and ranges, e.g. 0,419,1200-1210, up to 99999999|--frames 1,,2
quorrel-capture|-|--frames 1,: want frame numbers and ranges, e.g. 0,419,1200-1210, up to 99999999|--frames 1,
quorrel-capture|-|--frames 100000000: want frame numbers and ranges, e.g. 0,419,1200-1210, up to 99999999|--frames 100000000
quorrel-capture|-|--frames 0-9,20-29: a video takes one span of frames, A-B|--video o.mkv --frames 0-9,20-29
quorrel-capture|-|--preset fast: want lossless or share|--video o.mkv --preset fast
quorrel-capture|-|--preset lossless: needs a .mkv file|--video o.mp4 --preset lossless
quorrel-capture|-|--video o.avi: the name must end in .mkv or .mp4|--video o.avi
quorrel-capture|-|--size 1920x1080: goes with --video|--frames 0 --size 1920x1080
quorrel-capture|-|--frames 0-9: not together with --seconds|--video o.mkv --seconds 2 --frames 0-9
quorrel-capture|-|--seconds 2: not together with --frames|--video o.mkv --frames 0-9 --seconds 2
quorrel-capture|-|--seed 2: given twice|--frames 0 --seed 1 --seed 2
quorrel-capture|-|--bogus: unknown option|--frames 0 --bogus
quorrel-capture|-|frames: unexpected argument|--frames 0 frames
quorrel-capture|-|--out: needs a value|--frames 0 --out
quorrel-capture|-|--frames: is required (or --video)|--out frames
quorrel-make|-|--size 0x0: below 640x480|--out o.mkv --size 0x0
quorrel-make|-|--size 8000x8000: above 7680x4320|--out o.mkv --size 8000x8000
quorrel-make|-|--seconds 0x10: not a decimal number of seconds|--out o.mkv --seconds 0x10
quorrel-make|-|--rate 0x10: want whole frames per second, 8000..192000|--out o.mkv --rate 0x10
quorrel-make|-|--frames 9-1: the span ends before it starts|--out o.mkv --frames 9-1
quorrel-make|-|--preset lossless: needs a .mkv file|--out o.mp4 --preset lossless
quorrel-make|-|--size 1921x1080: the share preset needs even sides|--out o.mp4 --size 1921x1080
quorrel-make|-|--seconds 2: not together with --frames|--out o.mkv --frames 0-9 --seconds 2
quorrel-make|-|--seed 3: goes with a .mkv or .mp4 OUT|--out o.qpack --seed 3
quorrel-make|-|--arch arm: want x86 or x64|--out o.exe --arch arm
quorrel-make|-|--arch x64: goes with an .exe OUT|--out o.html --arch x64
quorrel-make|-|--logo-key 00ff00: goes with --logo|--out o.qpack --logo-key 00ff00
quorrel-make|-|--logo-key zz: the key colour must be six hex digits RRGGBB|--logo l.png --logo-key zz --out o.qpack
quorrel-make|-|--font f.png: goes with --glyphs|--out o.qpack --font f.png
quorrel-make|-|--glyphs g.txt: goes with --font|--glyphs g.txt --out o.qpack
quorrel-make|-|--out p.qpack: given twice|--out o.qpack --out p.qpack
quorrel-make|-|--bogus: unknown option|--out o.qpack --bogus
quorrel-make|-|o.qpack: unexpected argument|o.qpack
quorrel-make|-|--text: needs a value|--out o.qpack --text
quorrel-make|-|--out: is required|--text t.txt
quorrel-render|-|--seconds 0x10: not a decimal number of seconds|--out o.wav --seconds 0x10
quorrel-render|-|--seconds 1e2: not a decimal number of seconds|--out o.wav --seconds 1e2
quorrel-render|-|--seconds 0: want a length above 0|--out o.wav --seconds 0
quorrel-render|-|--seconds 99999: longer than a WAV file holds (24347 s at 44100 Hz, 5592 s at 192000 Hz)|--out o.wav --seconds 99999
quorrel-render|-|--seconds 6000: longer than a WAV file holds (24347 s at 44100 Hz, 5592 s at 192000 Hz)|--seconds 6000 --out o.wav --rate 192000
quorrel-render|-|--seconds 0.00001: shorter than one frame of sound at this rate|--out o.wav --seconds 0.00001
quorrel-render|-|--rate 44100.5: want whole frames per second, 8000..192000|--out o.wav --rate 44100.5
quorrel-render|-|--rate 0xAC44: want whole frames per second, 8000..192000|--out o.wav --rate 0xAC44
quorrel-render|-|--out -: not together with --info (both would write to standard output)|--info --out -
quorrel-render|-|--pack p.qpack: give a module or --pack, not both|--out o.wav --pack p.qpack a.xm
quorrel-render|-|--info: given twice|--info --info
quorrel-render|-|--bogus: unknown option|--out o.wav --bogus
quorrel-render|-|--out: needs a value|--out
quorrel-render|-|b.xm: only one module can be rendered at a time|--out o.wav a.xm b.xm
quorrel-render|-|--out: is required (or --info)|--seconds 3
quorrel-audio-compare|-|--threshold 0x1: not a decimal number|--threshold 0x1 a.wav b.wav
quorrel-audio-compare|-|--rate 44100.5: want whole frames per second, 1..1000000|--rate 44100.5 a.wav b.wav
quorrel-audio-compare|-|--rate 0: want whole frames per second, 1..1000000|--rate 0 a.wav b.wav
quorrel-audio-compare|-|--min-rms 2: given twice|--min-rms 1 --min-rms 2 a.wav b.wav
quorrel-audio-compare|-|--bogus: unknown option|--bogus a.wav b.wav
quorrel-audio-compare|-|CAPTURE: is missing|--silence
quorrel-audio-compare|-|REFERENCE.wav: is missing|a.wav
quorrel-audio-compare|-|b.wav: not together with --silence, which takes CAPTURE alone|--silence a.wav b.wav
quorrel-audio-compare|-|c.wav: one capture and one reference at most|a.wav b.wav c.wav
quorrel-peer-compare|-|--bogus: unknown option|--bogus a.wav b.wav
quorrel-peer-compare|-|PEER.wav: is missing; want two files, OURS.wav PEER.wav|a.wav
quorrel-peer-compare|-|c.wav: want two files, OURS.wav PEER.wav|a.wav b.wav c.wav
quorrel-web-check|-|--frame x: want a frame number 0..99999999|--frame x
quorrel-web-check|-|--seed -1: want a start-up tick count 0..4294967295|--frame 3 --seed -1
quorrel-web-check|-|--seed 3: goes with --frame|--audio 1 --seed 3
quorrel-web-check|-|--audio 0: want seconds above 0, up to 24347|--audio 0
quorrel-web-check|-|--rate 7999: want whole frames per second, 8000..192000|--audio 3 --rate 7999
quorrel-web-check|-|--rate 44100.5: want whole frames per second, 8000..192000|--audio 3 --rate 44100.5
quorrel-web-check|-|--rate 44100: goes with --audio|--frame 3 --rate 44100
quorrel-web-check|-|--audio 2: not together with --frame|--frame 1 --audio 2
quorrel-web-check|-|--frame 1: not together with --bench|--bench --frame 1
quorrel-web-check|-|0: want FRAMES 1..100000|--bench 0
quorrel-web-check|-|101: want REPEATS 1..100|--bench 10 101
quorrel-web-check|-|5: unexpected argument|--bench 5 5 5
quorrel-web-check|-|5: goes with --bench|--frame 3 5
quorrel-web-check|-|--frame: is required (or --audio or --bench)|--pack p.qpack
quorrel-pack-fixture|-|--out: is required|--text HELLO
quorrel-pack-fixture|-|--title: needs a value|--out o.qpack --title
quorrel-pack-fixture|-|--bogus: unknown option|--out o.qpack --bogus
quorrel-icon|-|OUT.png: is missing|
quorrel-icon|-|b.png: unexpected argument: one OUT.png|a.png b.png
quorrel-icon|-|--size: unknown option|--size 256 a.png
quorrel-intro|-|--scale big: want fit or integer|--window --scale big
quorrel-intro|-|--display x: want a monitor number 0..999, counted from 0|--display x
quorrel-intro|-|--display 1000: want a monitor number 0..999, counted from 0|--display 1000
quorrel-intro|-|--window: given twice|--window --stats --window
quorrel-intro|-|--bogus: unknown option|--bogus
quorrel-intro|-|a.qpack: unexpected argument (a pack goes alone or after --pack)|a.qpack --window
quorrel-intro|QUORREL_SCREEN_FORMAT=RGB99|~QUORREL_SCREEN_FORMAT=RGB99: not a layout|--window
quorrel-intro|-|~--display 7: there is 1 display (0)|--window --display 7
CASES
# A file whose name holds an escape sequence and a line feed: the refusal that names it stays
# one line, with those bytes shown as \xNN, and nothing of them reaches the terminal.
evil=$'evil\e]0;owned\a\nname'
printf 'not a module' >"$evil"
for tool in quorrel-render quorrel-capture quorrel-make; do
  [ -n "${path[$tool]:-}" ] || continue
  case $tool in
    quorrel-render) argv=(--out out.wav "$evil") ;;
    quorrel-capture) argv=(--pack "$evil" --frames 0 --out frames) ;;
    quorrel-make) argv=(--song "$evil" --out out.qpack) ;;
  esac
  env "${settings[@]}" "${path[$tool]}" "${argv[@]}" >stdout.txt 2>stderr.txt
  status=$?
  if [ "$status" -eq 0 ] || [ "$(wc -l <stderr.txt)" -ne 1 ] || grep -q $'\e' stderr.txt ||
     ! grep -qF 'evil\x1B]0;owned\x07\x0Aname' stderr.txt; then
    echo "FAIL: $tool naming a file with control bytes: status $status, said: $(cat -v stderr.txt)" >&2
    failures=$((failures + 1))
  fi
  rm -f stdout.txt stderr.txt
done

[ "$failures" -eq 0 ] || { echo "option_refusals: $failures command lines were not refused as they should be" >&2; exit 1; }
echo "option_refusals: every bad command line refused in one line"
