#!/usr/bin/env bash
# Checks a rendered song for clipping and clicks and draws its spectrogram.
# Usage: scripts/check-render.sh [song.wav]
# Without a file it renders the built-in song (one pass) with quorrel-render first.
# Prints the share of samples at full scale (clipped) and the largest jump between
# neighbouring frames, with where it happens; writes a spectrogram PNG next to the file
# when sox is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

wav=${1:-}
if [ -z "$wav" ]; then
  build=build/tools
  cmake --preset tools >/dev/null
  cmake --build "$build" -j 2 --target quorrel-render >/dev/null
  wav="$build/song.wav"
  "$build/tools/render/quorrel-render" --out "$wav"
fi
[ -f "$wav" ] || { echo "check-render: no such file: $wav" >&2; exit 2; }

python3 - "$wav" <<'PY'
import array, struct, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    if w.getsampwidth() != 2 or w.getnchannels() != 2:
        sys.exit("check-render: expected 16-bit stereo")
    rate = w.getframerate()
    pcm = array.array("h", w.readframes(w.getnframes()))
if sys.byteorder == "big":
    pcm.byteswap()
frames = len(pcm) // 2
clipped = sum(1 for v in pcm if v >= 32767 or v <= -32768)
print(f"frames: {frames} ({frames / rate:.2f} s at {rate} Hz)")
print(f"peak: {max((abs(v) for v in pcm), default=0)}")
print(f"clipped samples: {clipped} of {len(pcm)} ({100.0 * clipped / max(len(pcm), 1):.4f} %)")
for channel, name in ((0, "left"), (1, "right")):
    side = pcm[channel::2]
    jumps = sorted(((abs(side[i] - side[i - 1]), i) for i in range(1, len(side))), reverse=True)
    if not jumps:
        continue
    jump, at = jumps[0]
    typical = jumps[len(jumps) // 1000][0] if len(jumps) >= 1000 else jump
    print(f"{name}: largest frame-to-frame jump {jump} at {at / rate:.3f} s; 99.9th percentile {typical}")
PY

if command -v sox >/dev/null; then
  png="${wav%.wav}-spectrogram.png"
  sox "$wav" -n remix 1,2 spectrogram -x 1600 -y 513 -z 90 -t "$(basename "$wav")" -o "$png"
  echo "spectrogram: $png"
fi
