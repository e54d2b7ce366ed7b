#include "tools/check/audio_compare.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using Complex = std::complex<double>;

// In-place iterative radix-2 transform; size is a power of two. inverse leaves the 1/N out.
void fft(std::vector<Complex>& data, bool inverse) {
  const size_t n = data.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = 2 * std::numbers::pi / double(length) * (inverse ? 1 : -1);
    const Complex unit(std::cos(angle), std::sin(angle));
    for (size_t start = 0; start < n; start += length) {
      Complex w(1);
      for (size_t k = 0; k < length / 2; ++k) {
        const Complex a = data[start + k];
        const Complex b = data[start + k + length / 2] * w;
        data[start + k] = a + b;
        data[start + k + length / 2] = a - b;
        w *= unit;
      }
    }
  }
}

// Left plus right of frame f, or 0 outside the clip.
double monoAt(const PcmClip& clip, int64_t f) {
  if (f < 0 || size_t(f) >= clip.frameCount()) return 0.0;
  return double(clip.samples[2 * f]) + double(clip.samples[2 * f + 1]);
}

// The first frame with more than a whisper of sound, so the search window is not silence.
size_t firstSoundingFrame(const PcmClip& clip) {
  constexpr int kThreshold = 64;  // 16-bit units
  for (size_t f = 0; f < clip.frameCount(); ++f) {
    if (std::abs(clip.samples[2 * f]) > kThreshold || std::abs(clip.samples[2 * f + 1]) > kThreshold)
      return f;
  }
  return 0;
}

// RMS of left plus right over frames frames from start.
double stretchRms(const PcmClip& clip, size_t start, size_t frames) {
  double sum = 0.0;
  for (size_t f = start; f < start + frames; ++f) sum += monoAt(clip, int64_t(f)) * monoAt(clip, int64_t(f));
  return std::sqrt(sum / double(frames));
}

// The first envelopeFrames-long stretch (counted in whole stretches from frame 0) louder
// than floor; the clip's length when none is.
size_t firstLoudStretch(const PcmClip& clip, size_t envelopeFrames, double floor) {
  for (size_t start = 0; start + envelopeFrames <= clip.frameCount(); start += envelopeFrames) {
    if (stretchRms(clip, start, envelopeFrames) > floor) return start;
  }
  return clip.frameCount();
}

double loudestStretch(const PcmClip& clip, size_t envelopeFrames) {
  double loudest = 0.0;
  for (size_t start = 0; start + envelopeFrames <= clip.frameCount(); start += envelopeFrames) {
    loudest = std::max(loudest, stretchRms(clip, start, envelopeFrames));
  }
  return loudest;
}

// The offset within +-maxOffset at which window reference frames from start agree best with
// the capture; 0 when the reference has no frames there.
int64_t bestOffset(const PcmClip& capture, const PcmClip& reference, size_t maxOffset, size_t start,
                   size_t window) {
  if (start >= reference.frameCount()) return 0;
  if (window > reference.frameCount() - start) window = reference.frameCount() - start;
  if (window == 0) return 0;
  const size_t span = window + 2 * maxOffset;  // capture frames any candidate offset can touch
  size_t n = 1;
  while (n < span) n <<= 1;

  // x: the reference window; y: the capture from start - maxOffset on. Then the circular
  // correlation at shift k is the plain one at offset k - maxOffset, since n >= span.
  std::vector<Complex> x(n), y(n);
  for (size_t i = 0; i < window; ++i) x[i] = monoAt(reference, int64_t(start + i));
  const int64_t yStart = int64_t(start) - int64_t(maxOffset);
  std::vector<double> energy(span + 1, 0.0);  // running sum of y squared
  for (size_t i = 0; i < span; ++i) {
    const double v = monoAt(capture, yStart + int64_t(i));
    y[i] = v;
    energy[i + 1] = energy[i] + v * v;
  }
  fft(x, false);
  fft(y, false);
  for (size_t i = 0; i < n; ++i) y[i] *= std::conj(x[i]);
  fft(y, true);

  // Weigh each shift by the capture energy it covers so loud stretches do not win by loudness.
  int64_t best = 0;
  double bestScore = -1.0;
  for (size_t k = 0; k <= 2 * maxOffset; ++k) {
    const double covered = energy[k + window] - energy[k];
    if (covered <= 0.0) continue;
    const double score = y[k].real() / std::sqrt(covered);
    if (score > bestScore) {
      bestScore = score;
      best = int64_t(k) - int64_t(maxOffset);
    }
  }
  return best;
}

}  // namespace

double clipRms(const PcmClip& clip) {
  if (clip.samples.empty()) return 0.0;
  double sum = 0.0;
  for (int16_t s : clip.samples) sum += double(s) * double(s);
  return std::sqrt(sum / double(clip.samples.size()));
}

AudioMatch matchClips(const PcmClip& capture, const PcmClip& reference, size_t maxOffsetFrames,
                      size_t windowFrames) {
  if (capture.frameCount() == 0 || reference.frameCount() == 0 || windowFrames == 0) return AudioMatch{};
  const size_t start = firstSoundingFrame(reference);
  return measureAtOffset(capture, reference, bestOffset(capture, reference, maxOffsetFrames, start, windowFrames));
}

AudioMatch matchRenderings(const PcmClip& ours, const PcmClip& peer, size_t maxOffsetFrames, size_t windowFrames,
                           size_t envelopeFrames) {
  if (ours.frameCount() == 0 || peer.frameCount() == 0 || windowFrames == 0 || envelopeFrames == 0) {
    return AudioMatch{};
  }
  // A quiet opening (a lone soft note, the tail of a fade) matches almost any lag equally
  // badly, so the window starts where both clips have real sound: the first stretch above
  // a floor that follows each clip's own level, never below a whisper.
  constexpr double kWhisper = 64.0;       // 16-bit units of left plus right
  constexpr double kBelowLoudest = 8.0;  // 18 dB under the clip's loudest stretch
  const auto floorOf = [&](const PcmClip& clip) {
    return std::max(kWhisper, loudestStretch(clip, envelopeFrames) / kBelowLoudest);
  };
  const size_t start = std::max(firstLoudStretch(ours, envelopeFrames, floorOf(ours)),
                                firstLoudStretch(peer, envelopeFrames, floorOf(peer)));
  return measureAtOffset(ours, peer, bestOffset(ours, peer, maxOffsetFrames, start, windowFrames));
}

AudioMatch measureAtOffset(const PcmClip& capture, const PcmClip& reference, int64_t offset) {
  AudioMatch match;
  match.offsetFrames = offset;
  // Reference frames f with f + offset inside the capture.
  const int64_t first = offset < 0 ? -offset : 0;
  int64_t last = int64_t(reference.frameCount());
  if (last + offset > int64_t(capture.frameCount())) last = int64_t(capture.frameCount()) - offset;
  if (last <= first) return match;
  match.comparedFrames = size_t(last - first);

  double cross = 0.0, captureEnergy = 0.0, referenceEnergy = 0.0;
  for (int64_t f = first; f < last; ++f) {
    for (int side = 0; side < 2; ++side) {
      const double r = reference.samples[2 * f + side];
      const double c = capture.samples[2 * (f + offset) + side];
      cross += r * c;
      captureEnergy += c * c;
      referenceEnergy += r * r;
    }
  }
  const double count = 2.0 * double(match.comparedFrames);
  match.captureRms = std::sqrt(captureEnergy / count);
  match.referenceRms = std::sqrt(referenceEnergy / count);
  if (captureEnergy > 0.0 && referenceEnergy > 0.0)
    match.correlation = cross / std::sqrt(captureEnergy * referenceEnergy);
  return match;
}

double envelopeCorrelation(const PcmClip& capture, const PcmClip& reference, int64_t offsetFrames,
                           size_t envelopeFrames) {
  if (envelopeFrames == 0) return 0.0;
  const int64_t first = offsetFrames < 0 ? -offsetFrames : 0;
  int64_t last = int64_t(reference.frameCount());
  if (last + offsetFrames > int64_t(capture.frameCount()))
    last = int64_t(capture.frameCount()) - offsetFrames;
  const int64_t windows = (last - first) / int64_t(envelopeFrames);
  if (windows < 2) return 0.0;
  std::vector<double> a(static_cast<size_t>(windows)), b(static_cast<size_t>(windows));
  for (int64_t w = 0; w < windows; ++w) {
    double sa = 0.0, sb = 0.0;
    for (size_t i = 0; i < envelopeFrames; ++i) {
      const int64_t f = first + w * int64_t(envelopeFrames) + int64_t(i);
      const double r = monoAt(reference, f);
      const double c = monoAt(capture, f + offsetFrames);
      sa += r * r;
      sb += c * c;
    }
    a[size_t(w)] = std::sqrt(sa / double(envelopeFrames));
    b[size_t(w)] = std::sqrt(sb / double(envelopeFrames));
  }
  double ma = 0.0, mb = 0.0;
  for (int64_t w = 0; w < windows; ++w) ma += a[size_t(w)], mb += b[size_t(w)];
  ma /= double(windows);
  mb /= double(windows);
  double cross = 0.0, va = 0.0, vb = 0.0;
  for (int64_t w = 0; w < windows; ++w) {
    const double da = a[size_t(w)] - ma, db = b[size_t(w)] - mb;
    cross += da * db;
    va += da * da;
    vb += db * db;
  }
  if (va <= 0.0 || vb <= 0.0) return 0.0;
  return cross / std::sqrt(va * vb);
}
