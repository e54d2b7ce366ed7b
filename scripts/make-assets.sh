#!/usr/bin/env bash
# Regenerates the built-in artwork in assets/ (font sheet, the maker's full font,
# logo, scroll text, random table) with the generator in tools/art, and writes previews to
# build/art/preview. Needs what scripts/install-deps.sh assets installs; the program's
# normal build never runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S tools/art -B build/art -G Ninja >/dev/null
cmake --build build/art -j2
mkdir -p build/art/preview
build/art/make_art assets tools/art/scroll_text.src build/art/preview
if command -v convert >/dev/null; then
  for picture in build/art/preview/*.bmp; do
    convert "$picture" "${picture%.bmp}.png"
  done
  echo "previews: build/art/preview/*.png"
fi
