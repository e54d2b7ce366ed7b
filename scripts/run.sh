#!/usr/bin/env bash
# Builds the desktop intro (Release, in build/run) and starts it with the given options
# (scripts/run.sh --window; --help lists them): press Escape to leave.
# On Debian and Ubuntu it installs what the build needs first; on macOS install the tools
# with `brew install sdl2 cmake ninja`.
set -euo pipefail
cd "$(dirname "$0")/.."
if command -v dpkg-query >/dev/null 2>&1; then
  scripts/install-deps.sh run
fi
cmake --preset run >/dev/null
if ! grep -q 'quorrel-intro' build/run/build.ninja; then
  echo "SDL2 was not found: install libsdl2-dev (Debian, Ubuntu) or sdl2 (Homebrew) first." >&2
  exit 1
fi
cmake --build build/run --target quorrel-intro
exec build/run/app/quorrel-intro "$@"
