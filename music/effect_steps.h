// Effect steps that both the row start and the later ticks take: the format's effect
// numbers, the slides of volume and panning, the waveforms of vibrato and tremolo, the
// fine and extra-fine portamentos and the retrigger's volume change.
#pragma once

#include <cstdint>

#include "music/channel.h"
#include "music/player.h"

namespace music {

// Effect numbers as the format has them; the letters after F count on from 0x10 (G).
enum class Effect : uint8_t {
  kArpeggio = 0x0,
  kPortaUp = 0x1,
  kPortaDown = 0x2,
  kTonePorta = 0x3,
  kVibrato = 0x4,
  kTonePortaVolumeSlide = 0x5,
  kVibratoVolumeSlide = 0x6,
  kTremolo = 0x7,
  kSetPanning = 0x8,
  kSampleOffset = 0x9,
  kVolumeSlide = 0xA,
  kPositionJump = 0xB,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,
  kSpeedTempo = 0xF,
  kSetGlobalVolume = 0x10,    // G
  kGlobalVolumeSlide = 0x11,  // H
  kKeyOff = 0x14,             // K
  kEnvelopePosition = 0x15,   // L
  kPanningSlide = 0x19,       // P
  kMultiRetrigger = 0x1B,     // R
  kTremor = 0x1D,             // T
  kExtraFinePorta = 0x21,     // X
  // Letter commands that play the Scream Tracker way, numbered by their letter's ASCII code
  // (music/module.h has the table); the other letters are stored as the XM effect above.
  kLetterSpeed = 'A',
  kLetterVolumeSlide = 'D',
  kLetterPortaDown = 'E',
  kLetterPortaUp = 'F',
  kLetterArpeggio = 'J',
  kLetterVibratoVolumeSlide = 'K',
  kLetterTonePortaVolumeSlide = 'L',
  kLetterSpecial = 'S',
  kLetterTempo = 'T',
  kLetterFineVibrato = 'U',
  kLetterPanning = 'X',
  // Impulse Tracker's own letters, which only its loader writes.
  kLetterChannelVolume = 'M',
  kLetterChannelVolumeSlide = 'N',
  kLetterPanningSlide = 'P',
  kLetterGlobalVolumeSlide = 'W',
  kLetterPanbrello = 'Y',
  kLetterMacro = 'Z',
};

// The sub-effects of Exy, by x.
enum class ExtendedEffect : uint8_t {
  kFinePortaUp = 0x1,
  kFinePortaDown = 0x2,
  kGlissandoControl = 0x3,
  kVibratoControl = 0x4,
  kSetFinetune = 0x5,
  kPatternLoop = 0x6,
  kTremoloControl = 0x7,
  kRetrigger = 0x9,
  kFineVolumeUp = 0xA,
  kFineVolumeDown = 0xB,
  kNoteCut = 0xC,
  kNoteDelay = 0xD,
  kPatternDelay = 0xE,
};

// The volume column byte's ranges, by high nibble.
enum class VolumeColumn : uint8_t {
  kColumnSlideDown = 0x6,
  kColumnSlideUp = 0x7,
  kColumnFineDown = 0x8,
  kColumnFineUp = 0x9,
  kColumnVibratoSpeed = 0xA,
  kColumnVibrato = 0xB,
  kColumnSetPanning = 0xC,
  kColumnPanLeft = 0xD,
  kColumnPanRight = 0xE,
  kColumnTonePorta = 0xF,
};

// A cell's effect, the sub-effect of its Exy parameter and its volume column's range, as the
// switches over them take them; values no enumerator names play as no effect.
constexpr Effect effectOf(const Cell& cell) { return static_cast<Effect>(cell.effect); }
constexpr ExtendedEffect extendedEffectOf(uint8_t parameter) { return static_cast<ExtendedEffect>(parameter >> 4); }
constexpr VolumeColumn volumeColumnOf(uint8_t column) { return static_cast<VolumeColumn>(column >> 4); }

constexpr int32_t kMaxVolume = 64;

// The smallest period portamento up reaches, in either frequency table.
constexpr int32_t kMinimumPortaPeriod = 56;
// Where portamento down stops: far below anything audible, far from overflowing.
constexpr int32_t kMaximumPortaPeriod = 1 << 24;

// Adds delta to the channel volume, held in 0..64, and requests kVolume.
void slideVolume(Channel& channel, int32_t delta);

// Adds delta to the channel panning, held in 0..255, and requests kPanning.
void slidePanning(Channel& channel, int32_t delta);

// ProTracker's three octaves in our period units (4 per Amiga period): B-3 113, C-1 856.
constexpr int32_t kThreeOctaveLowestPeriod = 113 * 4;
constexpr int32_t kThreeOctaveHighestPeriod = 856 * 4;

// Holds a slid period inside ProTracker's three octaves where the rules say so.
int32_t heldInSlideRange(const PlayRules& rules, int32_t period);

// Scream Tracker's period limits (PlayRules::screamTrackerPeriods): the lowest a note's period
// starts at, and below which a slide cuts the note.
constexpr int32_t kScreamTrackerLowestNotePeriod = 64;
constexpr int32_t kScreamTrackerCutPeriod = 32;

// One tick of Txy (Ixy): x + 1 ticks on, y + 1 off.
void tremor(const PlayRules& rules, Channel& channel);

// A slide past Scream Tracker's highest pitch silences the channel, where the rules say so.
void cutAboveScreamTrackerPitch(const PlayRules& rules, Channel& channel);

// Moves the period by delta (negative: higher pitch) within the portamento bounds.
void slidePeriod(const PlayRules& rules, Channel& channel, int32_t delta);

// Tremolo at the current position and depth: sets volumeOffset; the position does not move.
void applyTremolo(Channel& channel);

// Moves a vibrato or tremolo position on by speed, wrapping within -32..31.
int8_t advancePosition(int8_t position, int32_t speed);

// The multi-retrigger's volume change x applied to a volume 0..64.
int32_t retriggerVolume(int32_t volume, uint8_t change);

// The letter commands' volume slide, D, K and L: the slide on each later tick and a
// fine slide once. DxF and DFy are the fine ones (DFF is fine up), Dx0 and D0y slide, and
// with both nibbles set otherwise the low one slides down, as Scream Tracker reads them.
struct LetterVolumeSlide {
  int32_t perTick;
  int32_t once;
};
LetterVolumeSlide letterVolumeSlideOf(uint8_t parameter);
// The same for Impulse Tracker's D, K, L, N and W, where both digits set and neither F is no
// slide at all (PlayRules::strictVolumeSlides).
LetterVolumeSlide letterSlideOf(const PlayRules& rules, uint8_t parameter);

// Whether an effect takes Scream Tracker's shared last parameter when its own is 0.
bool takesSharedMemory(Effect effect);

// The cell as the passes play it: its 0 parameter replaced by the channel's shared one, where
// the rules keep one and the effect takes it, and S and X as the XM effects they play as.
Cell letterCellAsPlayed(const PlayRules& rules, const Channel& channel, Cell cell);
inline Cell playedCell(const PlayRules& rules, const Channel& channel, const Cell& cell) {
  // An XM's or a MOD's cells hold only XM effects, all below the letter codes: as they are.
  if (!rules.sharedEffectMemory && cell.effect < 'A') return cell;
  return letterCellAsPlayed(rules, channel, cell);
}

// Keeps a row start's stored parameter, unless 0, as the channel's shared one.
inline void rememberSharedParameter(const PlayRules& rules, Channel& channel, const Cell& stored) {
  if (rules.sharedEffectMemory && stored.parameter != 0) channel.sharedParameter = stored.parameter;
}

// Moves the global volume by delta in Impulse Tracker's steps, half the player's (Wxy), held
// in 0..64; the half steps between it and the player's are kept in Player::fineGlobalVolume.
void slideFineGlobalVolume(Player& player, int32_t delta);

// Yxy on one tick: the panning swings by the sine at the panbrello's phase times its depth,
// for this tick only, and the phase moves on by its speed.
void panbrello(Channel& channel);

// Uxy: the vibrato at a quarter of H's depth.
void applyFineVibrato(Channel& channel, const PlayRules& rules);

}  // namespace music
