#!/usr/bin/env bash
# The built-in song must be what its score and instrument generator make: rebuilds
# the module from tools/song/score.txt (the generator checks the song's shape before
# writing) and compares it byte for byte with the committed assets/song.xm. The
# example intro's song is held to its score the same way.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=build/song-check
mkdir -p "$out"
echo "song: rebuilding the module from tools/song/score.txt"
python3 tools/song/make_song.py tools/song/score.txt "$out/song.xm"
if ! cmp assets/song.xm "$out/song.xm"; then
  echo "song: assets/song.xm differs from what the score makes; run scripts/make-song.sh and commit both" >&2
  exit 1
fi
echo "song: assets/song.xm matches its score"

python3 tools/song/make_song.py examples/starlight/score.txt "$out/example.xm"
if ! cmp examples/starlight/song.xm "$out/example.xm"; then
  echo "song: examples/starlight/song.xm differs from what its score makes; run scripts/make-example.sh and commit both" >&2
  exit 1
fi
echo "song: examples/starlight/song.xm matches its score"

# A score the replayer would not play as written is refused before anything is written:
# each case breaks one line of the example's score.
refused() {  # name, sed expression
  local score="$out/refused-$1.txt" module="$out/refused-$1.xm" reason
  rm -f "$module"
  sed "$2" examples/starlight/score.txt >"$score"
  if python3 tools/song/make_song.py "$score" "$module" 2>"$out/refused.err" || [ -e "$module" ]; then
    echo "song: a score with $1 was turned into a module" >&2
    exit 1
  fi
  reason=$(head -n 2 "$out/refused.err" | tail -n 1)
  echo "song: a score with $1 is refused:$reason"
}
refused "an effect the replayer does not play" 's/^00 | C-5 17 C20 |/00 | C-5 17 E20 |/'
refused "an order past its patterns" 's/^orders  0 1 2 3 1 4$/orders  0 1 2 3 1 5/'
refused "an instrument without a sample" 's/^00 | C-5 17 C20 |/00 | C-5 03 C20 |/'
refused "a volume above 64" 's/^00 | C-5 17 C20 |/00 | C-5 17 C41 |/'
