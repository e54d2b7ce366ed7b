#include "music/voice_control.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {

// Channel i drives home slot i until its first hand-over.
static_assert(mixer::kHomeVoiceCount >= kMaxChannels, "every channel has a home voice");

// Amiga frequency = this clock / (period + offset), in Hz.
constexpr int64_t kAmigaClock = 14317056;
// The PAL Amiga's clock, 3,546,895 Hz, in the same units (4 per Amiga period).
constexpr int64_t kPalAmigaClock = 14187580;
// Linear table: period 4608 (C-4 with finetune 0) plays at this rate; 768 periods per octave.
constexpr double kLinearBaseRate = 8363.0;
constexpr int64_t kLinearBasePeriod = 4608;
constexpr float kOneOver768 = 0.0013020834f;  // a hair above 1/768; notes depend on this value

// Hz; lower requests (negative ones too) are raised, so the step never reaches 0. A
// portamento down may slide far below 100 Hz, and the tracker keeps playing it there, the
// sample crawling along.
constexpr int64_t kMinimumFrequency = 1;
// The mixer covers at most 255 whole samples per frame; higher notes are held at that speed.
constexpr int64_t kMaximumStepWhole = 255;

// 2^35: channel 64 x envelope 64 x fade 65536 x global 64 x 255 / 2^35 = 127.5, stored as 127.
constexpr double kFullVolumeDivisor = 34359738368.0;
// A channel volume (Mxx) of 64 leaves the product as it was: both sides of the division grow
// by the same power of two, which a double holds exactly.
constexpr double kFullMixVolume = 64.0;
constexpr int32_t kFullInstrumentVolume = 128;
constexpr double kVolumeBound = 65536.0;

int32_t partnerSlot(int32_t slot) {
  return slot < mixer::kHomeVoiceCount ? slot + mixer::kHomeVoiceCount : slot - mixer::kHomeVoiceCount;
}

// Target gains for the current volume and panning, linear in the panning: 0 is hard left,
// 255 all but hard right. The left share is (256 - panning) / 255, held at 1, so the centre
// (128) gives the left side 128/255 and the right side 127/255. FastTracker 2 shares by the
// square roots instead, sqrt((256 - panning) / 256) and sqrt(panning / 256), so a centred
// voice keeps its power rather than its amplitude.
void computeTargetGains(mixer::Voice& voice, bool squareRootPanning) {
  if (squareRootPanning) {
    voice.leftVolume = static_cast<int32_t>(voice.volume * std::sqrt((256.0 - voice.panning) / 256.0));
    voice.rightVolume = static_cast<int32_t>(voice.volume * std::sqrt(voice.panning / 256.0));
    return;
  }
  const int32_t leftShare = std::min(255, 256 - voice.panning);
  voice.leftVolume = voice.volume * leftShare / 255;
  voice.rightVolume = (255 - leftShare) * voice.volume / 255;
}

// The voice volume of a channel volume (after tremolo and tremor), envelope, fade and
// global volume.
int32_t volumeOf(int32_t channelVolume, int32_t envelopeVolume, int32_t fadeVolume,
                 int32_t mixVolume, int32_t globalVolume) {
  const double product = static_cast<double>(channelVolume) * envelopeVolume * fadeVolume *
                         globalVolume * 255.0 * mixVolume;
  const double volume = std::floor(product / (kFullVolumeDivisor * kFullMixVolume));
  // The replayer's ranges give at most 508; the bound keeps the gain products and the
  // mixer's ramp arithmetic inside 32 bits whatever the channel holds.
  return static_cast<int32_t>(std::clamp(volume, -kVolumeBound, kVolumeBound));
}

// computeTargetGains, through the channel's memo.
void setTargetGains(mixer::Voice& voice, bool squareRootPanning, VoiceMemo& memo) {
  if (memo.gainVolume == voice.volume && memo.gainPanning == voice.panning &&
      memo.squareRootGains == squareRootPanning) {
    voice.leftVolume = memo.leftVolume;
    voice.rightVolume = memo.rightVolume;
    return;
  }
  computeTargetGains(voice, squareRootPanning);
  memo.gainVolume = voice.volume;
  memo.gainPanning = voice.panning;
  memo.squareRootGains = squareRootPanning;
  memo.leftVolume = voice.leftVolume;
  memo.rightVolume = voice.rightVolume;
}

// The channel's voice volume on this tick, through its memo.
int32_t combinedVolume(const Channel& channel, int32_t globalVolume, VoiceMemo& memo) {
  // Tremolo swings the volume within 0..64 for one tick, tremor silences it.
  int32_t channelVolume = channel.volume;
  if (channel.volumeOffset != 0) channelVolume = std::clamp(channelVolume + channel.volumeOffset, 0, 64);
  if (channel.tremorMuted) channelVolume = 0;
  if (memo.channelVolume != channelVolume || memo.envelopeVolume != channel.envelopeVolume ||
      memo.fadeVolume != channel.fadeVolume || memo.mixVolume != channel.mixVolume ||
      memo.instrumentVolume != channel.instrumentVolume || memo.globalVolume != globalVolume) {
    memo.channelVolume = channelVolume;
    memo.envelopeVolume = channel.envelopeVolume;
    memo.fadeVolume = channel.fadeVolume;
    memo.mixVolume = channel.mixVolume;
    memo.instrumentVolume = channel.instrumentVolume;
    memo.globalVolume = globalVolume;
    memo.volume = volumeOf(channelVolume, channel.envelopeVolume, channel.fadeVolume,
                           channel.mixVolume, globalVolume);
    // An IT instrument's own volume, in whole steps of the voice volume: with the others in
    // one product it would pass the integers a double holds exactly.
    if (channel.instrumentVolume != kFullInstrumentVolume) {
      memo.volume = static_cast<int32_t>(static_cast<int64_t>(memo.volume) *
                                         channel.instrumentVolume / kFullInstrumentVolume);
    }
  }
  return memo.volume;
}

int32_t combinedPanning(const Channel& channel) {
  // 64-bit so that no channel value can overflow on the way to the clamp.
  const int64_t panning =
      std::clamp<int64_t>(int64_t{channel.panning} + channel.panningOffset, 0, 255);
  const int64_t distance = panning < 128 ? 128 - panning : panning - 128;
  // The envelope swings the panning by as much as the room left towards the nearer edge.
  const int64_t swing = (static_cast<int64_t>(channel.envelopePanning) - 32) * (128 - distance) / 32;
  const int64_t pan = swing + panning;
  return static_cast<int32_t>(std::clamp<int64_t>(pan, 0, 255));
}

// The trackers' linear table covers periods 0..kTrackerTableTop in a 16-bit word: an octave
// is 768 periods, and the octave's shift is kept to 5 bits. A period slid past the table
// wraps round the word and the shift, so the pitch climbs again every 32 octaves.
constexpr int64_t kTrackerTableTop = 9983;  // 13 octaves of 768, less one
constexpr int64_t kTrackerTopOctave = 14;
constexpr int64_t kTrackerTopOctaveRate = 8363 * 128;  // Hz of the first period of that octave

double trackerWrappedFrequency(int64_t effectivePeriod) {
  const int64_t inverse = (kTrackerTableTop - effectivePeriod) & 0xFFFF;
  const int64_t octave = inverse / 768;
  const int64_t within = inverse % 768;
  const int shift = static_cast<int>((kTrackerTopOctave - octave) & 31);
  return std::ldexp(kTrackerTopOctaveRate * std::pow(2.0, static_cast<double>(within + 1) / 768.0),
                    -shift);
}

// Playback rate in Hz for the channel's period, raised to 1 Hz and capped where the
// mixer's step would reach 256 samples per frame.
int64_t playbackFrequency(const Channel& channel, const PlayRules& rules, bool linearPeriods,
                          int32_t rate) {
  const int64_t period = static_cast<int64_t>(channel.period);
  const int64_t offset = static_cast<int64_t>(channel.periodOffset);
  const int64_t maximum = (kMaximumStepWhole + 1) * rate - 1;
  int64_t frequency;
  const int64_t effective = period - offset;
  // The pitch envelope's shift, in the linear table's units in either table.
  const double shift = static_cast<double>(channel.pitchShift) * static_cast<double>(kOneOver768);
  if (linearPeriods && rules.pitchSlideLimits && (effective < 0 || effective > kTrackerTableTop)) {
    const double exact = trackerWrappedFrequency(effective);
    if (!(exact < static_cast<double>(maximum))) return maximum;
    frequency = static_cast<int64_t>(exact);
  } else if (linearPeriods) {
    // The offset lowers the period here (the arpeggio relies on that sign).
    double exponent =
        static_cast<double>(kLinearBasePeriod - period + offset) * static_cast<double>(kOneOver768);
    // Only a shifted note adds, so no other note's exponent can be fused into one rounding.
    if (channel.pitchShift != 0) exponent += shift;
    const double exact = kLinearBaseRate * std::pow(2.0, exponent);
    if (!(exact < static_cast<double>(maximum))) return maximum;
    frequency = static_cast<int64_t>(exact);
  } else {
    const int64_t clock = rules.palClock ? kPalAmigaClock : kAmigaClock;
    frequency = clock / (period + offset);  // the zero-period guard ran first
    if (channel.pitchShift != 0)
      frequency = static_cast<int64_t>(static_cast<double>(frequency) * std::pow(2.0, shift));
  }
  return std::clamp(frequency, kMinimumFrequency, maximum);
}

}  // namespace

void resetVoiceTable(Player& player) {
  for (int slot = 0; slot < mixer::kMixedVoiceCount; ++slot) {
    mixer::Voice& voice = player.voiceTable[slot];
    voice = mixer::Voice{};
    voice.index = slot;
    voice.step = mixer::SamplePosition::ofWhole(1);
  }
}

void updateVoice(Player& player, Channel& channel, const mixer::Sample* sample) {
  if (channel.voice < 0 || channel.voice >= mixer::kMixedVoiceCount || player.module == nullptr) return;
  mixer::Voice* voice = &player.voiceTable[channel.voice];

  // 1. Zero period guard: no frequency to compute, the voice keeps its step.
  const int64_t effectivePeriod = static_cast<int64_t>(channel.period) + channel.periodOffset;
  if (effectivePeriod == 0) channel.requests.drop(ChannelRequest::kFrequency);

  // 2. kStart: hand a still-sounding voice over to the partner slot, then start there.
  if (channel.requests.has(ChannelRequest::kStart)) {
    if (voice->sample != nullptr) {
      const int32_t partnerIndex = partnerSlot(channel.voice);
      mixer::Voice* partner = &player.voiceTable[partnerIndex];
      *partner = *voice;
      partner->index = partnerIndex;
      // The left voice plays on from where it was and the mixer ramps it to silence.
      voice->volume = 0;
      voice->leftVolume = 0;
      voice->rightVolume = 0;
      voice->handedOver = true;
      channel.voice = partnerIndex;
      voice = partner;
    }
    voice->handedOver = false;
    voice->sample = sample;
    voice->position = mixer::SamplePosition{};
    voice->direction = mixer::PlayDirection::kForward;
    // Current gains 0: the new sound ramps up from silence to the targets set below.
    voice->rampLeft = 0;
    voice->rampRight = 0;
    voice->rampFramesLeft = 0;
  }

  // 3. kVolume and 4. kPanning; the target gains follow both, so they are set once.
  VoiceMemo& memo = channel.voiceMemo;
  const bool volume = channel.requests.has(ChannelRequest::kVolume);
  const bool panning = channel.requests.has(ChannelRequest::kPanning);
  if (volume) voice->volume = combinedVolume(channel, player.globalVolume, memo);
  if (panning) voice->panning = combinedPanning(channel);
  if (volume || panning) {
    setTargetGains(*voice, player.module->rules.squareRootPanning, memo);
  }

  // 5. kFrequency: step = frequency / outputRate in 32.32.
  if (channel.requests.has(ChannelRequest::kFrequency) && player.outputRate > 0) {
    const PlayRules& rules = player.module->rules;
    const bool linear = player.module->linearPeriods;
    if (memo.stepRate != player.outputRate || memo.stepPeriod != channel.period ||
        memo.stepOffset != channel.periodOffset || memo.stepShift != channel.pitchShift ||
        memo.stepLinear != linear || memo.stepLimits != rules.pitchSlideLimits) {
      const int64_t frequency =
          playbackFrequency(channel, rules, player.module->linearPeriods, player.outputRate);
      memo.step.units = static_cast<int64_t>(static_cast<uint64_t>(frequency * mixer::SamplePosition::kOneSample) /
                                             static_cast<uint64_t>(player.outputRate));
      memo.stepPeriod = channel.period;
      memo.stepOffset = channel.periodOffset;
      memo.stepShift = channel.pitchShift;
      memo.stepLinear = linear;
      memo.stepLimits = rules.pitchSlideLimits;
      memo.stepRate = player.outputRate;
    }
    voice->step = memo.step;
  }

  // 6. IT's resonant filter, from the channel's cutoff, resonance and filter envelope; a
  // started note's filter starts from silence.
  if (player.module->rules.resonantFilters && player.outputRate > 0) {
    if (channel.requests.has(ChannelRequest::kStart)) voice->filter.y1 = voice->filter.y2 = 0.0f;
    const bool filtered = channel.filterCutoff < mixer::kMaxCutoff || channel.filterResonance > 0 ||
                          channel.filterFactor < mixer::kFullCutoffFactor;
    if (!filtered) {
      voice->filter.on = false;
    } else {
      if (memo.filterRate != player.outputRate || memo.filterCutoff != channel.filterCutoff ||
          memo.filterFactor != channel.filterFactor ||
          memo.filterResonance != channel.filterResonance) {
        mixer::setFilter(memo.filter, channel.filterCutoff, channel.filterFactor,
                         channel.filterResonance, player.outputRate);
        memo.filterRate = player.outputRate;
        memo.filterCutoff = channel.filterCutoff;
        memo.filterFactor = channel.filterFactor;
        memo.filterResonance = channel.filterResonance;
      }
      voice->filter.on = true;
      voice->filter.a0 = memo.filter.a0;
      voice->filter.b0 = memo.filter.b0;
      voice->filter.b1 = memo.filter.b1;
    }
  }

  // 7. A key let go leaves the sample's sustain loop for the loop that follows it.
  if (channel.keyOff && voice->sample != nullptr && voice->sample->afterRelease != nullptr) {
    voice->sample = voice->sample->afterRelease;
    if (voice->sample->loopMode != mixer::LoopMode::kPingPong) voice->direction = mixer::PlayDirection::kForward;
  }
}

void startVoiceAt(Player& player, const Channel& channel, uint32_t frame) {
  if (channel.voice < 0 || channel.voice >= mixer::kMixedVoiceCount) return;
  mixer::Voice& voice = player.voiceTable[channel.voice];
  if (voice.sample == nullptr) return;
  // An offset past the end of the sample leaves nothing to play.
  const uint64_t end = static_cast<uint64_t>(voice.sample->loopStart) + voice.sample->loopLength;
  if (frame >= end && player.module != nullptr && player.module->rules.offsetPastLoopPlaysLoop &&
      voice.sample->loopMode == mixer::LoopMode::kForward && frame < voice.sample->length) {
    // ProTracker plays on to the sample's end and then its loop; the part past the loop
    // is not kept, so the voice goes to the loop at once.
    voice.position = mixer::SamplePosition::ofParts(static_cast<int32_t>(voice.sample->loopStart),
                                                    voice.position.fraction());
    return;
  }
  if (frame >= end) {
    voice.sample = nullptr;
    voice.position = mixer::SamplePosition{};
    return;
  }
  voice.position = mixer::SamplePosition::ofParts(static_cast<int32_t>(frame), voice.position.fraction());
}

void refreshVolumes(Player& player) {
  for (int32_t i = 0; i < playedChannelCount(*player.module); ++i) {
    Channel& channel = player.channelTable[i];
    const ChannelRequests requests = channel.requests;
    channel.requests = ChannelRequest::kVolume;
    updateVoice(player, channel, nullptr);
    channel.requests = requests;
  }
}

}  // namespace music
