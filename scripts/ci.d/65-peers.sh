#!/usr/bin/env bash
# Real modules must sound the way the tracker that defined the format plays them: renders
# the built-in song, the corpus songs and the player test modules with quorrel-render and
# with openmpt123 and fails when the built-in song's 20 ms envelope correlation, or the
# songs' median, falls below what the replayer reaches today. The test modules' median is
# printed, not enforced: many of them check a single quirk, which one differing detail swings.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/apt.sh
. scripts/lib/skip.sh

apt_install openmpt123

# The level the replayer reaches over the songs; raise it as the replayer improves.
min_songs=${QUORREL_PEERS_MIN_MEDIAN:-0.99}
# The built-in song opens quietly, the case that once made the lag search lock onto a wrong
# lag (0.18); lined up, it reaches 0.964.
min_built_in=${QUORREL_PEERS_MIN_BUILT_IN:-0.95}

echo "peers: the built-in song against openmpt123"
tools/peers/compare.sh --min-median "$min_built_in" assets/song.xm

corpus=../shared/xm-corpus
if [ ! -d "$corpus/songs" ]; then
  skip "no module corpus at $corpus/songs: only the built-in song was compared with openmpt123"
  exit 0
fi

echo "peers: corpus songs against openmpt123"
tools/peers/compare.sh --min-median "$min_songs" "$corpus/songs"
echo "peers: player test modules against openmpt123"
tools/peers/compare.sh "$corpus/tests"
