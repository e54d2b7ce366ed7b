#!/usr/bin/env bash
# Real modules must sound the way the trackers that made them play them: renders the built-in
# song, the corpus songs and the player test modules with quorrel-render and with two peer
# players, openmpt123 and xmp, and holds each module to the closer of the two (20 ms envelope
# correlation). Where the peers differ, either may be the tracker's own behaviour, so being as
# close to one of them as they are to each other is the aim. The stage fails when
# - the built-in song falls below 0.95;
# - fewer than 90% of the songs reach 0.99, or one of the three songs that once would not load
#   (an instrument with more than 16 samples, ADPCM samples, the oldest XM layout) is below 0.95;
# - over the test modules whose peers agree with each other to 0.999, the median is below 0.97.
#   A test module where the peers disagree checks a quirk the players themselves play apart;
# - of the module corpus's S3M songs, fewer than 75% reach 0.99 or the median is below 0.99;
#   of its S3M test modules whose peers agree to 0.999, the median is below 0.97;
# - of its IT songs, fewer than 45% reach 0.99 or the median is below 0.98 (IT plays most of
#   the format now, though not a module's own MIDI macros); of its IT test
#   modules whose peers agree to 0.999, the median is below 0.97.
# Each level can be set through the QUORREL_PEERS_* variables below. Ends with a summary.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/apt.sh
. scripts/lib/skip.sh

apt_install openmpt123 xmp

# The built-in song opens quietly, the case that once made the lag search lock onto a wrong
# lag (0.18); lined up, it reaches 0.964 against openmpt123.
min_built_in=${QUORREL_PEERS_MIN_BUILT_IN:-0.95}
songs_share=${QUORREL_PEERS_SONGS_SHARE:-0.90}
songs_level=${QUORREL_PEERS_SONGS_LEVEL:-0.99}
must_level=${QUORREL_PEERS_MUST_LEVEL:-0.95}
tests_agree=${QUORREL_PEERS_TESTS_AGREE:-0.999}
tests_median=${QUORREL_PEERS_TESTS_MEDIAN:-0.97}
s3m_share=${QUORREL_PEERS_S3M_SHARE:-0.75}
s3m_median=${QUORREL_PEERS_S3M_MEDIAN:-0.99}
it_share=${QUORREL_PEERS_IT_SHARE:-0.45}
it_median=${QUORREL_PEERS_IT_MEDIAN:-0.98}

echo "peers: the comparison's bookkeeping"
python3 tools/peers/compare_test.py

started=$SECONDS
summary=$(mktemp /tmp/quorrel-peers.XXXXXX)
trap 'rm -f "$summary"' EXIT
status=0
# compare GROUP ARGUMENTS...: one compare.sh run whose failure is kept for the end, so the
# summary covers every group.
compare() {
  local group=$1 result=0
  shift
  echo "peers: $group"
  tools/peers/compare.sh --label "$group" --summary "$summary" "$@" || result=$?
  [ "$result" -gt "$status" ] && status=$result
  return 0
}

compare "built-in song" --min-median "$min_built_in" assets/song.xm

corpus=../shared/xm-corpus
if [ -d "$corpus/songs" ]; then
  compare songs --min-share "$songs_share" --level "$songs_level" --must-level "$must_level" \
    --must libxmp-grass_near_the_house.xm --must libxmp-MRHPx-HBTN_LUCiFER.xm --must libxmp-dontyou.xm \
    "$corpus/songs"
  compare "test modules" --agree "$tests_agree" --min-agreed-median "$tests_median" "$corpus/tests"
else
  skip "no module corpus at $corpus/songs: only the built-in song was compared with the peers"
fi

s3m_corpus=../shared/module-corpus/s3m
if [ -d "$s3m_corpus/songs" ]; then
  compare "S3M songs" --min-share "$s3m_share" --level "$songs_level" --min-median "$s3m_median" "$s3m_corpus/songs"
  if [ -d "$s3m_corpus/tests" ]; then
    compare "S3M test modules" --agree "$tests_agree" --min-agreed-median "$tests_median" "$s3m_corpus/tests"
  fi
else
  skip "no S3M corpus at $s3m_corpus/songs: no S3M song was compared with the peers"
fi

it_corpus=../shared/module-corpus/it
if [ -d "$it_corpus/songs" ]; then
  compare "IT songs" --min-share "$it_share" --level "$songs_level" --min-median "$it_median" "$it_corpus/songs"
  if [ -d "$it_corpus/tests" ]; then
    compare "IT test modules" --agree "$tests_agree" --min-agreed-median "$tests_median" "$it_corpus/tests"
  fi
else
  skip "no IT corpus at $it_corpus/songs: no IT song was compared with the peers"
fi

echo "peers: summary"
sed 's/^/  /' "$summary"
echo "  the stage took $(awk -v s="$((SECONDS - started))" 'BEGIN { printf "%.1f", s / 60 }') minutes"
exit "$status"
