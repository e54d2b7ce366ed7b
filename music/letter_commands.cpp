#include "music/letter_commands.h"

#include "music/effect_steps.h"

namespace music {

namespace {

constexpr uint8_t kLetterA = 1;

LetterEffect as(Effect effect, uint8_t parameter) { return {static_cast<uint8_t>(effect), parameter}; }

LetterEffect extended(ExtendedEffect sub, uint8_t y) {
  return as(Effect::kExtended, static_cast<uint8_t>(static_cast<uint8_t>(sub) << 4 | y));
}

// Sxy: the ones that act as an XM Exy does become it; S8x pans in sixteenths.
LetterEffect specialCommand(uint8_t parameter) {
  const uint8_t y = parameter & 0x0F;
  switch (parameter >> 4) {
    case 0x1: return extended(ExtendedEffect::kGlissandoControl, y);
    case 0x2: return extended(ExtendedEffect::kSetFinetune, y);  // x - 8 eighths of a semitone
    case 0x3: return extended(ExtendedEffect::kVibratoControl, y);
    case 0x4: return extended(ExtendedEffect::kTremoloControl, y);
    case 0x8: return as(Effect::kSetPanning, static_cast<uint8_t>(y * 17));
    case 0xB: return extended(ExtendedEffect::kPatternLoop, y);
    case 0xC: return extended(ExtendedEffect::kNoteCut, y);
    case 0xD: return extended(ExtendedEffect::kNoteDelay, y);
    case 0xE: return extended(ExtendedEffect::kPatternDelay, y);
    default:
      return {0, 0};  // S0 filter, S9 sound control and the rest play as nothing
  }
}

}  // namespace

LetterEffect letterCell(uint8_t letter, uint8_t parameter) {
  if (letter < kLetterA || letter > 26) return {0, 0};
  const char command = static_cast<char>('A' + letter - kLetterA);
  switch (command) {
    case 'A': return as(Effect::kLetterSpeed, parameter);
    case 'B': return as(Effect::kPositionJump, parameter);
    case 'C': return as(Effect::kPatternBreak, parameter);  // two decimal digits, as Dxy has them
    case 'D': return as(Effect::kLetterVolumeSlide, parameter);
    case 'E': return as(Effect::kLetterPortaDown, parameter);
    case 'F': return as(Effect::kLetterPortaUp, parameter);
    case 'G': return as(Effect::kTonePorta, parameter);
    case 'H': return as(Effect::kVibrato, parameter);
    case 'I': return as(Effect::kTremor, parameter);
    case 'J': return as(Effect::kLetterArpeggio, parameter);
    case 'K': return as(Effect::kLetterVibratoVolumeSlide, parameter);
    case 'L': return as(Effect::kLetterTonePortaVolumeSlide, parameter);
    case 'O': return as(Effect::kSampleOffset, parameter);
    case 'Q': return as(Effect::kMultiRetrigger, parameter);
    case 'R': return as(Effect::kTremolo, parameter);
    case 'S': return as(Effect::kLetterSpecial, parameter);  // played as playedLetter says
    case 'T': return as(Effect::kLetterTempo, parameter);
    case 'U': return as(Effect::kLetterFineVibrato, parameter);
    case 'V': return as(Effect::kSetGlobalVolume, parameter);
    case 'X': return as(Effect::kLetterPanning, parameter);
    default: return {0, 0};  // M, N, P, W, Y and Z are Impulse Tracker's; not played yet
  }
}

bool impulseLetterCell(uint8_t letter, uint8_t parameter, LetterEffect* cell) {
  if (letter < kLetterA || letter > 26) return false;
  switch (static_cast<char>('A' + letter - kLetterA)) {
    case 'D':
    case 'E':
    case 'F':
    case 'J':
    case 'K':
    case 'L':
    case 'U':
      *cell = letterCell(letter, parameter);
      return true;
    case 'T':  // T20 on set the tempo as the XM's Fxx does
      if (parameter >= 0x20) return false;
      *cell = letterCell(letter, parameter);
      return true;
    case 'M':
      *cell = as(Effect::kLetterChannelVolume, parameter);
      return true;
    case 'N':
      *cell = as(Effect::kLetterChannelVolumeSlide, parameter);
      return true;
    case 'P':
      *cell = as(Effect::kLetterPanningSlide, parameter);
      return true;
    case 'W':
      *cell = as(Effect::kLetterGlobalVolumeSlide, parameter);
      return true;
    case 'Y':
      *cell = as(Effect::kLetterPanbrello, parameter);
      return true;
    case 'Z':
      *cell = as(Effect::kLetterMacro, parameter);
      return true;
    case 'S':
      if ((parameter >> 4) != 0x7 && (parameter >> 4) != 0xA) return false;
      *cell = as(Effect::kLetterSpecial, parameter);
      return true;
    default:
      return false;
  }
}

LetterEffect playedLetter(uint8_t effect, uint8_t parameter) {
  if (effect == static_cast<uint8_t>(Effect::kLetterSpecial)) return specialCommand(parameter);
  if (effect == static_cast<uint8_t>(Effect::kLetterPanning)) {
    // X00..X80 left to right; XA4 (surround) plays in the centre.
    if (parameter == 0xA4) return as(Effect::kSetPanning, 128);
    const int32_t panning = parameter * 2;
    return as(Effect::kSetPanning, static_cast<uint8_t>(panning > 255 ? 255 : panning));
  }
  return {effect, parameter};
}

}  // namespace music
