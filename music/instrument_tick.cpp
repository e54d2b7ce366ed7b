#include "music/instrument_tick.h"

#include <cstdlib>

#include "music/periods.h"

namespace music {

namespace {

constexpr int32_t kEnvelopePoints = kMaxEnvelopePoints;
constexpr int32_t kLastEnvelopeTick = 65535;

// One envelope as stored, with its counts held inside its points.
struct EnvelopeView {
  const EnvelopePoint* points;
  int32_t count;  // 1..kMaxEnvelopePoints
  EnvelopeMode mode;
  int32_t sustain;
  int32_t sustainEnd;  // the sustain loop's end point; -1 where the sustain only holds
  int32_t loopStart;
  int32_t loopEnd;
};

int32_t heldPoint(int32_t index, int32_t count) { return index < count ? index : count - 1; }

// Whether an envelope runs: switched on, with the two points a line needs. Tells without
// building the view, which most instruments' ticks would build only to find it off.
bool envelopeOn(const EnvelopeMode& mode, uint8_t pointCount) { return mode.on && pointCount >= 2; }

EnvelopeView volumeEnvelope(const Instrument& instrument) {
  const int32_t count = instrument.volumePointCount > kEnvelopePoints ? kEnvelopePoints
                                                                      : instrument.volumePointCount;
  const int32_t n = count < 1 ? 1 : count;
  return {instrument.volumeEnvelope, n, count < 2 ? EnvelopeMode{} : instrument.volumeEnvelopeMode,
          heldPoint(instrument.volumeSustainPoint, n),
          instrument.sustainLoops ? heldPoint(instrument.volumeSustainEnd, n) : -1,
          heldPoint(instrument.volumeLoopStart, n),
          heldPoint(instrument.volumeLoopEnd, n)};
}

EnvelopeView panningEnvelope(const Instrument& instrument) {
  const int32_t count = instrument.panningPointCount > kEnvelopePoints
                            ? kEnvelopePoints
                            : instrument.panningPointCount;
  const int32_t n = count < 1 ? 1 : count;
  return {instrument.panningEnvelope, n, count < 2 ? EnvelopeMode{} : instrument.panningEnvelopeMode,
          heldPoint(instrument.panningSustainPoint, n),
          instrument.sustainLoops ? heldPoint(instrument.panningSustainEnd, n) : -1,
          heldPoint(instrument.panningLoopStart, n),
          heldPoint(instrument.panningLoopEnd, n)};
}

EnvelopeView pitchEnvelope(const Instrument& instrument) {
  const int32_t count =
      instrument.pitchPointCount > kEnvelopePoints ? kEnvelopePoints : instrument.pitchPointCount;
  const int32_t n = count < 1 ? 1 : count;
  return {instrument.pitchEnvelope,
          n,
          count < 2 ? EnvelopeMode{} : instrument.pitchEnvelopeMode,
          heldPoint(instrument.pitchSustainPoint, n),
          instrument.sustainLoops ? heldPoint(instrument.pitchSustainEnd, n) : -1,
          heldPoint(instrument.pitchLoopStart, n),
          heldPoint(instrument.pitchLoopEnd, n)};
}

// The envelope's value at a tick: straight lines between the points, the last point's
// value after it. Points that do not move forward count as a step.
int32_t envelopeValue(const EnvelopeView& e, int32_t tick) {
  int32_t value = e.points[0].y;
  for (int32_t i = 0; i + 1 < e.count; ++i) {
    const int32_t x0 = e.points[i].x, x1 = e.points[i + 1].x;
    const int32_t y0 = e.points[i].y, y1 = e.points[i + 1].y;
    if (tick < x0) break;
    if (tick >= x1 || x1 <= x0) {
      value = y1;
      continue;
    }
    value = y0 + (y1 - y0) * (tick - x0) / (x1 - x0);
    break;
  }
  return value > 64 ? 64 : value;
}

// One tick on for an envelope whose sustain is a loop: while the key is down it goes back
// from the sustain loop's end to its start (holding where both are one point); the plain
// loop takes over once the key is up.
int32_t advanceLoopedEnvelope(const EnvelopeView& e, int32_t tick, bool keyDown) {
  const bool sustained = e.mode.sustain && keyDown && e.points[e.sustainEnd].x >= e.points[e.sustain].x;
  if (sustained && e.sustainEnd == e.sustain && tick == e.points[e.sustain].x) return tick;
  if (tick < kLastEnvelopeTick) ++tick;
  if (sustained) {
    if (tick > e.points[e.sustainEnd].x) tick = e.points[e.sustain].x;
  } else if (e.mode.loop && tick > e.points[e.loopEnd].x && e.points[e.loopEnd].x >= e.points[e.loopStart].x) {
    tick = e.points[e.loopStart].x;
  }
  return tick;
}

// One tick on: held at the sustain point while the key is down, back to the loop start
// on reaching the loop end. A loop that ends on the sustain point holds there in our own
// song tool's songs; the trackers wrap at the loop end before they look at the sustain,
// so there it keeps looping while the key is down.
int32_t advanceEnvelope(const EnvelopeView& e, int32_t tick, bool keyDown, bool loopBeforeSustain) {
  if (e.sustainEnd >= 0) return advanceLoopedEnvelope(e, tick, keyDown);
  if (e.mode.sustain && keyDown && tick == e.points[e.sustain].x) return tick;
  if (tick < kLastEnvelopeTick) ++tick;
  if (e.mode.loop && tick >= e.points[e.loopEnd].x &&
      e.points[e.loopEnd].x >= e.points[e.loopStart].x) {
    // Reaching the loop end while it is the held sustain point stops there instead.
    if (loopBeforeSustain || !(e.mode.sustain && keyDown && e.loopEnd == e.sustain)) {
      tick = e.points[e.loopStart].x;
    }
  }
  return tick;
}

// Auto-vibrato waveform at phase 0..255: -64..64.
int32_t autoVibratoWave(AutoVibratoWaveform waveform, int32_t phase) {
  switch (waveform) {
    case AutoVibratoWaveform::kSquare:
      return phase < 128 ? 64 : -64;
    case AutoVibratoWaveform::kRampUp:
      return (phase * 128 / 256) - 64;
    case AutoVibratoWaveform::kRampDown:
      return 64 - (phase * 128 / 256);
    case AutoVibratoWaveform::kSine:
    default: {
      const int32_t magnitude = vibratoSine((phase >> 2) - (phase >= 128 ? 64 : 0)) / 4;
      return phase < 128 ? magnitude : -magnitude;
    }
  }
}

}  // namespace

void restartInstrument(Channel& channel, const Instrument& instrument) {
  if (!instrument.volumeCarry) channel.volumeEnvelopeTick = 0;
  if (!instrument.panningCarry) channel.panningEnvelopeTick = 0;
  if (!instrument.pitchCarry) channel.pitchEnvelopeTick = 0;
  channel.autoVibratoPosition = 0;
  channel.autoVibratoAmount = instrument.vibratoSweep == 0 ? instrument.vibratoDepth * 256 : 0;
  channel.pitchShift = 0;
  channel.filterFactor = mixer::kFullCutoffFactor;
  channel.volumeEnvelopeOff = false;
  channel.panningEnvelopeOff = false;
  channel.pitchEnvelopeOff = false;
}

void releaseKey(Channel& channel, const Instrument& instrument, const PlayRules& rules) {
  channel.keyOff = true;
  if (!volumeEnvelope(instrument).mode.on && !rules.keyOffFades) {
    channel.volume = 0;
    channel.envelopeVolume = 0;
  }
  channel.requests |= ChannelRequest::kVolume;
}

void setEnvelopePosition(Channel& channel, const Instrument& instrument, int32_t tick) {
  channel.volumeEnvelopeTick = tick;
  // The tracker moves the panning envelope only when the volume one has a sustain point.
  if (volumeEnvelope(instrument).mode.sustain) channel.panningEnvelopeTick = tick;
}

void instrumentTick(Channel& channel, const Instrument& instrument, const PlayRules& rules) {
  const bool keyDown = !channel.keyOff;
  // 1. Volume envelope and the fade after a key-off.
  if (envelopeOn(instrument.volumeEnvelopeMode, instrument.volumePointCount) && !channel.volumeEnvelopeOff) {
    const EnvelopeView volume = volumeEnvelope(instrument);
    channel.envelopeVolume = envelopeValue(volume, channel.volumeEnvelopeTick);
    channel.volumeEnvelopeTick = advanceEnvelope(volume, channel.volumeEnvelopeTick, keyDown,
                                                 rules.sustainLoopKeepsLooping);
    if (!keyDown || channel.noteFading) {
      channel.fadeVolume -= instrument.fadeout;
      if (channel.fadeVolume < 0) channel.fadeVolume = 0;
    }
    channel.requests |= ChannelRequest::kVolume;
  } else if ((!keyDown || channel.noteFading) && rules.keyOffFades && instrument.fadeout != 0) {
    // Without an envelope, a fading key-off still fades the note out.
    channel.fadeVolume -= instrument.fadeout;
    if (channel.fadeVolume < 0) channel.fadeVolume = 0;
    channel.requests |= ChannelRequest::kVolume;
  }
  // 2. Panning envelope.
  if (envelopeOn(instrument.panningEnvelopeMode, instrument.panningPointCount) && !channel.panningEnvelopeOff) {
    const EnvelopeView panning = panningEnvelope(instrument);
    channel.envelopePanning = envelopeValue(panning, channel.panningEnvelopeTick);
    channel.panningEnvelopeTick = advanceEnvelope(panning, channel.panningEnvelopeTick, keyDown,
                                                  rules.sustainLoopKeepsLooping);
    channel.requests |= ChannelRequest::kPanning;
  }
  // 3. An IT instrument's pitch envelope: 32 is the note's own pitch, each step from it half
  // a semitone. As the filter's, it reaches from a closed filter (0) to the cutoff set (64).
  if (envelopeOn(instrument.pitchEnvelopeMode, instrument.pitchPointCount) && !channel.pitchEnvelopeOff) {
    const EnvelopeView pitch = pitchEnvelope(instrument);
    const int32_t value = envelopeValue(pitch, channel.pitchEnvelopeTick);
    if (instrument.pitchEnvelopeIsFilter) {
      channel.filterFactor = value * (mixer::kFullCutoffFactor / 64);
    } else {
      channel.pitchShift = (value - 32) * 32;
    }
    channel.pitchEnvelopeTick =
        advanceEnvelope(pitch, channel.pitchEnvelopeTick, keyDown, rules.sustainLoopKeepsLooping);
    channel.requests |= ChannelRequest::kFrequency;
  }
  // 4. Auto-vibrato: the depth grows over `sweep` ticks while the key is down (IT: by the
  // sweep's value each tick).
  if (instrument.vibratoDepth != 0) {
    const int32_t full = instrument.vibratoDepth * 256;
    if ((keyDown || rules.autoVibratoByRate) && channel.autoVibratoAmount < full) {
      const int32_t sweep = instrument.vibratoSweep;
      channel.autoVibratoAmount +=
          rules.autoVibratoByRate ? sweep : (sweep == 0 ? full : full / sweep);
      if (channel.autoVibratoAmount > full) channel.autoVibratoAmount = full;
    }
    const int32_t wave = autoVibratoWave(instrument.vibratoWaveform, channel.autoVibratoPosition);
    // The wave's -64..64 times the depth reached, over 64: a full depth of 15 swings the
    // period by 15 units (a quarter of a semitone in the linear table), truncated toward 0
    // as the trackers do; the peers drift off pitch with a floor or a larger swing.
    channel.periodOffset += wave * channel.autoVibratoAmount / (64 * 256);
    channel.autoVibratoPosition = (channel.autoVibratoPosition + instrument.vibratoRate) & 255;
    channel.requests |= ChannelRequest::kFrequency;
  }
}

}  // namespace music
