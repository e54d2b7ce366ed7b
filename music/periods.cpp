#include "music/periods.h"

#include <cmath>

namespace music {

namespace {

// Period of note k with no finetune; 0 from k = 177 on.
int32_t basePeriod(int32_t k) {
  // The exponent factor is the single-precision 1/12, which every build rounds the same way.
  const double exponent = static_cast<double>(132 - k) * static_cast<double>(1.0f / 12.0f);
  return static_cast<int32_t>(13.375 * std::pow(2.0, exponent));
}

}  // namespace

int8_t playedFinetune(const PlayRules& rules, const mixer::Sample& sample) {
  if (!rules.coarseFinetune) return sample.finetune;
  return static_cast<int8_t>(sample.finetune & ~7);  // floors negative values too
}

int32_t linearPeriod(int32_t note, int32_t finetune) { return 7680 - 64 * note - finetune / 2; }

int32_t amigaPeriod(int32_t note, int32_t finetune) {
  const int32_t here = basePeriod(note);
  if (finetune >= 0) return here - (here - basePeriod(note + 1)) * finetune / 128;
  const int32_t lower = note > 0 ? basePeriod(note - 1) : here + (here - basePeriod(1));
  return here + (lower - here) * -finetune / 128;
}

int32_t screamTrackerPeriod(int32_t key, uint32_t c2spd) {
  static constexpr uint64_t kOctaveFourPeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                                      1208, 1140, 1076, 1016, 960,  907};
  constexpr uint64_t kBaseRate = 8363;
  constexpr uint64_t kOctaveFourScale = 16;  // 2^4: the table is octave 4's
  constexpr int32_t kKeys = 12 * 8;
  if (key < 0) key = 0;
  if (key >= kKeys) key = kKeys - 1;
  const uint64_t rate = c2spd == 0 ? kBaseRate : c2spd;
  return static_cast<int32_t>(kBaseRate * kOctaveFourScale * kOctaveFourPeriods[key % 12] / (rate << (key / 12)));
}

int32_t vibratoSine(int32_t position) {
  // 0.049087375 is a little under pi/64, so the peak is 255.
  return static_cast<int32_t>(std::fabs(std::sin(2.0 * position * 0.049087375) * 256.0));
}

WaveControl waveControlOf(uint8_t control) {
  constexpr uint8_t kWaveformBits = 0x03;
  constexpr uint8_t kKeepPositionBit = 0x04;
  return WaveControl{static_cast<Waveform>(control & kWaveformBits), (control & kKeepPositionBit) != 0};
}

int32_t waveformAt(Waveform waveform, int32_t position) {
  const int32_t phase = position & 31;  // place within the half wave
  switch (waveform) {
    case Waveform::kRamp:  // rises through the first half, falls back through the second
      return position >= 0 ? phase * 8 : 255 - phase * 8;
    case Waveform::kSquare:
      return 255;
    case Waveform::kSine:
    case Waveform::kRandom:  // plays as the sine, as in the tracker
    default:
      return vibratoSine(position);
  }
}

void applyVibrato(Channel& channel, const PlayRules& rules) {
  const int32_t v = waveformAt(channel.vibratoWaveform, channel.vibratoPosition);
  const int32_t exact = v * channel.vibratoDepth / 32;
  const int32_t d = rules.exactVibratoDepth ? exact : exact & ~3;
  channel.periodOffset = channel.vibratoPosition >= 0 ? -d : d;
  channel.requests |= ChannelRequest::kFrequency;
}

}  // namespace music
