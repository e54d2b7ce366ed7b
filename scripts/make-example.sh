#!/usr/bin/env bash
# Regenerates the example intro's made files in examples/starlight/: its song from
# score.txt with tools/song/make_song.py, and its logo with the artwork generator in
# tools/art (needs what scripts/install-deps.sh assets installs). scroll.txt is
# written by hand. Not part of the build: run it after editing the score or the
# logo's drawing, and commit the new files with their sources.
set -euo pipefail
cd "$(dirname "$0")/.."
example=examples/starlight
python3 tools/song/make_song.py "$example/score.txt" "$example/song.xm"
cmake -S tools/art -B build/art -G Ninja >/dev/null
cmake --build build/art -j2 >/dev/null
build/art/make_art --example-logo "$example/logo.png"
echo "example: wrote $example/song.xm and $example/logo.png"
