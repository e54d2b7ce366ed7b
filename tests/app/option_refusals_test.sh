#!/usr/bin/env bash
# Every tool refuses a bad command line the same way: status 2, one line on standard error
# that starts with the tool's name and names the option with the value given, no usage text
# after it, and nothing written.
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

# tool | environment (NAME=VALUE or -) | what the line must say | arguments
while IFS='|' read -r tool environment expected arguments; do
  [ -z "$tool" ] || [ "${tool:0:1}" = "#" ] && continue
  [ -n "${path[$tool]:-}" ] || continue
  read -r -a argv <<<"$arguments"
  settings=(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
  [ "$environment" = - ] || settings+=("$environment")
  before=$(ls -A | sort)
  env "${settings[@]}" "${path[$tool]}" "${argv[@]}" >stdout.txt 2>stderr.txt
  status=$?
  said=$(cat stderr.txt)
  lines=$(wc -l <stderr.txt)
  what="$tool $environment $arguments"
  problem=""
  if [ "$status" -ne 2 ]; then
    problem="status $status, not 2"
  elif [ "$lines" -ne 1 ]; then
    problem="$lines lines, not one"
  elif [[ "$said" != "$tool: "* ]]; then
    problem="the line does not start with '$tool: '"
  elif [[ "$said" != *"$expected"* ]]; then
    problem="the line does not say '$expected'"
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
quorrel-capture|-|--size 1920: want WIDTHxHEIGHT|--video o.mkv --size 1920
quorrel-capture|-|--size 1920x+1080:|--video o.mkv --size 1920x+1080
quorrel-capture|-|--size 641x480: the share preset needs even sides|--video o.mp4 --size 641x480
quorrel-capture|-|--seconds 0x10: not a decimal number|--video o.mkv --seconds 0x10
quorrel-capture|-|--seconds 1e3: not a decimal number|--video o.mkv --seconds 1e3
quorrel-capture|-|--seconds -5: not a decimal number|--video o.mkv --seconds -5
quorrel-capture|-|--seconds inf: not a decimal number|--video o.mkv --seconds inf
quorrel-capture|-|--seconds 0.01: shorter than one frame|--video o.mkv --seconds 0.01
quorrel-capture|-|--seconds 86401: longer than a day|--video o.mkv --seconds 86401
quorrel-capture|-|--rate 44100.0: want whole frames|--video o.mkv --rate 44100.0
quorrel-capture|-|--rate 7999: want whole frames|--video o.mkv --rate 7999
quorrel-capture|-|--seed 0x10: want a whole number|--frames 0 --seed 0x10
quorrel-capture|-|--seed +5: want a whole number|--frames 0 --seed +5
quorrel-capture|-|--seed 4294967296: want a whole number|--frames 0 --seed 4294967296
quorrel-capture|-|--frames 5-3: want frame numbers|--frames 5-3
quorrel-capture|-|--frames 1,,2: want frame numbers|--frames 1,,2
quorrel-capture|-|--frames 100000000: want frame numbers|--frames 100000000
quorrel-capture|-|--frames: a video takes one span|--video o.mkv --frames 0-9,20-29
quorrel-capture|-|--preset fast: want lossless or share|--video o.mkv --preset fast
quorrel-capture|-|--preset lossless: needs a .mkv file|--video o.mp4 --preset lossless
quorrel-capture|-|--video o.avi: the name must end in .mkv or .mp4|--video o.avi
quorrel-capture|-|--size: goes with --video|--frames 0 --size 1920x1080
quorrel-capture|-|--seconds and --frames|--video o.mkv --seconds 2 --frames 0-9
quorrel-capture|-|--bogus: unknown argument|--frames 0 --bogus
quorrel-capture|-|--out: needs a value|--frames 0 --out
quorrel-capture|-|--frames is required|--out frames
quorrel-make|-|--size 0x0: below 640x480|--out o.mkv --size 0x0
quorrel-make|-|--size 8000x8000: above 7680x4320|--out o.mkv --size 8000x8000
quorrel-make|-|--seconds 0x10: not a decimal number|--out o.mkv --seconds 0x10
quorrel-make|-|--rate 0x10: want whole frames|--out o.mkv --rate 0x10
quorrel-make|-|--frames 9-1: the span ends before it starts|--out o.mkv --frames 9-1
quorrel-make|-|--preset lossless: needs a .mkv file|--out o.mp4 --preset lossless
quorrel-make|-|--size 1921x1080: the share preset needs even sides|--out o.mp4 --size 1921x1080
quorrel-make|-|--seed: goes with a .mkv or .mp4 OUT|--out o.qpack --seed 3
quorrel-make|-|--arch arm: want x86 or x64|--out o.exe --arch arm
quorrel-make|-|--bogus: unknown argument|--out o.qpack --bogus
quorrel-make|-|--text: needs a value|--out o.qpack --text
quorrel-render|-|--seconds 0x10: not a decimal number|--out o.wav --seconds 0x10
quorrel-render|-|--seconds 1e2: not a decimal number|--out o.wav --seconds 1e2
quorrel-render|-|--seconds 0: want a length above 0|--out o.wav --seconds 0
quorrel-render|-|--seconds 99999: longer than a WAV file holds|--out o.wav --seconds 99999
quorrel-render|-|--seconds 0.00001: shorter than one frame|--out o.wav --seconds 0.00001
quorrel-render|-|--rate 44100.5: want whole frames|--out o.wav --rate 44100.5
quorrel-render|-|--rate 0xAC44: want whole frames|--out o.wav --rate 0xAC44
quorrel-render|-|--bogus: unknown option|--out o.wav --bogus
quorrel-render|-|--out: needs a value|--out
quorrel-render|-|b.xm: only one module|--out o.wav a.xm b.xm
quorrel-render|-|--out FILE.wav is missing|--seconds 3
quorrel-audio-compare|-|--threshold 0x1: not a decimal number|--threshold 0x1 a.wav b.wav
quorrel-audio-compare|-|--rate 44100.5: want whole frames|--rate 44100.5 a.wav b.wav
quorrel-audio-compare|-|--bogus: unknown option|--bogus a.wav b.wav
quorrel-audio-compare|-|REFERENCE.wav is missing|a.wav
quorrel-audio-compare|-|--silence: takes CAPTURE alone|--silence a.wav b.wav
quorrel-peer-compare|-|--bogus: unknown option|--bogus a.wav b.wav
quorrel-peer-compare|-|want two files|a.wav
quorrel-intro|-|--scale big: want fit or integer|--window --scale big
quorrel-intro|-|--display x: want a monitor number|--display x
quorrel-intro|-|--bogus: unknown option|--bogus
quorrel-intro|QUORREL_SCREEN_FORMAT=RGB99|QUORREL_SCREEN_FORMAT=RGB99: not a layout|--window
quorrel-intro|-|--display 7: there is 1 display (0)|--window --display 7
CASES
[ "$failures" -eq 0 ] || { echo "option_refusals: $failures command lines were not refused as they should be" >&2; exit 1; }
echo "option_refusals: every bad command line refused in one line"
