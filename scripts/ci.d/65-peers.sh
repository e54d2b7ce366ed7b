#!/usr/bin/env bash
# Real modules must sound the way the tracker that defined the format plays them: renders
# the corpus songs and the player test modules with quorrel-render and with openmpt123
# and fails when the median 20 ms envelope correlation of the songs falls below what the
# replayer reaches today. The test modules' median is printed, not enforced: many of them
# check a single quirk, which one differing detail swings.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/apt.sh
. scripts/lib/skip.sh

corpus=../shared/xm-corpus
if [ ! -d "$corpus/songs" ]; then
  skip "no module corpus at $corpus/songs: the replayer was not compared with openmpt123"
  exit 0
fi
apt_install openmpt123

# The level the replayer reaches over the songs; raise it as the replayer improves.
min_songs=${QUORREL_PEERS_MIN_MEDIAN:-0.99}

echo "peers: corpus songs against openmpt123"
tools/peers/compare.sh --min-median "$min_songs" "$corpus/songs"
echo "peers: player test modules against openmpt123"
tools/peers/compare.sh "$corpus/tests"
