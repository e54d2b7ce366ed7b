// The loaded module: what the XM loader builds from a song and everything else only
// reads. It never changes after loading; all that changes while it plays belongs to a
// Player (music/player.h), so any number of players may play one module at once.
//
// Glossary used across mixer/, music/ and audio/:
//   frame  - one output instant: a left and a right value
//   sample - one value of an instrument's PCM data (or, loosely, the instrument sound)
//   tick   - the sequencer's step; lasts framesPerTick frames
//   row    - one line of a pattern; lasts `speed` ticks
//   order  - one entry of the order table, naming the pattern to play
//   block  - 20 ms of output frames, the unit the feeder renders into the ring
#pragma once

#include <cstdint>

#include "mixer/sample.h"

namespace music {

// One channel's note in one row: five unsigned bytes, in this order.
//
// Effects: 0..35 are the XM numbers (0..F, then G = 0x10 on). A letter command of Scream
// Tracker 3 (and later Impulse Tracker's, which has the same letters and more) is stored as
// the XM effect where it plays alike, else under its own letter's ASCII code:
//   A speed 'A'     B jump 0xB         C break 0xD (decimal)  D volume slide 'D'
//   E porta down 'E' F porta up 'F'    G tone porta 0x3       H vibrato 0x4
//   I tremor 0x1D   J arpeggio 'J'     K vibrato + D 'K'      L tone porta + D 'L'
//   O offset 0x9    Q retrigger 0x1B   R tremolo 0x7          T tempo 'T'
//   U fine vibrato 'U'  V global volume 0x10  X panning 0x8 (X00..X80 doubled, XA4 centre)
//   S1 E3x  S2 E5x  S3 E4x  S4 E7x  S8 8xx (x * 17)  SB E6x  SC ECx  SD EDx  SE EEx
// and Impulse Tracker's own, which only its loader writes:
//   M channel volume 'M'  N channel volume slide 'N'  P panning slide 'P'  W global volume
//   slide 'W'  T0x / T1x tempo slide 'T'  S7x note actions and SAx high offset 'S'  Z filter
//   macros 'Z' (the default ones: Z00..Z7F cutoff, Z80..Z8F resonance)
// The letter codes carry their fine forms in the parameter (DxF, DFy, EFx, EEx, FFx, FEx) as
// the tracker stores them; music/letter_commands.h makes the cells.
struct Cell {
  uint8_t note;        // 0 none, 1..96 a note, 253 a note fade (IT's: the fade-out starts, the
                       // key stays down), 254 note cut (volume 0), 255 key-off (the XM loader
                       // turns 97 into 255)
  uint8_t instrument;  // 0 none, 1..128
  uint8_t volume;      // volume column byte as stored (not played)
  uint8_t effect;      // effect type: an XM number 0..35 or a letter code (above)
  uint8_t parameter;   // effect parameter
};
static_assert(sizeof(Cell) == 5);

struct Pattern {
  int32_t rowCount;      // rows of the pattern
  const uint8_t* cells;  // rowCount x channelCount cells of 5 bytes, row after row, channel 0 first
};

// Sample slots that an instrument does not fill point here; never freed.
extern const mixer::Sample EmptySample;

// Points an envelope keeps: an XM stores 12, an Impulse Tracker instrument 25.
constexpr int kMaxEnvelopePoints = 25;

struct EnvelopePoint {
  uint16_t x;
  uint16_t y;
};

// How an envelope runs, as its type byte says; all off when it has fewer than two points.
struct EnvelopeMode {
  bool on;       // the envelope shapes the sound
  bool sustain;  // it holds at its sustain point while the key is down
  bool loop;     // it goes back from its loop end to its loop start
  friend bool operator==(const EnvelopeMode&, const EnvelopeMode&) = default;
};

// The shape of an instrument's auto-vibrato.
enum class AutoVibratoWaveform : uint8_t {
  kSine,
  kSquare,
  kRampUp,
  kRampDown,
};

// What an IT instrument's note does when a new note starts on its channel (the new-note
// action), and what a note of the same kind already sounding there does (the duplicate
// action); the zero values are what every XM and MOD note does.
enum class NewNoteAction : uint8_t {
  kCut,       // it stops
  kContinue,  // it plays on beside the new note
  kNoteOff,   // it plays on with its key let go
  kNoteFade,  // it plays on, fading out
};
enum class DuplicateCheck : uint8_t {
  kOff,
  kNote,        // the same instrument's same note
  kSample,      // the same instrument's same sample
  kInstrument,  // any note of the same instrument
};
enum class DuplicateAction : uint8_t {
  kCut,
  kNoteOff,
  kNoteFade,
};

struct Instrument {
  int32_t sampleCount;           // 0..256
  const mixer::Sample* const* samples;  // sampleCount owned slots; null when there are none
  uint8_t keymap[96];            // sample slot for each note 1..96; sampleCount or more means EmptySample
  int8_t keyTranspose[96];       // semitones each note plays above itself (an IT keyboard's own
                                 // note for the key); 0 in an XM
  EnvelopePoint volumeEnvelope[kMaxEnvelopePoints];
  EnvelopePoint panningEnvelope[kMaxEnvelopePoints];
  uint8_t volumePointCount;
  uint8_t panningPointCount;
  uint8_t volumeSustainPoint;
  uint8_t volumeLoopStart;
  uint8_t volumeLoopEnd;
  uint8_t panningSustainPoint;
  uint8_t panningLoopStart;
  uint8_t panningLoopEnd;
  // An IT envelope's sustain is a loop from the sustain point to these while the key is
  // down (a hold where both are the same point); an XM's only holds at its sustain point.
  bool sustainLoops;
  uint8_t volumeSustainEnd;
  uint8_t panningSustainEnd;
  // An IT envelope that carries on: a new note of the instrument goes on from where the
  // envelope was instead of from its start.
  bool volumeCarry;
  bool panningCarry;
  // An IT instrument's third envelope, which moves the pitch (pitchEnvelopeIsFilter false) or
  // the filter's cutoff: values 0..64 with 32 the middle, a step of a half semitone.
  EnvelopePoint pitchEnvelope[kMaxEnvelopePoints];
  uint8_t pitchPointCount;
  uint8_t pitchSustainPoint;
  uint8_t pitchSustainEnd;
  uint8_t pitchLoopStart;
  uint8_t pitchLoopEnd;
  bool pitchCarry;
  bool pitchEnvelopeIsFilter;
  EnvelopeMode pitchEnvelopeMode;    // all off when pitchPointCount < 2
  EnvelopeMode volumeEnvelopeMode;   // all off when volumePointCount < 2
  EnvelopeMode panningEnvelopeMode;  // all off when panningPointCount < 2
  AutoVibratoWaveform vibratoWaveform;
  uint8_t vibratoSweep;
  uint8_t vibratoDepth;
  uint8_t vibratoRate;
  uint16_t fadeout;  // twice the stored value, low 16 bits; subtracted from fadeVolume per tick after key-off
  uint8_t globalVolume;       // an IT instrument's volume over its notes, 0..128, where
                              // rules.instrumentVolumes
  int8_t pitchPanSeparation;  // IT: each key above pitchPanCentre pans a note right by this
  int16_t pitchPanCentre;     // many eighths of a step of 4; a key 0..95, may lie outside
  uint8_t initialCutoff;      // IT: a note of it sets the channel's filter cutoff to the low
  uint8_t initialResonance;   // 7 bits, and its resonance, where the top bit is set
  bool hasDefaultPanning;  // an IT instrument's note takes defaultPanning (a sample's own
  uint8_t defaultPanning;  // default panning comes first); 0..255
  NewNoteAction newNoteAction;  // played where rules.newNoteActions
  DuplicateCheck duplicateCheck;
  DuplicateAction duplicateAction;
  uint32_t c2spd;    // an S3M sample's rate at C-4, which its note periods are made from
                     // (PlayRules::screamTrackerPeriods); 0 in the other formats
};

// The tracker a module was saved by, as its header names it; each plays a few things
// its own way.
enum class TrackerFamily : uint8_t {
  kSongTool,      // our own song tool: the intro's own rules, kept byte for byte
  kFastTracker,   // FastTracker 2, and every tracker or converter that aims to play like it
  kMilkyTracker,  // MilkyTracker
  kModPlug,       // OpenMPT and ModPlug Tracker
  kProTracker,    // ProTracker and the Amiga trackers before it (MOD files)
  kImpulseTracker,  // Impulse Tracker, and the trackers that save its IT files
  kScreamTracker, // Scream Tracker 3 (S3M files)
};

// The file layout a module came from.
enum class ModuleFormat : uint8_t {
  kXm,            // Extended Module
  kProTracker,    // 31-sample MOD with its channel tag
  kSoundtracker,  // 15-sample MOD, no tag
  kImpulseTracker,  // Impulse Tracker module (IMPM)
  kS3m,           // Scream Tracker 3 module
};

// How the replayer plays one module; the loader decides it once from the header, and the
// player reads only these fields, never the tracker's name.
struct PlayRules {
  TrackerFamily family;
  bool arpeggioCountsDown;     // arpeggio by the ticks left in the row, as trackers play it;
                               // false: by the tick itself
  bool coarseFinetune;         // finetune acts in steps of 8 (4 plays like 0, -4 like -8)
  bool sustainLoopKeepsLooping;  // a volume envelope whose loop ends on its sustain point keeps
                                 // looping while the key is held; false: it holds there
  bool tonePortaKeepsFinetune;  // a tone portamento's note takes the channel's finetune, not
                                // its sample's
  bool columnTonePortaSpeedWins;  // on a row with both, the volume column's tone portamento
                                  // speed replaces 3xx's in their shared memory
  bool jumpResetsBreakRow;     // Bxx after a Dxx on the same row starts the order at row 0
  bool squareRootPanning;      // a voice's panning shares its volume by square roots;
                               // false: linearly
  bool pitchSlideLimits;       // 1xx/2xx stop where the tracker's period range ends
  bool exactVibratoDepth;      // vibrato swings by the exact depth; false: by a multiple of 4
                               // periods, below or equal
  bool loopRowCarriesOver;     // after an E6x jump, a pattern that ends by itself starts the
                               // next one at the loop's row; false: at row 0
  bool delayReplaysLastNote;   // EDx on a cell without a note plays the channel's last note on
                               // tick x; false: the cell plays as it is
  bool slideMemory;            // 1xx, 2xx, Axy, 5xy, 6xy, E1x, E2x, EAx and EBx with a 0
                               // parameter take the last one; false: 0 slides by nothing
  bool vibratoOnRowStart;      // 4xy and 6xy swing the pitch on the row start too; false: the
                               // row start sounds the plain period
  bool threeOctaveSlides;      // 1xx, 2xx, E1x and E2x stop at Amiga periods 113 and 856
  bool signedFinetuneCommand;  // E5x's x is a signed nibble (E58 is -8); false: x - 8
  bool palClock;               // Amiga periods count the PAL Amiga's clock (3,546,895 Hz), as
                               // MOD files were made on; false: the XM's 8,363 Hz at period 1712
  bool offsetPastLoopPlaysLoop;  // a 9xx past a looping sample's loop end starts the loop;
                                 // false: the voice falls silent
  bool channelPanning;         // a channel keeps the module's panning for it; an instrument
                               // sets none
  bool loopRestartsAfterItsEnd;  // a finished E6x loop moves its start to the row after it;
                                 // false: the start stays where E60 marked it
  bool newNoteActions;         // an instrument's new-note and duplicate actions play, notes
                               // sounding on in background voices; false: a new note cuts
  bool everyNoteRestartsInstrument;  // a note without an instrument number restarts the
                                     // envelopes and the fade and puts the key down; false:
                                     // it only starts the sample
  bool keyOffFades;            // a key-off without a volume envelope starts the fade-out and
                               // the note sounds on; false: it falls silent at once
  // The IT header's own two playing switches, kept for the effects that read them.
  bool oldEffects;             // "old effects": vibrato, offsets and slides as IT 1.x played them
  bool compatibleGxx;          // Gxx keeps a memory of its own, apart from Exx and Fxx
  // Scream Tracker's letter commands.
  bool sharedEffectMemory;     // D, E, F, I, J, K, L, Q and R with a 0 parameter take the
                               // channel's one last parameter, which every command sets
  bool volumeSlidesOnRowStart; // D slides on the row start too (Scream Tracker 3.00)
  bool screamTrackerPeriods;   // a note's period is at least 64, and a slide that takes it
                               // below 32 cuts the note, as Scream Tracker's limits do
  bool tremorOnRowStart;       // Ixy counts the row start's tick too and starts on; false: it
                               // counts the later ticks and starts off
  // Impulse Tracker's letter commands.
  bool channelVolumes;          // a channel keeps the module's volume for it (Mxx, Nxy set and
                                // slide it); false: every channel plays at full volume
  bool tempoSlides;             // T0x and T1x slide the tempo on the later ticks; false: a T below
                                // 20 is nothing
  bool strictVolumeSlides;      // a D, K, L, N or W with both digits set and neither F slides
                                // nothing, and D0F and DF0 slide only on the later ticks
  bool pitchSlidesShareMemory;  // E and F keep one memory, and G shares it unless compatibleGxx
  bool highOffsets;             // SAx sets the sample offset's high part (x x 65,536 frames)
  bool instrumentVolumes;       // an instrument's globalVolume scales its notes
  bool resonantFilters;         // voices play through IT's resonant filter: Zxx, an instrument's
                                // initial cutoff and resonance, its filter envelope
  bool autoVibratoByRate;       // an instrument's vibratoSweep is what its auto-vibrato's depth
                                // (x 256) grows by each tick, as IT counts it; false: the ticks
                                // the depth takes to grow to the full
};

// Channels a module keeps; the player has one Channel for each.
constexpr int kMaxChannels = 32;

struct Module {
  const Pattern* patterns;          // patternCount entries, owned
  const Instrument* instruments;    // instrumentCount records, owned
  int16_t songLength;              // order table entries that are played, 1..256
  int16_t restartPosition;         // order position played after the last one
  int16_t channelCount;            // channels of every pattern, 0..32
  int32_t referencedPatternCount;  // 1 + highest pattern number among the played orders
  int32_t patternCount;            // entries of patterns
  int16_t instrumentCount;         // entries of instruments, 0..128
  bool linearPeriods;              // linear frequency table; false: Amiga periods
  PlayRules rules;                 // how this module plays, from its header
  int16_t defaultTempo;            // initial ticks per row
  int16_t defaultBpm;              // initial beats per minute, 1 or more
  uint8_t orderTable[256];         // pattern number for each order position
  uint8_t initialGlobalVolume;     // 64
  ModuleFormat format;             // the layout the module was read from
  char formatTag[5];               // a MOD's four-letter channel tag, terminated; empty otherwise
  uint8_t channelPanning[kMaxChannels];  // each channel's panning at the start, when
                                         // rules.channelPanning
  uint8_t channelVolume[kMaxChannels];   // each channel's volume 0..64 at the start, when
                                         // rules.channelVolumes
  // Samples that several instruments share (an IT's), owned here: the instruments' slots
  // then only point into it. Null when each instrument owns its own.
  const mixer::Sample* const* samplePool;
  int32_t samplePoolCount;
};

}  // namespace music
