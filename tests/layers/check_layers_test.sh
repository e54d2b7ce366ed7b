#!/usr/bin/env bash
# The layer check itself: it passes on the tree, and it fails, naming the file, the line and
# the rule, when a file includes from a folder above its own, planted in a copy of the map.
set -euo pipefail
source_dir=$1
work=$2
check=$source_dir/scripts/check-layers.py

python3 "$check" "$source_dir"

rm -rf "$work"
mkdir -p "$work/scripts" "$work/gfx" "$work/app" "$work/music" "$work/tests"
cp "$source_dir/scripts/layers.txt" "$work/scripts/"
printf '#include "gfx/surface.h"\n#include "assets/content.h"\n' >"$work/app/intro.cpp"
printf '#include "music/module.h"\n#include <vector>\n' >"$work/music/player.cpp"
printf '#include "app/intro.h"\n' >"$work/tests/any_test.cpp"
python3 "$check" "$work" || { echo "FAIL: the check refused a tree whose includes all go down"; exit 1; }

# Planted: the picture reaching up into the driver, and the replayer into the sound output.
printf '#include <cstdint>\n\n#include "app/intro.h"\n' >"$work/gfx/scroller.cpp"
printf '#include "audio/audio_stream.h"\n' >"$work/music/sequencer.h"
status=0
python3 "$check" "$work" >"$work/out.txt" || status=$?
cat "$work/out.txt"
[ "$status" -eq 1 ] || { echo "FAIL: the check exited $status on upward includes, not 1"; exit 1; }
grep -qx 'gfx/scroller.cpp:3: includes app/intro.h, but gfx may include only assets' "$work/out.txt" ||
  { echo "FAIL: the upward include in gfx was not named"; exit 1; }
grep -q '^music/sequencer.h:1: includes audio/audio_stream.h' "$work/out.txt" ||
  { echo "FAIL: the upward include in music was not named"; exit 1; }
echo "layer check: passes on the tree, refuses planted upward includes"
