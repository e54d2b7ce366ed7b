#!/usr/bin/env bash
# Builds the intro for web browsers with Debian's Emscripten into one self-contained page,
# dist/web/QuorrelCracktro.html: the compiled intro is inside it, so it opens from disk
# (file://) as well as over HTTP. Installs Emscripten when it is missing.
# With --tests it also builds the picture's unit tests for Node.js into build/web-tests.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=0
case "${1:-}" in
  "") ;;
  --tests) tests=1 ;;
  *) echo "usage: scripts/build-web.sh [--tests]" >&2; exit 2 ;;
esac
scripts/install-deps.sh web

# Emscripten's JavaScript steps need Debian's acorn, which a Node.js from elsewhere does not
# look for among Debian's Node.js modules by itself.
acorn=$(dpkg -L node-acorn | awk '/\/acorn$/ && !found { print; found = 1 }')
[ -n "$acorn" ] || { echo "web: Debian's node-acorn is not installed"; exit 1; }
export NODE_PATH="$(dirname "$acorn")${NODE_PATH:+:$NODE_PATH}"

# Emscripten's toolchain comes from emcmake, on top of the presets.
build=build/web
emcmake cmake --preset web >/dev/null
cmake --build "$build" -j 2 --target QuorrelCracktro
if [ "$tests" = 1 ]; then
  [ -d /usr/src/googletest ] ||
    { echo "web: the tests are built from GoogleTest's sources: apt-get install googletest"; exit 1; }
  emcmake cmake --preset web-tests >/dev/null
  cmake --build build/web-tests -j 2 --target gfx_tests
fi

page=dist/web/QuorrelCracktro.html
mkdir -p dist/web
cp "$build/web/QuorrelCracktro.html" "$page.part"
mv "$page.part" "$page"
raw=$(wc -c <"$page")
compressed=$(gzip -6 -c "$page" | wc -c)
echo "web: $page, $raw bytes ($((raw / 1024)) KiB), $compressed bytes ($((compressed / 1024)) KiB) as a web server sends it gzip-compressed"
