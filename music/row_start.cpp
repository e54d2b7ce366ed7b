#include "music/row_start.h"

#include <algorithm>

#include "music/background_notes.h"
#include "music/effect_steps.h"
#include "music/instrument_tick.h"
#include "music/periods.h"
#include "music/voice_control.h"

namespace music {

namespace {

constexpr uint8_t kKeyOffNote = 255;
constexpr uint8_t kNoteFadeNote = 253;
constexpr uint8_t kNoteCutNote = 254;
constexpr int32_t kKeymapSize = 96;
constexpr int32_t kFullEnvelopeVolume = 64;
constexpr int32_t kCentreEnvelopePanning = 32;
constexpr int32_t kFullFadeVolume = 65536;
constexpr int32_t kSampleOffsetUnit = 256;  // frames per step of 9xx
constexpr uint32_t kHighOffsetUnit = 65536;  // frames per step of SAx

bool isPlayableNote(uint8_t note) { return note >= 1 && note <= kKeymapSize; }

void rememberIfSet(uint8_t& memory, uint8_t value) {
  if (value != 0) memory = value;
}

// The slides' memory: kept through a 0 parameter where the rules say so, else replaced.
void rememberSlide(const PlayRules& rules, uint8_t& memory, uint8_t value) {
  if (rules.slideMemory) {
    rememberIfSet(memory, value);
  } else {
    memory = value;
  }
}

bool isTonePorta(const Cell& cell) {
  return effectOf(cell) == Effect::kTonePorta || effectOf(cell) == Effect::kTonePortaVolumeSlide ||
         effectOf(cell) == Effect::kLetterTonePortaVolumeSlide ||
         volumeColumnOf(cell.volume) == VolumeColumn::kColumnTonePorta;
}

uint8_t noteDelayTicks(const Cell& cell) {
  if (effectOf(cell) != Effect::kExtended || extendedEffectOf(cell.parameter) != ExtendedEffect::kNoteDelay) return 0;
  return cell.parameter & 0x0F;
}

// Flow effects: where the next row start goes.
void flowEffect(Player& player, Channel& channel, const Cell& cell) {
  const uint8_t x = cell.parameter >> 4;
  const uint8_t y = cell.parameter & 0x0F;
  switch (effectOf(cell)) {
    case Effect::kPositionJump:  // Bxx: next row start at order xx (row 0 unless Dxx says)
      player.positionJump = cell.parameter;
      // A tracker's Bxx also sets the row to 0, over a Dxx in an earlier channel.
      if (player.patternBreakRow < 0 || player.module->rules.jumpResetsBreakRow) {
        player.patternBreakRow = 0;
      }
      break;
    case Effect::kPatternBreak:  // Dxy: next order, row 10x + y
      player.patternBreakRow = x * 10 + y;
      break;
    case Effect::kExtended:
      // E6x: E60 marks the row, E6x plays from it x more times.
      if (extendedEffectOf(cell.parameter) == ExtendedEffect::kPatternLoop) {
        if (y == 0) {
          channel.patternLoopRow = player.row;
        } else if (channel.patternLoopCount == 0) {
          channel.patternLoopCount = y;
          player.loopJumpRow = channel.patternLoopRow;
        } else if (--channel.patternLoopCount != 0) {
          player.loopJumpRow = channel.patternLoopRow;
        } else if (player.module->rules.loopRestartsAfterItsEnd) {
          // A finished loop leaves its start on the row after its end, so a later loop
          // without a mark of its own does not go back over this one again.
          channel.patternLoopRow = player.row + 1;
        }
      } else if (extendedEffectOf(cell.parameter) == ExtendedEffect::kPatternDelay &&
                 player.patternDelayRows == 0) {  // EEx: row x more times
        player.patternDelayRows = y;
      }
      break;
    default:
      break;
  }
}

// Fxx: below 32 ticks per row, else BPM.
void speedTempo(Player& player, uint8_t parameter) {
  // F00 would freeze the song in the tracker; players keep the speed instead, and
  // songs put it on their last row to say "stop here" to a tracker.
  if (parameter == 0) return;
  if (parameter < 32) {
    player.speed = parameter;
  } else {
    setBpm(player, parameter);
  }
}

// Fxx, and the letter commands' own two: Axx ticks per row (any but 0), Txx BPM (32 on).
void tempoEffect(Player& player, const Cell& cell) {
  switch (effectOf(cell)) {
    case Effect::kSpeedTempo:
      speedTempo(player, cell.parameter);
      break;
    case Effect::kLetterSpeed:
      if (cell.parameter != 0) player.speed = cell.parameter;
      break;
    case Effect::kLetterTempo:
      if (cell.parameter >= 32) setBpm(player, cell.parameter);
      break;
    default:
      break;
  }
}

// The letter commands' portamento, E down and F up (sign -1): EFx fine, EEx extra-fine, on
// the row start; the others on each later tick.
void letterPortaTickZero(const PlayRules& rules, Channel& channel, uint8_t parameter, int32_t sign) {
  if (parameter >= 0xF0) {
    slidePeriod(rules, channel, sign * 4 * (parameter & 0x0F));
  } else if (parameter >= 0xE0) {
    slidePeriod(rules, channel, sign * (parameter & 0x0F));
  }
}

// The row start of Dxy, Kxy and Lxy (`combined`): the fine slide, and the slide too where the
// rules say so; Dxy's D0F and DF0 always slide on it, as Scream Tracker plays them.
void letterVolumeSlideTickZero(const PlayRules& rules, Channel& channel, uint8_t parameter, bool combined) {
  rememberIfSet(channel.volumeSlide, parameter);
  const LetterVolumeSlide slide = letterSlideOf(rules, channel.volumeSlide);
  const bool full =
      !rules.strictVolumeSlides && (channel.volumeSlide == 0x0F || channel.volumeSlide == 0xF0);
  const bool onRowStart = rules.volumeSlidesOnRowStart || (!combined && full);
  slideVolume(channel, slide.once + (onRowStart ? slide.perTick : 0));
}

// Impulse Tracker's E, F and G: one memory for E and F, which G shares unless the module
// asks for G's own (PlayRules::pitchSlidesShareMemory).
void rememberPitchSlide(const PlayRules& rules, Channel& channel, uint8_t parameter,
                        bool tonePorta) {
  if (parameter == 0) return;
  const bool withTonePorta = !rules.compatibleGxx;
  if (!tonePorta || withTonePorta) {
    channel.portaUpSpeed = parameter;
    channel.portaDownSpeed = parameter;
  }
  if (tonePorta || withTonePorta) channel.tonePortaSpeed = parameter;
}

// S7x: the channel's notes in the background cut, let go or fade (S70..S72); the sounding
// note's own new-note action (S73..S76); its envelopes switched off and on (S77..S7C), one
// switched off leaving the note as if it had none.
void noteActionEffect(Player& player, int32_t index, Channel& channel, uint8_t y) {
  switch (y) {
    case 0x0:
      actOnPastNotes(player, index, DuplicateAction::kCut);
      break;
    case 0x1:
      actOnPastNotes(player, index, DuplicateAction::kNoteOff);
      break;
    case 0x2:
      actOnPastNotes(player, index, DuplicateAction::kNoteFade);
      break;
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
      channel.noteActionSet = true;
      channel.noteAction = static_cast<NewNoteAction>(y - 0x3);
      break;
    case 0x7:
      channel.volumeEnvelopeOff = true;
      channel.envelopeVolume = 64;
      channel.requests |= ChannelRequest::kVolume;
      break;
    case 0x8: channel.volumeEnvelopeOff = false; break;
    case 0x9:
      channel.panningEnvelopeOff = true;
      channel.envelopePanning = 32;
      channel.requests |= ChannelRequest::kPanning;
      break;
    case 0xA: channel.panningEnvelopeOff = false; break;
    case 0xB:
      channel.pitchEnvelopeOff = true;
      channel.pitchShift = 0;
      channel.filterFactor = mixer::kFullCutoffFactor;
      channel.requests |= ChannelRequest::kFrequency;
      break;
    case 0xC: channel.pitchEnvelopeOff = false; break;
    default:
      break;
  }
}

// Impulse Tracker's S commands that no XM effect plays.
void itSpecialTickZero(Player& player, int32_t index, Channel& channel, uint8_t parameter) {
  const PlayRules& rules = player.module->rules;
  const uint8_t y = parameter & 0x0F;
  switch (parameter >> 4) {
    case 0x7:
      if (rules.newNoteActions) noteActionEffect(player, index, channel, y);
      break;
    case 0xA:
      if (rules.highOffsets) channel.highOffset = y;
      break;
    default:
      break;
  }
}

// Slides the channel volume (Mxx) by delta, held in 0..64.
void slideMixVolume(Channel& channel, int32_t delta) {
  if (delta == 0) return;
  channel.mixVolume = std::clamp(channel.mixVolume + delta, 0, kMaxVolume);
  channel.requests |= ChannelRequest::kVolume;
}

// The extended effects' tick-0 parts.
void extendedTickZero(const PlayRules& rules, Channel& channel, ExtendedEffect x, uint8_t y) {
  switch (x) {
    case ExtendedEffect::kFinePortaUp:  // E1x fine portamento up, once
      rememberSlide(rules, channel.finePortaUpSpeed, y);
      slidePeriod(rules, channel, -4 * channel.finePortaUpSpeed);
      break;
    case ExtendedEffect::kFinePortaDown:  // E2x fine portamento down, once
      rememberSlide(rules, channel.finePortaDownSpeed, y);
      slidePeriod(rules, channel, 4 * channel.finePortaDownSpeed);
      break;
    case ExtendedEffect::kGlissandoControl:  // E3x tone portamento in semitones while x is set
      channel.glissando = y != 0;
      break;
    case ExtendedEffect::kVibratoControl: {  // E4x vibrato waveform
      const WaveControl control = waveControlOf(y);
      channel.vibratoWaveform = control.waveform;
      channel.vibratoKeepsPosition = control.keepsPosition;
      break;
    }
    case ExtendedEffect::kTremoloControl: {  // E7x tremolo waveform
      const WaveControl control = waveControlOf(y);
      channel.tremoloWaveform = control.waveform;
      channel.tremoloKeepsPosition = control.keepsPosition;
      break;
    }
    case ExtendedEffect::kFineVolumeUp:  // EAx fine volume slide up, once
      rememberSlide(rules, channel.fineVolumeUp, y);
      slideVolume(channel, channel.fineVolumeUp);
      break;
    case ExtendedEffect::kFineVolumeDown:  // EBx fine volume slide down, once
      rememberSlide(rules, channel.fineVolumeDown, y);
      slideVolume(channel, -channel.fineVolumeDown);
      break;
    case ExtendedEffect::kNoteCut:  // EC0 cuts at once; later ticks cut the others
      if (y == 0) slideVolume(channel, -kMaxVolume);
      break;
    default:  // E5x acts with the note; E6x, EEx are flow; E9x, EDx act on later ticks
      break;
  }
}

void tickZeroEffect(Player& player, int32_t index, Channel& channel, const Cell& cell,
                    const Instrument& instrument) {
  const uint8_t x = cell.parameter >> 4;
  const uint8_t y = cell.parameter & 0x0F;
  const PlayRules& rules = player.module->rules;
  switch (effectOf(cell)) {
    case Effect::kPortaUp:  // 1xx portamento up: slides on later ticks
      rememberSlide(rules, channel.portaUpSpeed, cell.parameter);
      break;
    case Effect::kPortaDown:  // 2xx portamento down: slides on later ticks
      rememberSlide(rules, channel.portaDownSpeed, cell.parameter);
      break;
    case Effect::kTonePorta:  // 3xx tone portamento: the note is a target, not a restart
      rememberIfSet(channel.tonePortaSpeed, cell.parameter);
      if (rules.pitchSlidesShareMemory) rememberPitchSlide(rules, channel, cell.parameter, true);
      break;
    case Effect::kTonePortaVolumeSlide:  // 5xy tone portamento at the remembered speed, plus volume slide
      rememberSlide(rules, channel.volumeSlide, cell.parameter);
      break;
    case Effect::kVibrato:  // 4xy vibrato: sounds the current position, moves on later ticks
      rememberIfSet(channel.vibratoSpeed, x);
      rememberIfSet(channel.vibratoDepth, y);
      if (rules.vibratoOnRowStart) applyVibrato(channel, rules);
      break;
    case Effect::kVibratoVolumeSlide:  // 6xy vibrato and volume slide
      rememberSlide(rules, channel.volumeSlide, cell.parameter);
      if (rules.vibratoOnRowStart) applyVibrato(channel, rules);
      break;
    case Effect::kTremolo:  // 7xy tremolo: moves on later ticks
      if (x != 0) channel.tremolo = static_cast<uint8_t>((x << 4) | (channel.tremolo & 0x0F));
      if (y != 0) channel.tremolo = static_cast<uint8_t>((channel.tremolo & 0xF0) | y);
      break;
    case Effect::kSetPanning:  // 8xx set panning
      channel.panning = cell.parameter;
      channel.requests |= ChannelRequest::kPanning;
      break;
    case Effect::kVolumeSlide:  // Axy volume slide: slides on later ticks
      rememberSlide(rules, channel.volumeSlide, cell.parameter);
      break;
    case Effect::kSetVolume:  // Cxx set volume, at most 64
      channel.volume = cell.parameter > kMaxVolume ? kMaxVolume : cell.parameter;
      channel.requests |= ChannelRequest::kVolume;
      break;
    case Effect::kExtended:  // Exy: by x
      extendedTickZero(rules, channel, extendedEffectOf(cell.parameter), y);
      break;
    case Effect::kSpeedTempo:  // Fxx: below 32 ticks per row, else BPM
      speedTempo(player, cell.parameter);
      break;
    case Effect::kSetGlobalVolume:  // Gxx global volume, at most 64
      player.globalVolume = cell.parameter > kMaxVolume ? kMaxVolume : cell.parameter;
      break;
    case Effect::kGlobalVolumeSlide:  // Hxy global volume slide: slides on later ticks
      rememberIfSet(channel.globalVolumeSlide, cell.parameter);
      break;
    case Effect::kKeyOff:  // K00 lets the key go now; Kxx on tick xx
      if (cell.parameter == 0) releaseKey(channel, instrument, player.module->rules);
      break;
    case Effect::kEnvelopePosition:  // Lxx envelope position
      setEnvelopePosition(channel, instrument, cell.parameter);
      break;
    case Effect::kPanningSlide:  // Pxy panning slide: slides on later ticks
      rememberIfSet(channel.panningSlide, cell.parameter);
      break;
    case Effect::kMultiRetrigger:  // Rxy multi-retrigger: counts on later ticks
      if (x != 0) channel.multiRetrigger = static_cast<uint8_t>((x << 4) | (channel.multiRetrigger & 0x0F));
      if (y != 0) channel.multiRetrigger = static_cast<uint8_t>((channel.multiRetrigger & 0xF0) | y);
      break;
    case Effect::kTremor:  // Txy tremor: counts on later ticks (and this one, where the rules say)
      rememberIfSet(channel.tremor, cell.parameter);
      if (rules.tremorOnRowStart) tremor(rules, channel);
      break;
    case Effect::kLetterSpeed:  // Axx and Txx: tempo, as in the length scan
      tempoEffect(player, cell);
      break;
    case Effect::kLetterTempo:  // T0x and T1x slide on later ticks; T00 takes the last
      if (cell.parameter < 0x20 && rules.tempoSlides)
        rememberIfSet(channel.tempoSlide, cell.parameter);
      tempoEffect(player, cell);
      break;
    case Effect::kLetterVolumeSlide:  // Dxy: fine slides now, the others on later ticks
      letterVolumeSlideTickZero(rules, channel, cell.parameter, false);
      break;
    case Effect::kLetterTonePortaVolumeSlide:  // Lxy: the same, with G's tone portamento
      letterVolumeSlideTickZero(rules, channel, cell.parameter, true);
      break;
    case Effect::kLetterVibratoVolumeSlide:  // Kxy: the same, with H's vibrato
      letterVolumeSlideTickZero(rules, channel, cell.parameter, true);
      if (rules.vibratoOnRowStart) applyVibrato(channel, rules);
      break;
    case Effect::kLetterPortaDown:  // Exx: fine and extra-fine now, the others on later ticks
      rememberIfSet(channel.portaDownSpeed, cell.parameter);
      if (rules.pitchSlidesShareMemory) rememberPitchSlide(rules, channel, cell.parameter, false);
      letterPortaTickZero(rules, channel, channel.portaDownSpeed, 1);
      break;
    case Effect::kLetterPortaUp:  // Fxx: likewise upwards
      rememberIfSet(channel.portaUpSpeed, cell.parameter);
      if (rules.pitchSlidesShareMemory) rememberPitchSlide(rules, channel, cell.parameter, false);
      letterPortaTickZero(rules, channel, channel.portaUpSpeed, -1);
      break;
    case Effect::kLetterFineVibrato:  // Uxy: H's vibrato at a quarter of the depth
      rememberIfSet(channel.vibratoSpeed, x);
      rememberIfSet(channel.vibratoDepth, y);
      if (rules.vibratoOnRowStart) applyFineVibrato(channel, rules);
      break;
    case Effect::kLetterArpeggio:  // Jxy: on later ticks; J00 plays the last one
      rememberIfSet(channel.arpeggio, cell.parameter);
      break;
    case Effect::kLetterChannelVolume:  // Mxx channel volume, at most 64
      if (rules.channelVolumes) {
        channel.mixVolume = cell.parameter > kMaxVolume ? kMaxVolume : cell.parameter;
        channel.requests |= ChannelRequest::kVolume;
      }
      break;
    case Effect::kLetterChannelVolumeSlide:  // Nxy: the fine forms now, the others on later ticks
      rememberIfSet(channel.mixVolumeSlide, cell.parameter);
      if (rules.channelVolumes)
        slideMixVolume(channel, letterSlideOf(rules, channel.mixVolumeSlide).once);
      break;
    case Effect::kLetterGlobalVolumeSlide:  // Wxy: likewise for the global volume
      rememberIfSet(channel.globalVolumeSlide, cell.parameter);
      slideFineGlobalVolume(player, letterSlideOf(rules, channel.globalVolumeSlide).once);
      break;
    case Effect::kLetterPanningSlide:  // Pxy: likewise for the panning, Px0 to the left
      rememberIfSet(channel.panningSlide, cell.parameter);
      slidePanning(channel, -4 * letterSlideOf(rules, channel.panningSlide).once);
      break;
    case Effect::kLetterPanbrello:  // Yxy: the panning swings from this tick on
      if (x != 0) channel.panbrello = static_cast<uint8_t>((x << 4) | (channel.panbrello & 0x0F));
      if (y != 0) channel.panbrello = static_cast<uint8_t>((channel.panbrello & 0xF0) | y);
      panbrello(channel);
      break;
    case Effect::kLetterMacro:  // Zxx by the default macros: Z00..Z7F cutoff, Z80..Z8F resonance
      if (!rules.resonantFilters) break;
      if (cell.parameter <= mixer::kMaxCutoff) {
        channel.filterCutoff = cell.parameter;
      } else if (cell.parameter <= 0x8F) {
        channel.filterResonance = (cell.parameter & 0x0F) * 8;
      }
      channel.requests |= ChannelRequest::kFrequency;
      break;
    case Effect::kLetterSpecial:  // S7x, SAx: the S commands left under their letter
      itSpecialTickZero(player, index, channel, cell.parameter);
      break;
    case Effect::kExtraFinePorta:  // X1x / X2x extra-fine portamento, once
      if (x == 1) {
        rememberIfSet(channel.extraFineUpSpeed, y);
        slidePeriod(player.module->rules, channel, -channel.extraFineUpSpeed);
      } else if (x == 2) {
        rememberIfSet(channel.extraFineDownSpeed, y);
        slidePeriod(player.module->rules, channel, channel.extraFineDownSpeed);
      }
      break;
    default:  // arpeggio and 9xx act with the note or on later ticks; Bxx, Dxx are flow
      break;
  }
}

// The volume column's tick-0 part; its slides, vibrato and tone portamento run on later ticks.
void volumeColumnTickZero(Channel& channel, uint8_t column) {
  const uint8_t y = column & 0x0F;
  if (column >= 0x10 && column <= 0x50) {  // set volume 0..64
    channel.volume = column - 0x10;
    channel.requests |= ChannelRequest::kVolume;
    return;
  }
  switch (volumeColumnOf(column)) {
    case VolumeColumn::kColumnFineDown:  // fine volume slide down, once
      slideVolume(channel, -y);
      break;
    case VolumeColumn::kColumnFineUp:  // fine volume slide up, once
      slideVolume(channel, y);
      break;
    case VolumeColumn::kColumnVibratoSpeed:  // vibrato speed, no vibrato yet
      if (y != 0) channel.vibratoSpeed = y;
      break;
    case VolumeColumn::kColumnVibrato:  // vibrato depth; the vibrato runs on later ticks
      if (y != 0) channel.vibratoDepth = y;
      break;
    case VolumeColumn::kColumnSetPanning:  // set panning in steps of 16
      channel.panning = y << 4;
      channel.requests |= ChannelRequest::kPanning;
      break;
    case VolumeColumn::kColumnTonePorta:  // tone portamento at speed 16 x y
      if (y != 0) channel.tonePortaSpeed = static_cast<uint8_t>(y << 4);
      break;
    default:
      break;
  }
}

}  // namespace

void playCell(Player& player, int32_t index, const Cell& cell) {
  Channel& channel = player.channelTable[index];
  const bool hasNote = isPlayableNote(cell.note);
  // Tone portamento slides to the cell's note instead of latching it.
  const bool tonePorta = isTonePorta(cell);

  // 1. Latch instrument and note.
  const uint8_t previousInstrument = channel.instrument;
  const uint8_t previousNote = channel.note;
  if (cell.instrument != 0 && !tonePorta) channel.instrument = cell.instrument - 1;
  if (hasNote && !tonePorta) channel.note = cell.note - 1;
  const SampleChoice choice = findSample(*player.module, channel);
  channel.requests = {};
  // An IT instrument's note may sound on under the new one.
  if (hasNote && !tonePorta && player.module->rules.newNoteActions) {
    leaveNoteBehind(player, index, previousInstrument, previousNote, choice);
  }
  // The new note takes its instrument's new-note action until an S73..S76 says otherwise.
  if (hasNote && !tonePorta) channel.noteActionSet = false;

  // 2. A note: its period, and a restart unless it is a slide target.
  if (hasNote) {
    // E5x replaces the sample's finetune for this note.
    const bool setFinetune =
        effectOf(cell) == Effect::kExtended && extendedEffectOf(cell.parameter) == ExtendedEffect::kSetFinetune;
    // A tracker's tone portamento slides to the note at the finetune the channel has.
    if (setFinetune) {
      const int32_t y = cell.parameter & 0x0F;
      const int32_t steps = player.module->rules.signedFinetuneCommand ? (y < 8 ? y : y - 16) : y - 8;
      channel.finetune = static_cast<int8_t>(steps * 16);
    } else if (!tonePorta || !player.module->rules.tonePortaKeepsFinetune) {
      channel.finetune = playedFinetune(player.module->rules, *choice.sample);
    }
    // An IT keyboard may play a key as another note.
    const int32_t transpose = choice.instrument->keyTranspose[cell.note - 1];
    channel.effectiveNote = static_cast<uint8_t>(cell.note + choice.sample->relativeNote + transpose - 1);
    channel.notePeriod = player.module->linearPeriods
                             ? linearPeriod(channel.effectiveNote, channel.finetune)
                             : amigaPeriod(channel.effectiveNote, channel.finetune);
    if (player.module->rules.screamTrackerPeriods) {
      // Scream Tracker's own periods, from the sample's C2SPD; an S2x finetune keeps the
      // table's.
      if (choice.instrument->c2spd != 0 && !setFinetune) {
        channel.notePeriod = screamTrackerPeriod(cell.note - 1, choice.instrument->c2spd);
      }
      if (channel.notePeriod < kScreamTrackerLowestNotePeriod) channel.notePeriod = kScreamTrackerLowestNotePeriod;
    }
    if (!tonePorta) {
      channel.period = channel.notePeriod;
      channel.requests |= ChannelRequest::kStart;
    }
  }
  channel.periodOffset = 0;
  channel.volumeOffset = 0;
  if (channel.panningOffset != 0) channel.requests |= ChannelRequest::kPanning;
  channel.panningOffset = 0;
  // Scream Tracker's tremor shapes only the ticks it runs on, the row start among them.
  if (player.module->rules.tremorOnRowStart) channel.tremorMuted = false;
  channel.requests |= ChannelRequest::kFrequency | ChannelRequest::kVolume;
  // Tone portamento (3xx, 5xy or the volume column's) slides to the latest note.
  if (tonePorta) {
    channel.tonePortaTarget = channel.notePeriod;
    channel.requests.drop(ChannelRequest::kFrequency);
  }

  // 3. Instrument trigger, then key-off: a key-off with an instrument is silent at once.
  if (cell.instrument != 0) {
    triggerInstrument(channel, *choice.sample, player.module->rules);
    restartInstrument(channel, *choice.instrument);
    // An IT note takes its sample's default panning, else its instrument's.
    if (choice.sample->panningIsDefault || choice.instrument->hasDefaultPanning) {
      channel.panning = choice.sample->panningIsDefault ? choice.sample->panning : choice.instrument->defaultPanning;
      channel.requests |= ChannelRequest::kPanning;
    }
    if (player.module->rules.instrumentVolumes)
      channel.instrumentVolume = choice.instrument->globalVolume;
    if (choice.instrument->initialCutoff & 0x80)
      channel.filterCutoff = choice.instrument->initialCutoff & 0x7F;
    if (choice.instrument->initialResonance & 0x80) {
      channel.filterResonance = choice.instrument->initialResonance & 0x7F;
    }
  }
  // An IT instrument may spread its keys across the stereo field around its centre key.
  if (hasNote && !tonePorta && choice.instrument->pitchPanSeparation != 0) {
    const int32_t keys = static_cast<int32_t>(channel.note) - choice.instrument->pitchPanCentre;
    channel.panning =
        std::clamp(channel.panning + keys * choice.instrument->pitchPanSeparation / 2, 0, 255);
    channel.requests |= ChannelRequest::kPanning;
  }
  // An IT note without an instrument number plays its key anew all the same: envelopes and
  // fade from their start, the key down; only the volume stays the channel's.
  if (hasNote && !tonePorta && cell.instrument == 0 && player.module->rules.everyNoteRestartsInstrument) {
    channel.envelopeVolume = kFullEnvelopeVolume;
    channel.envelopePanning = kCentreEnvelopePanning;
    channel.fadeVolume = kFullFadeVolume;
    channel.keyOff = false;
    channel.noteFading = false;
    restartInstrument(channel, *choice.instrument);
  }
  if (cell.note == kKeyOffNote) releaseKey(channel, *choice.instrument, player.module->rules);
  if (cell.note == kNoteFadeNote) channel.noteFading = true;
  if (cell.note == kNoteCutNote) {  // a note cut silences the channel; its sample runs on
    channel.volume = 0;
    channel.requests |= ChannelRequest::kVolume;
  }

  // 4. The volume column, then the effect's tick-0 part.
  volumeColumnTickZero(channel, cell.volume);
  tickZeroEffect(player, index, channel, cell, *choice.instrument);
  // The trackers set the volume column's tone portamento speed after the effect's, so
  // on a row with both (one shared memory) the column's wins.
  if (player.module->rules.columnTonePortaSpeedWins &&
      volumeColumnOf(cell.volume) == VolumeColumn::kColumnTonePorta &&
      (cell.volume & 0x0F) != 0) {
    channel.tonePortaSpeed = static_cast<uint8_t>((cell.volume & 0x0F) << 4);
  }

  // 5. A started note begins at the sample offset 9xx asks for.
  uint32_t startFrame = 0;
  if (effectOf(cell) == Effect::kSampleOffset) {
    rememberIfSet(channel.sampleOffset, cell.parameter);
    if (channel.requests.has(ChannelRequest::kStart)) {
      startFrame = static_cast<uint32_t>(channel.sampleOffset) * kSampleOffsetUnit +
                   channel.highOffset * kHighOffsetUnit;
    }
  }

  // 6. What the instrument does on every tick, then voice control.
  instrumentTick(channel, *choice.instrument, player.module->rules);
  updateVoice(player, channel, choice.sample);
  if (startFrame != 0) startVoiceAt(player, channel, startFrame);
}

namespace {

void startChannel(Player& player, int32_t index, const Cell& stored) {
  Channel& channel = player.channelTable[index];
  // Scream Tracker's commands keep one last parameter between them: every command's sets it
  // (a vibrato's too), and most of them take it for a 0.
  const Cell cell = playedCell(player.module->rules, channel, stored);
  rememberSharedParameter(player.module->rules, channel, stored);
  flowEffect(player, channel, cell);
  if (noteDelayTicks(cell) != 0) {
    // EDx: the whole cell waits for tick x; until then the channel only goes on.
    const SampleChoice choice = findSample(*player.module, channel);
    channel.requests = {};
    channel.periodOffset = 0;
    instrumentTick(channel, *choice.instrument, player.module->rules);
    updateVoice(player, channel, choice.sample);
    return;
  }
  playCell(player, index, cell);
}

}  // namespace

void triggerInstrument(Channel& channel, const mixer::Sample& sample, const PlayRules& rules) {
  channel.volume = sample.volume;
  if (!rules.channelPanning) channel.panning = sample.panning;
  channel.envelopeVolume = kFullEnvelopeVolume;
  channel.envelopePanning = kCentreEnvelopePanning;
  channel.fadeVolume = kFullFadeVolume;
  channel.keyOff = false;
  channel.noteFading = false;
  // Waveform control +4 keeps the phases across notes.
  if (!channel.vibratoKeepsPosition) channel.vibratoPosition = 0;
  if (!channel.tremoloKeepsPosition) channel.tremoloPosition = 0;
  channel.retriggerTicks = 0;
  channel.tremorOff = false;
  channel.tremorTicksLeft = 0;
  channel.tremorStarted = false;
  channel.requests |= ChannelRequest::kVolume | ChannelRequest::kPanning;
}

void startRow(Player& player) {
  player.positionJump = -1;
  player.patternBreakRow = -1;
  player.loopJumpRow = -1;
  const uint8_t* row = currentRowCells(player);
  const int32_t channels = playedChannelCount(*player.module);
  if (player.timingOnly) {
    // Nothing is heard: of a cell's work only the flow and the tempo move the song on (a
    // delayed cell, EDx, holds no Fxx). Its own loop keeps the length scan clear of the
    // sound work's code.
    const PlayRules& rules = player.module->rules;
    for (int32_t i = 0; i < channels; ++i) {
      Cell cell = cellOfRow(row, i);
      Channel& channel = player.channelTable[i];
      const bool letters = rules.sharedEffectMemory || cell.effect >= 'A';
      if (letters) {
        rememberSharedParameter(rules, channel, cell);
        cell = letterCellAsPlayed(rules, channel, cell);
      }
      flowEffect(player, channel, cell);
      if (effectOf(cell) == Effect::kSpeedTempo) {
        speedTempo(player, cell.parameter);
      } else if (letters) {
        tempoEffect(player, cell);
        if (effectOf(cell) == Effect::kLetterTempo && cell.parameter < 0x20 && rules.tempoSlides) {
          rememberIfSet(channel.tempoSlide, cell.parameter);
        }
      }
    }
    return;
  }
  for (int32_t i = 0; i < channels; ++i) startChannel(player, i, cellOfRow(row, i));
}

}  // namespace music
