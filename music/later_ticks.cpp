#include "music/later_ticks.h"

#include <algorithm>
#include <cstdint>

#include "music/effect_steps.h"
#include "music/instrument_tick.h"
#include "music/periods.h"
#include "music/row_start.h"
#include "music/voice_control.h"

namespace music {

namespace {

constexpr int32_t kArpeggioTableSize = 16;

// Base note, +x, +y semitones. Trackers count a row's ticks down and pick by the ticks
// left (speed - tick) modulo 3: 0 the base note, 1 +x, 2 +y, so a row of speed 6 plays
// base, +y, +x, base, +y, +x. Our own song tool's songs step by the tick itself: base,
// +x, +y, ... A positive offset raises the pitch in the linear table; the Amiga table
// needs the (negative) difference of the two periods.
void arpeggio(const Player& player, Channel& channel, const SampleChoice& choice, uint8_t parameter) {
  const mixer::Sample& sample = *choice.sample;
  int32_t ticks = player.tick;
  int32_t step = 0;
  if (player.module->rules.arpeggioCountsDown) {
    // The tracker's step table has 16 entries (0, 1, 2, ... by the ticks left); at speeds
    // above 16 it reads past them, where 16 ticks left plays the base note and more play +y.
    ticks = player.speed > ticks ? player.speed - ticks : 0;
    step = ticks < kArpeggioTableSize ? ticks % 3 : (ticks == kArpeggioTableSize ? 0 : 2);
  } else {
    step = ticks % 3;
  }
  if (step != 0) {
    const int32_t semitones = step == 1 ? parameter >> 4 : parameter & 0x0F;
    if (player.module->linearPeriods) {
      channel.periodOffset = 64 * semitones;
    } else {
      const int32_t note = channel.effectiveNote;
      const int32_t finetune = playedFinetune(player.module->rules, sample);
      channel.periodOffset = amigaPeriod(note + semitones, finetune) - amigaPeriod(note, finetune);
      if (player.module->rules.screamTrackerPeriods && choice.instrument->c2spd != 0) {
        const uint32_t c2spd = choice.instrument->c2spd;
        channel.periodOffset = screamTrackerPeriod(channel.note + semitones, c2spd) -
                               screamTrackerPeriod(channel.note, c2spd);
      }
    }
  }
  channel.requests |= ChannelRequest::kFrequency;
}

// The trackers keep the period in a 16-bit word: portamento up stops at 1, portamento down
// at 31999, though only a period still read as positive is held there, so one already past
// 32767 slides on round the word.
constexpr int32_t kTrackerLowestPeriod = 1;
constexpr int32_t kTrackerHeldPeriod = 31999;
constexpr int32_t kTrackerHoldFrom = 32000;

void portaUp(const PlayRules& rules, Channel& channel) {
  channel.period -= 4 * channel.portaUpSpeed;
  cutAboveScreamTrackerPitch(rules, channel);
  if (rules.pitchSlideLimits) {
    if (static_cast<int16_t>(channel.period) < kTrackerLowestPeriod) channel.period = kTrackerLowestPeriod;
    channel.period &= 0xFFFF;
  } else if (channel.period < kMinimumPortaPeriod) {
    channel.period = kMinimumPortaPeriod;
  }
  channel.period = heldInSlideRange(rules, channel.period);
  channel.requests |= ChannelRequest::kFrequency;
}

void portaDown(const PlayRules& rules, Channel& channel) {
  channel.period += 4 * channel.portaDownSpeed;
  if (rules.pitchSlideLimits) {
    channel.period &= 0xFFFF;
    if (static_cast<int16_t>(channel.period) >= kTrackerHoldFrom) channel.period = kTrackerHeldPeriod;
    channel.period = heldInSlideRange(rules, channel.period);
    channel.requests |= ChannelRequest::kFrequency;
    return;
  }
  // No musical limit: every period this high already plays at the lowest frequency in
  // either table. The cap only keeps minutes of sliding from overflowing the period
  // and the sums voice control makes with it.
  if (channel.period > kMaximumPortaPeriod) channel.period = kMaximumPortaPeriod;
  channel.period = heldInSlideRange(rules, channel.period);
  channel.requests |= ChannelRequest::kFrequency;
}

void advanceVibrato(Channel& channel) {
  channel.vibratoPosition = advancePosition(channel.vibratoPosition, channel.vibratoSpeed);
}

// Up wins when both nibbles are set.
void volumeSlide(Channel& channel) {
  const int32_t up = channel.volumeSlide >> 4;
  const int32_t down = channel.volumeSlide & 0x0F;
  if (up != 0) {
    channel.volume += up;
    if (channel.volume > 64) channel.volume = 64;
  } else if (down != 0) {
    channel.volume -= down;
    if (channel.volume < 0) channel.volume = 0;
  }
  channel.requests |= ChannelRequest::kVolume;
}

// The volume column's later-tick part.
void volumeColumnTick(const Player& player, Channel& channel, uint8_t column) {
  const uint8_t y = column & 0x0F;
  switch (volumeColumnOf(column)) {
    case VolumeColumn::kColumnSlideDown:  // volume slide down
      slideVolume(channel, -y);
      break;
    case VolumeColumn::kColumnSlideUp:  // volume slide up
      slideVolume(channel, y);
      break;
    case VolumeColumn::kColumnVibrato:  // vibrato at the remembered speed
      applyVibrato(channel, player.module->rules);
      advanceVibrato(channel);
      break;
    case VolumeColumn::kColumnPanLeft:  // panning slide left
      slidePanning(channel, -y);
      break;
    case VolumeColumn::kColumnPanRight:  // panning slide right
      slidePanning(channel, y);
      break;
    case VolumeColumn::kColumnTonePorta:  // tone portamento
      slideToNote(channel);
      break;
    default:
      break;
  }
}

// Restarts the channel's sample where it stands, as a retrigger does.
void retrigger(Channel& channel) {
  channel.requests |= ChannelRequest::kStart | ChannelRequest::kFrequency | ChannelRequest::kVolume;
}

void multiRetrigger(Channel& channel) {
  const uint8_t interval = channel.multiRetrigger & 0x0F;
  if (interval == 0) return;
  if (++channel.retriggerTicks < interval) return;
  channel.retriggerTicks = 0;
  slideVolume(channel, retriggerVolume(channel.volume, channel.multiRetrigger >> 4) - channel.volume);
  retrigger(channel);
}

void extendedLaterTick(Player& player, int32_t index, Channel& channel, const Cell& cell) {
  const uint8_t y = cell.parameter & 0x0F;
  switch (extendedEffectOf(cell.parameter)) {
    case ExtendedEffect::kRetrigger:  // E9x retrigger every x ticks
      if (y != 0 && player.tick % y == 0) retrigger(channel);
      break;
    case ExtendedEffect::kNoteCut:  // ECx cut the volume on tick x
      if (player.tick == y) slideVolume(channel, -kMaxVolume);
      break;
    case ExtendedEffect::kNoteDelay:  // EDx the delayed cell plays on tick x
      if (player.tick == y) {
        // A tracker's delay without a note strikes the channel's last note again (once
        // there has been one).
        Cell delayed = cell;
        if (delayed.note == 0 && channel.notePeriod != 0 && player.module->rules.delayReplaysLastNote) {
          delayed.note = static_cast<uint8_t>(channel.note + 1);
        }
        playCell(player, index, delayed);
      }
      break;
    default:  // the others act on tick 0 only
      break;
  }
}

// Up wins when both nibbles are set.
void globalVolumeSlide(Player& player, uint8_t slide) {
  const int32_t up = slide >> 4;
  const int32_t down = slide & 0x0F;
  player.globalVolume += up != 0 ? up : -down;
  if (player.globalVolume > kMaxVolume) player.globalVolume = kMaxVolume;
  if (player.globalVolume < 0) player.globalVolume = 0;
}

// The letter commands' portamento on a later tick; their fine forms acted on the row start.
void letterPorta(const PlayRules& rules, Channel& channel, bool down) {
  const uint8_t speed = down ? channel.portaDownSpeed : channel.portaUpSpeed;
  if (speed >= 0xE0) return;
  if (down) {
    portaDown(rules, channel);
  } else {
    portaUp(rules, channel);
  }
}

void letterVolumeSlide(const PlayRules& rules, Channel& channel) {
  const int32_t perTick = letterSlideOf(rules, channel.volumeSlide).perTick;
  if (perTick != 0) slideVolume(channel, perTick);
}

// Nxy on a later tick: the channel volume (Mxx) slides within 0..64.
void mixVolumeSlide(const PlayRules& rules, Channel& channel) {
  const int32_t perTick = letterSlideOf(rules, channel.mixVolumeSlide).perTick;
  if (perTick == 0 || !rules.channelVolumes) return;
  channel.mixVolume = std::clamp(channel.mixVolume + perTick, 0, kMaxVolume);
  channel.requests |= ChannelRequest::kVolume;
}

// T0x slows the tempo by x on each later tick, T1x speeds it up, within 32..255.
void tempoSlide(Player& player, const Channel& channel) {
  const int32_t step = channel.tempoSlide & 0x0F;
  const int32_t bpm = (channel.tempoSlide >> 4) == 0 ? player.bpm - step : player.bpm + step;
  const int32_t held = std::clamp(bpm, 32, 255);
  if (held != player.bpm) setBpm(player, held);
}

bool isTempoSlide(const PlayRules& rules, const Cell& cell) {
  return rules.tempoSlides && effectOf(cell) == Effect::kLetterTempo && cell.parameter < 0x20;
}

void continueChannel(Player& player, int32_t index, const Cell& stored) {
  Channel& channel = player.channelTable[index];
  const Cell cell = playedCell(player.module->rules, channel, stored);
  const SampleChoice choice = findSample(*player.module, channel);
  channel.periodOffset = 0;
  channel.requests = {};
  // Tremolo and tremor shape only the ticks they run on.
  if (channel.volumeOffset != 0 || channel.tremorMuted) channel.requests |= ChannelRequest::kVolume;
  channel.volumeOffset = 0;
  channel.tremorMuted = false;
  // Panbrello too.
  if (channel.panningOffset != 0) channel.requests |= ChannelRequest::kPanning;
  channel.panningOffset = 0;

  volumeColumnTick(player, channel, cell.volume);
  switch (effectOf(cell)) {
    case Effect::kArpeggio:  // 0xy arpeggio (000 is no effect)
      if (cell.parameter != 0) arpeggio(player, channel, choice, cell.parameter);
      break;
    case Effect::kPortaUp:  // 1xx portamento up, from the remembered speed
      portaUp(player.module->rules, channel);
      break;
    case Effect::kPortaDown:  // 2xx portamento down, from the remembered speed
      portaDown(player.module->rules, channel);
      break;
    case Effect::kTonePorta:  // 3xx tone portamento
      slideToNote(channel);
      break;
    case Effect::kVibrato:  // 4xy vibrato: sound this position, then move on
      applyVibrato(channel, player.module->rules);
      advanceVibrato(channel);
      break;
    case Effect::kTonePortaVolumeSlide:  // 5xy tone portamento and volume slide
      slideToNote(channel);
      volumeSlide(channel);
      break;
    case Effect::kVibratoVolumeSlide:  // 6xy vibrato and volume slide
      applyVibrato(channel, player.module->rules);
      advanceVibrato(channel);
      volumeSlide(channel);
      break;
    case Effect::kTremolo:  // 7xy tremolo: sound this position, then move on
      applyTremolo(channel);
      channel.tremoloPosition = advancePosition(channel.tremoloPosition, channel.tremolo >> 4);
      break;
    case Effect::kVolumeSlide:  // Axy volume slide
      volumeSlide(channel);
      break;
    case Effect::kExtended:  // Exy: retrigger, note cut and note delay act on later ticks
      extendedLaterTick(player, index, channel, cell);
      break;
    case Effect::kGlobalVolumeSlide:  // Hxy global volume slide
      globalVolumeSlide(player, channel.globalVolumeSlide);
      break;
    case Effect::kKeyOff:  // Kxx lets the key go on tick xx
      if (player.tick == cell.parameter) releaseKey(channel, *choice.instrument, player.module->rules);
      break;
    case Effect::kPanningSlide:  // Pxy panning slide, right wins when both nibbles are set
      slidePanning(channel, (channel.panningSlide >> 4) != 0 ? channel.panningSlide >> 4
                                                             : -(channel.panningSlide & 0x0F));
      break;
    case Effect::kMultiRetrigger:  // Rxy retrigger every y ticks with volume change x
      multiRetrigger(channel);
      break;
    case Effect::kTremor:  // Txy tremor
      tremor(player.module->rules, channel);
      break;
    case Effect::kLetterVolumeSlide:  // Dxy volume slide
      letterVolumeSlide(player.module->rules, channel);
      break;
    case Effect::kLetterVibratoVolumeSlide:  // Kxy vibrato and volume slide
      applyVibrato(channel, player.module->rules);
      advanceVibrato(channel);
      letterVolumeSlide(player.module->rules, channel);
      break;
    case Effect::kLetterTonePortaVolumeSlide:  // Lxy tone portamento and volume slide
      slideToNote(channel);
      letterVolumeSlide(player.module->rules, channel);
      break;
    case Effect::kLetterChannelVolumeSlide:  // Nxy channel volume slide
      mixVolumeSlide(player.module->rules, channel);
      break;
    case Effect::kLetterGlobalVolumeSlide:  // Wxy global volume slide
      slideFineGlobalVolume(player,
                            letterSlideOf(player.module->rules, channel.globalVolumeSlide).perTick);
      break;
    case Effect::kLetterPanningSlide:  // Pxy panning slide, Px0 to the left
      slidePanning(channel, -4 * letterSlideOf(player.module->rules, channel.panningSlide).perTick);
      break;
    case Effect::kLetterPanbrello:  // Yxy panbrello
      panbrello(channel);
      break;
    case Effect::kLetterTempo:  // T0x / T1x tempo slide
      if (isTempoSlide(player.module->rules, cell)) tempoSlide(player, channel);
      break;
    case Effect::kLetterPortaDown:  // Exx portamento down
      letterPorta(player.module->rules, channel, true);
      break;
    case Effect::kLetterPortaUp:  // Fxx portamento up
      letterPorta(player.module->rules, channel, false);
      break;
    case Effect::kLetterArpeggio:  // Jxy arpeggio
      arpeggio(player, channel, choice, cell.parameter != 0 ? cell.parameter : channel.arpeggio);
      break;
    case Effect::kLetterFineVibrato:  // Uxy fine vibrato
      applyFineVibrato(channel, player.module->rules);
      advanceVibrato(channel);
      break;
    default:
      break;
  }
  // A delayed note has had its voice update already on this tick.
  if (effectOf(cell) == Effect::kExtended && extendedEffectOf(cell.parameter) == ExtendedEffect::kNoteDelay &&
      player.tick == (cell.parameter & 0x0F)) {
    return;
  }
  // Only a delayed cell latches another instrument or note on a later tick, and it has
  // returned above, so the sample chosen at the top is still the channel's.
  instrumentTick(channel, *choice.instrument, player.module->rules);
  updateVoice(player, channel, choice.sample);
}

}  // namespace

void slideToNote(Channel& channel) {
  const int32_t step = 4 * channel.tonePortaSpeed;
  if (channel.period < channel.tonePortaTarget) {
    channel.period += step;
    if (channel.period > channel.tonePortaTarget) channel.period = channel.tonePortaTarget;
  } else if (channel.period > channel.tonePortaTarget) {
    channel.period -= step;
    if (channel.period < channel.tonePortaTarget) channel.period = channel.tonePortaTarget;
  }
  channel.requests |= ChannelRequest::kFrequency;
}

void continueRow(Player& player) {
  // The later ticks move no position and, but for T0x and T1x, no tempo: the flow effects
  // and Fxx act on the row start only, and a delayed cell (EDx) carries none.
  const uint8_t* row = currentRowCells(player);
  const int32_t channels = playedChannelCount(*player.module);
  if (player.timingOnly) {
    // Of the later ticks' work, only Impulse Tracker's tempo slides move the song on.
    if (!player.module->rules.tempoSlides) return;
    for (int32_t i = 0; i < channels; ++i) {
      if (isTempoSlide(player.module->rules, cellOfRow(row, i)))
        tempoSlide(player, player.channelTable[i]);
    }
    return;
  }
  for (int32_t i = 0; i < channels; ++i) continueChannel(player, i, cellOfRow(row, i));
}

}  // namespace music
