#include "music/effect_steps.h"

#include <algorithm>

#include "music/letter_commands.h"
#include "music/periods.h"

namespace music {

void slideVolume(Channel& channel, int32_t delta) {
  channel.volume += delta;
  if (channel.volume > kMaxVolume) channel.volume = kMaxVolume;
  if (channel.volume < 0) channel.volume = 0;
  channel.requests |= ChannelRequest::kVolume;
}

void slidePanning(Channel& channel, int32_t delta) {
  channel.panning += delta;
  if (channel.panning > 255) channel.panning = 255;
  if (channel.panning < 0) channel.panning = 0;
  channel.requests |= ChannelRequest::kPanning;
}

int32_t heldInSlideRange(const PlayRules& rules, int32_t period) {
  if (!rules.threeOctaveSlides) return period;
  if (period < kThreeOctaveLowestPeriod) return kThreeOctaveLowestPeriod;
  if (period > kThreeOctaveHighestPeriod) return kThreeOctaveHighestPeriod;
  return period;
}

void tremor(const PlayRules& rules, Channel& channel) {
  if (rules.tremorOnRowStart && !channel.tremorStarted) {
    // Scream Tracker's tremor starts with the on phase, this tick its first.
    channel.tremorStarted = true;
    channel.tremorOff = false;
    channel.tremorTicksLeft = static_cast<uint8_t>(channel.tremor >> 4);
  } else if (channel.tremorTicksLeft == 0) {
    channel.tremorOff = !channel.tremorOff;
    channel.tremorTicksLeft =
        static_cast<uint8_t>(channel.tremorOff ? (channel.tremor & 0x0F) : (channel.tremor >> 4));
  } else {
    --channel.tremorTicksLeft;
  }
  channel.tremorMuted = channel.tremorOff;
  channel.requests |= ChannelRequest::kVolume;
}

void cutAboveScreamTrackerPitch(const PlayRules& rules, Channel& channel) {
  if (!rules.screamTrackerPeriods || channel.period >= kScreamTrackerCutPeriod) return;
  channel.period = kScreamTrackerCutPeriod;
  channel.volume = 0;
  channel.requests |= ChannelRequest::kVolume;
}

void slidePeriod(const PlayRules& rules, Channel& channel, int32_t delta) {
  channel.period += delta;
  cutAboveScreamTrackerPitch(rules, channel);
  // Scream Tracker's own limit stands in for the XM trackers' lowest period.
  if (channel.period < kMinimumPortaPeriod && !rules.screamTrackerPeriods) channel.period = kMinimumPortaPeriod;
  if (channel.period > kMaximumPortaPeriod) channel.period = kMaximumPortaPeriod;
  channel.period = heldInSlideRange(rules, channel.period);
  channel.requests |= ChannelRequest::kFrequency;
}

int8_t advancePosition(int8_t position, int32_t speed) {
  int32_t next = position + speed;
  while (next > 31) next -= 64;
  return static_cast<int8_t>(next);
}

void applyTremolo(Channel& channel) {
  const int32_t depth = channel.tremolo & 0x0F;
  const int32_t d = waveformAt(channel.tremoloWaveform, channel.tremoloPosition) * depth / 64;
  channel.volumeOffset = channel.tremoloPosition >= 0 ? d : -d;
  channel.requests |= ChannelRequest::kVolume;
}

int32_t retriggerVolume(int32_t volume, uint8_t change) {
  switch (change & 0x0F) {
    case 0x1: return volume - 1;
    case 0x2: return volume - 2;
    case 0x3: return volume - 4;
    case 0x4: return volume - 8;
    case 0x5: return volume - 16;
    case 0x6: return volume * 2 / 3;
    case 0x7: return volume / 2;
    case 0x9: return volume + 1;
    case 0xA: return volume + 2;
    case 0xB: return volume + 4;
    case 0xC: return volume + 8;
    case 0xD: return volume + 16;
    case 0xE: return volume * 3 / 2;
    case 0xF: return volume * 2;
    default: return volume;  // 0 and 8 leave it
  }
}

LetterVolumeSlide letterVolumeSlideOf(uint8_t parameter) {
  const int32_t x = parameter >> 4;
  const int32_t y = parameter & 0x0F;
  if (y == 0x0F && x != 0) return {0, x};
  if (x == 0x0F && y != 0) return {0, -y};
  if (y == 0) return {x, 0};
  return {-y, 0};
}

LetterVolumeSlide letterSlideOf(const PlayRules& rules, uint8_t parameter) {
  const LetterVolumeSlide slide = letterVolumeSlideOf(parameter);
  const bool bothDigits = (parameter >> 4) != 0 && (parameter & 0x0F) != 0;
  if (rules.strictVolumeSlides && bothDigits && slide.once == 0) return {0, 0};
  return slide;
}

bool takesSharedMemory(Effect effect) {
  switch (effect) {
    case Effect::kLetterVolumeSlide:
    case Effect::kLetterPortaDown:
    case Effect::kLetterPortaUp:
    case Effect::kTremor:
    case Effect::kLetterArpeggio:
    case Effect::kLetterVibratoVolumeSlide:
    case Effect::kLetterTonePortaVolumeSlide:
    case Effect::kMultiRetrigger:
    case Effect::kTremolo:
    case Effect::kLetterSpecial:
    case Effect::kLetterTempo:
      return true;
    default:
      return false;
  }
}

Cell letterCellAsPlayed(const PlayRules& rules, const Channel& channel, Cell cell) {
  if (rules.sharedEffectMemory && cell.parameter == 0 && takesSharedMemory(effectOf(cell))) {
    cell.parameter = channel.sharedParameter;
  }
  // Impulse Tracker's S7x and SAx stay under their letter for the row start to play.
  const uint8_t x = cell.parameter >> 4;
  if (effectOf(cell) == Effect::kLetterSpecial && (x == 0x7 || x == 0xA) &&
      (rules.newNoteActions || rules.highOffsets)) {
    return cell;
  }
  const LetterEffect played = playedLetter(cell.effect, cell.parameter);
  cell.effect = played.effect;
  cell.parameter = played.parameter;
  return cell;
}

void slideFineGlobalVolume(Player& player, int32_t delta) {
  if (delta == 0) return;
  // A Gxx or a Vxx set the player's volume since: the fine one starts from it.
  if (player.fineGlobalVolume / 2 != player.globalVolume)
    player.fineGlobalVolume = 2 * player.globalVolume;
  player.fineGlobalVolume = std::clamp(player.fineGlobalVolume + delta, 0, 2 * kMaxVolume);
  player.globalVolume = player.fineGlobalVolume / 2;
}

void panbrello(Channel& channel) {
  const int32_t phase = channel.panbrelloPosition;
  const int32_t magnitude = vibratoSine((phase >> 2) - (phase >= 128 ? 64 : 0)) / 4;  // 0..64
  const int32_t wave = phase < 128 ? magnitude : -magnitude;
  channel.panningOffset = wave * (channel.panbrello & 0x0F) / 8;
  channel.panbrelloPosition = static_cast<uint8_t>(phase + (channel.panbrello >> 4));
  channel.requests |= ChannelRequest::kPanning;
}

void applyFineVibrato(Channel& channel, const PlayRules& rules) {
  applyVibrato(channel, rules);
  channel.periodOffset /= 4;
}

}  // namespace music
