#!/usr/bin/env bash
# The built-in song must be what its score and instrument generator make: rebuilds
# the module from tools/song/score.txt (the generator checks the song's shape before
# writing) and compares it byte for byte with the committed assets/song.xm.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=build/song-check
mkdir -p "$out"
echo "song: rebuilding the module from tools/song/score.txt"
python3 tools/song/make_song.py tools/song/score.txt "$out/song.xm"
if ! cmp assets/song.xm "$out/song.xm"; then
  echo "song: assets/song.xm differs from what the score makes; run scripts/make-song.sh and commit both" >&2
  exit 1
fi
echo "song: assets/song.xm matches its score"
