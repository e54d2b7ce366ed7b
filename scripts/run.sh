#!/usr/bin/env bash
# Builds the desktop intro (Release, in build/run) and starts it: press Escape to leave.
# Installs what the build needs first (Debian and Ubuntu; elsewhere it says what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
if command -v dpkg-query >/dev/null 2>&1; then
  scripts/install-deps.sh run
fi
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_SDL=ON \
  -DQUORREL_TESTS=OFF -DQUORREL_BENCH=OFF -DQUORREL_TOOLS=OFF >/dev/null
cmake --build build/run --target quorrel-intro
exec build/run/app/quorrel-intro
