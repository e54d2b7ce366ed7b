#!/usr/bin/env bash
# Rebuilds assets/song.xm from tools/song/score.txt and the instrument
# synthesis in tools/song/make_song.py. Not part of the build: run it after
# editing either file and commit the score together with the new module.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 tools/song/make_song.py tools/song/score.txt assets/song.xm
