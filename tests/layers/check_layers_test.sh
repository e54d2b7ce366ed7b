#!/usr/bin/env bash
# The layer check itself: it passes on the tree, and it fails, naming the file, the line and
# the rule, when a file includes from a folder above its own, planted in a copy of the map.
set -euo pipefail
source_dir=$1
work=$2
check=$source_dir/scripts/check-layers.py

python3 "$check" "$source_dir"

rm -rf "$work"
mkdir -p "$work/scripts" "$work/gfx" "$work/app" "$work/intro" "$work/music" "$work/base" "$work/tests"
cp "$source_dir/scripts/layers.txt" "$work/scripts/"
printf '#include "gfx/surface.h"\n#include "assets/content.h"\n' >"$work/intro/intro.cpp"
printf '#include "intro/intro.h"\n#include "files/file_bytes.h"\n' >"$work/app/sdl_main.cpp"
printf '#include "music/module.h"\n#include <vector>\n' >"$work/music/player.cpp"
printf '#include "intro/intro.h"\n' >"$work/tests/any_test.cpp"
python3 "$check" "$work" || { echo "FAIL: the check refused a tree whose includes all go down"; exit 1; }

# Planted: the picture reaching up into the intro, the replayer into the sound output, the
# intro into a platform entry, and the bottom folder into the content.
printf '#include <cstdint>\n\n#include "intro/intro.h"\n' >"$work/gfx/scroller.cpp"
printf '#include "audio/audio_stream.h"\n' >"$work/music/sequencer.h"
printf '#include "app/desktop_options.h"\n' >"$work/intro/intro_main.cpp"
printf '#include "assets/content.h"\n' >"$work/base/result.h"
status=0
python3 "$check" "$work" >"$work/out.txt" || status=$?
cat "$work/out.txt"
[ "$status" -eq 1 ] || { echo "FAIL: the check exited $status on upward includes, not 1"; exit 1; }
grep -qx 'gfx/scroller.cpp:3: includes intro/intro.h, but gfx may include only assets base' "$work/out.txt" ||
  { echo "FAIL: the upward include in gfx was not named"; exit 1; }
grep -q '^intro/intro_main.cpp:1: includes app/desktop_options.h' "$work/out.txt" ||
  { echo "FAIL: the upward include in intro was not named"; exit 1; }
grep -qx 'base/result.h:1: includes assets/content.h, but base may include only nothing outside itself' "$work/out.txt" ||
  { echo "FAIL: the include out of the bottom folder was not named"; exit 1; }
grep -q '^music/sequencer.h:1: includes audio/audio_stream.h' "$work/out.txt" ||
  { echo "FAIL: the upward include in music was not named"; exit 1; }
echo "layer check: passes on the tree, refuses planted upward includes"
