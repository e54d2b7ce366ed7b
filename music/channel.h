// The replayer's per-channel memory from one tick to the next.
#pragma once

#include <cstdint>

#include "mixer/voice.h"
#include "music/module.h"

namespace music {

// What the replayer asks of voice control for a channel, rebuilt on every tick.
enum class ChannelRequest : uint8_t {
  kFrequency = 1,  // recompute the voice's step from period and periodOffset
  kVolume = 2,     // recompute the voice's volume and gains
  kPanning = 4,    // take the channel's panning for the voice
  kStart = 8,      // start the sample on the voice from its beginning
};

// The requests a channel holds for the current tick; none in a clean channel.
class ChannelRequests {
 public:
  constexpr ChannelRequests() = default;
  constexpr ChannelRequests(ChannelRequest request) : bits_(static_cast<uint8_t>(request)) {}

  constexpr bool has(ChannelRequest request) const { return (bits_ & static_cast<uint8_t>(request)) != 0; }
  constexpr void drop(ChannelRequest request) {
    bits_ = static_cast<uint8_t>(bits_ & ~static_cast<uint8_t>(request));
  }
  constexpr ChannelRequests& operator|=(ChannelRequests more) {
    bits_ = static_cast<uint8_t>(bits_ | more.bits_);
    return *this;
  }
  friend constexpr ChannelRequests operator|(ChannelRequests a, ChannelRequests b) { return a |= b; }
  friend constexpr bool operator==(ChannelRequests, ChannelRequests) = default;
  constexpr uint8_t bits() const { return bits_; }  // one bit per ChannelRequest, for printing

 private:
  uint8_t bits_ = 0;
};

constexpr ChannelRequests operator|(ChannelRequest a, ChannelRequest b) { return ChannelRequests(a) | b; }

// The shapes vibrato and tremolo swing by (E4x, E7x).
enum class Waveform : uint8_t {
  kSine,
  kRamp,
  kSquare,
  kRandom,  // plays as the sine, as in the tracker
};

// What voice control last computed for a channel, kept with the values it came from. Most
// ticks ask again for the same pitch, volume and gains (a running envelope requests kVolume
// or kPanning on every tick), and the same values give the same results without a power of
// 2, a root or a division. A clean (all 0) memo holds no step yet (stepRate 0), and
// silence for a volume and gains of 0, which is what those values give.
struct VoiceMemo {
  int32_t stepPeriod;      // period,
  int32_t stepOffset;      // periodOffset,
  int32_t stepShift;       // pitchShift,
  bool stepLinear;         // frequency table (linear or Amiga),
  bool stepLimits;         // the trackers' pitch limits
  int32_t stepRate;        // and output rate the step is for; 0: none
  mixer::SamplePosition step;     // samples per frame
  int32_t channelVolume;   // channel volume after tremolo and tremor,
  int32_t envelopeVolume;  // envelope volume,
  int32_t fadeVolume;      // fade,
  int32_t mixVolume;       // channel volume (Mxx),
  int32_t instrumentVolume;  // instrument volume
  int32_t globalVolume;    // and global volume the volume is for
  int32_t volume;
  int32_t gainVolume;      // voice volume,
  int32_t gainPanning;     // voice panning
  bool squareRootGains;    // and panning law the gains are for
  int32_t leftVolume;
  int32_t rightVolume;
  int32_t filterCutoff;     // cutoff,
  int32_t filterFactor;     // envelope reach,
  int32_t filterResonance;  // resonance
  int32_t filterRate;       // and output rate the filter is for; 0: none
  mixer::VoiceFilter filter;
};

struct Channel {
  uint8_t note;             // latched key 0..95 (cell note - 1); index into the keymap
  ChannelRequests requests; // what voice control is asked for on the current tick
  int32_t voice;            // slot of the player's voiceTable this channel drives
  int32_t period;           // current period, moved by the slides
  int32_t volume;           // 0..64 normally; the set-volume effect may store up to 255
  int32_t panning;          // 0..255, 128 the centre
  int32_t periodOffset;     // vibrato / arpeggio offset for one tick
  int32_t envelopeVolume;   // 64 after an instrument trigger, 0 after a key-off
  int32_t envelopePanning;  // 32 after an instrument trigger
  int32_t fadeVolume;       // 0..65536; falls by the instrument's fadeout per tick after key-off
  bool keyOff;              // set by a key-off, cleared by an instrument trigger
  bool noteFading;          // an IT note fade: the fade runs with the key down; cleared as keyOff
  uint8_t instrument;       // latched instrument, 0-based
  uint8_t effectiveNote;    // cell note + relativeNote - 1, modulo 256; base of arpeggio
  int32_t notePeriod;       // period of effectiveNote with the sample's finetune
  uint8_t portaDownSpeed;   // memory of 2xx
  uint8_t portaUpSpeed;     // memory of 1xx
  uint8_t volumeSlide;      // memory shared by Axy and 6xy
  int32_t tonePortaTarget;  // period tone portamento moves towards
  uint8_t tonePortaSpeed;   // memory of 3xx
  int8_t vibratoPosition;   // -32..31
  uint8_t vibratoSpeed;     // memory of the high nibble of 4xy
  uint8_t vibratoDepth;     // memory of the low nibble of 4xy

  // Volume and panning the effects swing for one tick without storing.
  int32_t volumeOffset;     // tremolo's -64..64 for this tick, added to volume and held in 0..64
  bool tremorMuted;         // Txy's off phase: the channel sounds at volume 0 this tick
  int32_t panningOffset;    // panbrello's swing for this tick, added to panning and held in 0..255
  // Memories of the effects with their own.
  uint8_t finePortaUpSpeed;     // E1x
  uint8_t finePortaDownSpeed;   // E2x
  uint8_t extraFineUpSpeed;     // X1x
  uint8_t extraFineDownSpeed;   // X2x
  uint8_t fineVolumeUp;         // EAx
  uint8_t fineVolumeDown;       // EBx
  uint8_t globalVolumeSlide;    // Hxy
  uint8_t panningSlide;         // Pxy
  uint8_t sampleOffset;         // 9xx, in 256-frame units
  uint8_t multiRetrigger;       // Rxy: x volume change, y ticks
  uint8_t tremor;               // Txy: x+1 ticks on, y+1 ticks off
  uint8_t tremolo;              // 7xy: x speed, y depth
  uint8_t volumeColumnSlide;    // the volume column's last slide (0x60..0x7F)
  uint8_t sharedParameter;      // Scream Tracker's one last parameter (PlayRules::sharedEffectMemory)
  // Waveforms and phases.
  Waveform vibratoWaveform;   // E4x
  bool vibratoKeepsPosition;  // E4x's +4: a new note leaves the vibrato's position
  Waveform tremoloWaveform;   // E7x
  bool tremoloKeepsPosition;  // E7x's +4
  int8_t tremoloPosition;   // -32..31, like vibratoPosition
  uint8_t retriggerTicks;   // ticks since the last multi-retrigger, 0..255
  bool tremorOff;           // Txy is in its off phase
  bool tremorStarted;       // Ixy has run since the last instrument trigger (PlayRules::tremorOnRowStart)
  uint8_t tremorTicksLeft;  // ticks of Txy's phase still to go after this one
  bool glissando;           // E3x: tone portamento moves in whole semitones
  int8_t finetune;          // the sample's finetune, or E5x's
  // Pattern loop (E6x).
  int32_t patternLoopRow;   // row E60 marked, 0 at the start of a pattern
  int32_t patternLoopCount; // jumps still to make; 0 when no loop runs
  // Instrument envelopes and auto-vibrato, moved on every tick.
  int32_t volumeEnvelopeTick;   // 0..65535 position on the volume envelope, in ticks
  int32_t panningEnvelopeTick;  // same for the panning envelope
  int32_t autoVibratoPosition;  // 0..255 phase of the instrument vibrato
  int32_t autoVibratoAmount;    // depth x 256 reached by the sweep, 0..3840*16
  VoiceMemo voiceMemo;
  // Impulse Tracker's channel state, after what every module's ticks read.
  uint8_t mixVolumeSlide;       // memories: Nxy
  uint8_t tempoSlide;           // T0x / T1x
  uint8_t arpeggio;             // Jxy, where no shared parameter stands in for J00
  uint8_t panbrello;            // Yxy: x speed, y depth
  uint8_t panbrelloPosition;    // 0..255 phase of the panbrello
  int32_t mixVolume = 64;          // Mxx's channel volume 0..64, over the note's volume; 64 where
                                   // the rules keep no channel volumes
  int32_t instrumentVolume = 128;  // the note's instrument's globalVolume 0..128
  int32_t pitchEnvelopeTick;       // position on the pitch envelope, in ticks
  int32_t pitchShift;              // the pitch envelope's shift this tick, in 1/64 semitone
  int32_t filterCutoff = mixer::kMaxCutoff;         // IT's resonant filter: 0..127 (Zxx), 127 open
  int32_t filterResonance;                          // 0..127
  int32_t filterFactor = mixer::kFullCutoffFactor;  // the filter envelope's reach 0..512
  uint8_t highOffset;        // SAx: the sample offset's high part, in 65,536-frame units
  bool volumeEnvelopeOff;    // S77 (S78 back on): the sounding note's volume envelope rests
  bool panningEnvelopeOff;   // S79 (S7A)
  bool pitchEnvelopeOff;     // S7B (S7C): its pitch or filter envelope
  bool noteActionSet;        // S73..S76 gave the sounding note its own new-note action
  NewNoteAction noteAction;  // which, in place of its instrument's
};

// One record per module channel; a module uses the first channelCount.
constexpr int kChannelTableSize = kMaxChannels;

}  // namespace music
