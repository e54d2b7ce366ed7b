#include "music/it_loader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/it_samples.h"
#include "music/letter_commands.h"
#include "music/xm_loader.h"

namespace music {

namespace {

using base::ByteReader;

constexpr char kItId[] = "IMPM";
constexpr size_t kIdBytes = 4;
constexpr size_t kHeaderBytes = 0xC0;  // the orders follow
constexpr int32_t kItChannels = 64;
constexpr int32_t kMaxItSamples = 4000;
constexpr int32_t kMaxOrderEntries = 256;

// The header's flags word.
constexpr uint16_t kStereoBit = 0x01;
constexpr uint16_t kInstrumentModeBit = 0x04;
constexpr uint16_t kLinearSlidesBit = 0x08;
constexpr uint16_t kOldEffectsBit = 0x10;
constexpr uint16_t kCompatibleGxxBit = 0x20;
// A channel's panning byte: 0..64 across, 100 surround (played centred), this bit muted.
constexpr uint8_t kChannelMutedBit = 0x80;
constexpr uint8_t kSurroundPanning = 100;
// Instruments saved by trackers before 2.00 keep the older layout.
constexpr uint16_t kNewInstrumentVersion = 0x0200;

// Order entries with a meaning of their own.
constexpr uint8_t kOrderSkip = 254;  // "+++": played past
constexpr uint8_t kOrderEnd = 255;   // "---": the song ends

// Pattern notes: 0..119 from C-0, then these.
constexpr uint8_t kItNoteOff = 255;
constexpr uint8_t kItNoteCut = 254;
constexpr uint8_t kItFirstNoteFade = 246;  // 246..253: the fade-out starts
constexpr uint8_t kCellNoteFade = 253;     // a note fade as the player's cells hold it
constexpr int32_t kItNoteOffset = 11;  // IT's C-5 (60) is the XM's C-4 (49)
constexpr int32_t kVibratoKey = 48;  // C-5's key, whose sample gives its instrument's auto-vibrato
constexpr uint8_t kFullInstrumentVolume = 128;

// A sample header's flags and conversion bytes.
constexpr uint8_t kSampleHasData = 0x01;
constexpr uint8_t kSample16Bit = 0x02;
constexpr uint8_t kSampleStereo = 0x04;
constexpr uint8_t kSampleCompressed = 0x08;
constexpr uint8_t kSampleLoop = 0x10;
constexpr uint8_t kSampleSustainLoop = 0x20;
constexpr uint8_t kSamplePingPong = 0x40;
constexpr uint8_t kSampleSustainPingPong = 0x80;
constexpr uint8_t kConvertSigned = 0x01;
constexpr uint8_t kConvertBigEndian = 0x02;
constexpr uint8_t kConvertDelta = 0x04;  // with packed data: IT 2.15's double sums
constexpr uint8_t kDefaultPanningBit = 0x80;

constexpr uint32_t kMiddleC5Speed = 8363;

// XM effect numbers the translation writes (music/effect_steps.h has the player's names).
enum XmEffect : uint8_t {
  kXmPortaUp = 0x1,
  kXmPortaDown = 0x2,
  kXmTonePorta = 0x3,
  kXmVibrato = 0x4,
  kXmTremolo = 0x7,
  kXmPanning = 0x8,
  kXmOffset = 0x9,
  kXmJump = 0xB,
  kXmBreak = 0xD,
  kXmExtended = 0xE,
  kXmSpeed = 0xF,
  kXmGlobalVolume = 0x10,
  kXmRetrigger = 0x1B,
  kXmTremor = 0x1D,
};

constexpr char kTruncatedHeader[] = "the IT header is cut short";
constexpr char kNoChannelsUsed[] = "the module's patterns use no channel, so nothing in it can play";
constexpr char kTooManyInstrumentsIt[] = "the module declares more than 128 instruments";
constexpr char kTooManySamplesIt[] = "the module declares more than 4000 samples";
constexpr char kSampleModeTooMany[] = "the module plays more than 128 samples without instruments";
constexpr char kOutOfMemoryIt[] = "out of memory while loading the module";

void* allocateZeroed(size_t count, size_t size) { return std::calloc(count == 0 ? 1 : count, size); }

base::Status refuseAt(const char* what, uint32_t index, uint32_t offset) {
  return base::refuse(std::string(what) + " " + std::to_string(index + 1) + " is said to start at byte " +
                      std::to_string(offset) + ", past the end of the file");
}

struct ItHeader {
  uint16_t orderCount;
  uint16_t instrumentCount;
  uint16_t sampleCount;
  uint16_t patternCount;
  uint16_t compatibleVersion;
  uint16_t flags;
  uint8_t globalVolume;
  uint8_t speed;
  uint8_t tempo;
  uint8_t channelPanning[kItChannels];
  uint8_t channelVolume[kItChannels];
};

// ---- Cells ----------------------------------------------------------------------------

struct Translated {
  uint8_t effect = 0;
  uint8_t parameter = 0;
  bool played = false;
};

Translated xm(uint8_t effect, uint8_t parameter) { return {effect, parameter, true}; }
Translated extended(uint8_t x, uint8_t y) { return xm(kXmExtended, static_cast<uint8_t>(x << 4 | (y & 0x0F))); }

Translated translateEffect(uint8_t letter, uint8_t parameter, bool oldEffects) {
  const uint8_t x = parameter >> 4, y = parameter & 0x0F;
  // The slides with their fine forms and memories, the channel volume, the tempo slides and
  // the note actions play as the letter commands.
  LetterEffect asLetter = {};
  if (impulseLetterCell(letter, parameter, &asLetter))
    return xm(asLetter.effect, asLetter.parameter);
  switch (letter) {
    case 1:  // Axx speed
      if (parameter >= 1 && parameter < 0x20) return xm(kXmSpeed, parameter);
      return {};
    case 2: return xm(kXmJump, parameter);  // Bxx
    case 3:  // Cxx break to row xx (hex); the XM's Dxy counts in decimal digits
      if (parameter < 160) return xm(kXmBreak, static_cast<uint8_t>((parameter / 10) << 4 | parameter % 10));
      return {};
    case 7: return xm(kXmTonePorta, parameter);                    // Gxx
    case 8: return xm(kXmVibrato, parameter);                      // Hxy
    case 9:  // Ixy tremor: x ticks on, y off (old effects: one more of each, as the XM's)
      // I00 takes the last one, which the XM's T00 keeps as it was stored.
      if (oldEffects || parameter == 0) return xm(kXmTremor, parameter);
      if (x != 0 && y != 0) return xm(kXmTremor, static_cast<uint8_t>((x - 1) << 4 | (y - 1)));
      return {};
    case 15: return xm(kXmOffset, parameter);                          // Oxx
    case 17: return xm(kXmRetrigger, parameter);                       // Qxy
    case 18: return xm(kXmTremolo, parameter);                         // Rxy
    case 19:  // Sxy
      switch (x) {
        case 0x1: return extended(0x3, y);  // glissando
        case 0x3:                           // vibrato waveform: sine, ramp down, square
          if (y < 3) return extended(0x4, y);
          return {};
        case 0x4:  // tremolo waveform
          if (y < 3) return extended(0x7, y);
          return {};
        case 0x8: return xm(kXmPanning, static_cast<uint8_t>(y * 17));
        case 0xB: return extended(0x6, y);  // pattern loop
        case 0xC: return extended(0xC, y);  // note cut
        case 0xD: return extended(0xD, y);  // note delay
        case 0xE: return extended(0xE, y);  // pattern delay in rows
        default: return {};
      }
    case 20:  // Txx tempo from T20 on (T0x and T1x slide it, as the letter commands)
      if (parameter >= 0x20) return xm(kXmSpeed, parameter);
      return {};
    case 22:  // Vxx global volume 0..128 over the XM's 0..64
      return xm(kXmGlobalVolume, static_cast<uint8_t>((parameter > 128 ? 128 : parameter) / 2));
    case 24: return xm(kXmPanning, parameter);  // Xxx panning 0..255
    default: return {};
  }
}

// Tone portamento speeds of the volume column's g0..g9.
constexpr uint8_t kColumnPortaSpeeds[10] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};

// The volume column onto the XM's; what only the effect column can say there goes to the
// effect column when that is free.
void translateVolumeColumn(uint8_t value, Cell& cell, bool effectFree) {
  auto toEffect = [&](uint8_t effect, uint8_t parameter) {
    if (!effectFree) return;
    cell.effect = effect;
    cell.parameter = parameter;
  };
  if (value <= 64) {
    cell.volume = static_cast<uint8_t>(0x10 + value);
  } else if (value <= 74) {
    if (value > 65) cell.volume = static_cast<uint8_t>(0x90 + value - 65);  // fine up
  } else if (value <= 84) {
    if (value > 75) cell.volume = static_cast<uint8_t>(0x80 + value - 75);  // fine down
  } else if (value <= 94) {
    if (value > 85) cell.volume = static_cast<uint8_t>(0x70 + value - 85);  // slide up
  } else if (value <= 104) {
    if (value > 95) cell.volume = static_cast<uint8_t>(0x60 + value - 95);  // slide down
  } else if (value <= 114) {
    if (value > 105) toEffect(kXmPortaDown, static_cast<uint8_t>((value - 105) * 4));
  } else if (value <= 124) {
    if (value > 115) toEffect(kXmPortaUp, static_cast<uint8_t>((value - 115) * 4));
  } else if (value >= 128 && value <= 192) {
    const int32_t panning = (value - 128) * 255 / 64;
    if (effectFree) {
      toEffect(kXmPanning, static_cast<uint8_t>(panning));
    } else {
      cell.volume = static_cast<uint8_t>(0xC0 + (panning >> 4));
    }
  } else if (value >= 193 && value <= 202) {
    const uint8_t speed = kColumnPortaSpeeds[value - 193];
    if (effectFree) {
      toEffect(kXmTonePorta, speed);
    } else {
      cell.volume = static_cast<uint8_t>(0xF0 + (speed >> 4));
    }
  } else if (value >= 203 && value <= 212) {
    cell.volume = static_cast<uint8_t>(0xB0 + value - 203);  // vibrato depth
  }
}

// One stored cell as the player reads it.
Cell cellOf(uint8_t mask, uint8_t note, uint8_t instrument, uint8_t volume, uint8_t letter,
            uint8_t parameter, bool oldEffects) {
  Cell cell = {};
  bool noteCut = false;
  if (mask & 0x01) {
    if (note == kItNoteOff) {
      cell.note = 255;
    } else if (note == kItNoteCut) {
      noteCut = true;
    } else if (note >= kItFirstNoteFade) {
      cell.note = kCellNoteFade;
    } else if (note > kItNoteOffset && note - kItNoteOffset <= 96) {
      cell.note = static_cast<uint8_t>(note - kItNoteOffset);
    }
    // Notes below C-1 or above B-8 are not played.
  }
  if ((mask & 0x02) && instrument <= 128) cell.instrument = instrument;
  if (mask & 0x08) {
    const Translated effect = translateEffect(letter, parameter, oldEffects);
    if (effect.played) {
      cell.effect = effect.effect;
      cell.parameter = effect.parameter;
    }
  }
  const bool effectFree = cell.effect == 0 && cell.parameter == 0;
  if (mask & 0x04) translateVolumeColumn(volume, cell, effectFree && !noteCut);
  // A note cut (^^^) silences the channel at once, as EC0 does.
  if (noteCut && cell.effect == 0 && cell.parameter == 0) {
    cell.effect = kXmExtended;
    cell.parameter = 0xC0;
  }
  return cell;
}

// A packed pattern: each entry starts with a channel byte (0 ends the row); its top bit
// says a new mask follows, else the channel's last mask holds. The mask's low bits bring a
// note, instrument, volume and effect; its high bits reuse the channel's last ones.
struct PatternWalk {
  uint8_t lastMask[kItChannels] = {};
  uint8_t lastNote[kItChannels] = {};
  uint8_t lastInstrument[kItChannels] = {};
  uint8_t lastVolume[kItChannels] = {};
  uint8_t lastLetter[kItChannels] = {};
  uint8_t lastParameter[kItChannels] = {};
};

// Calls `entry(row, channel, mask, note, instrument, volume, letter, parameter)` for each
// entry of `rows` rows.
template <typename Entry>
void walkPattern(ByteReader data, int32_t rows, Entry entry) {
  PatternWalk walk;
  int32_t row = 0;
  while (row < rows && !data.atEnd()) {
    const uint8_t channelByte = data.u8();
    if (channelByte == 0) {
      ++row;
      continue;
    }
    const int32_t c = (channelByte - 1) & (kItChannels - 1);
    if (channelByte & 0x80) walk.lastMask[c] = data.u8();
    const uint8_t mask = walk.lastMask[c];
    if (mask & 0x01) walk.lastNote[c] = data.u8();
    if (mask & 0x02) walk.lastInstrument[c] = data.u8();
    if (mask & 0x04) walk.lastVolume[c] = data.u8();
    if (mask & 0x08) {
      walk.lastLetter[c] = data.u8();
      walk.lastParameter[c] = data.u8();
    }
    // Bits 4..7 repeat the channel's last note, instrument, volume and effect.
    const auto present = static_cast<uint8_t>((mask | mask >> 4) & 0x0F);
    entry(row, c, present, walk.lastNote[c], walk.lastInstrument[c], walk.lastVolume[c], walk.lastLetter[c],
          walk.lastParameter[c]);
  }
}

struct StoredPattern {
  bool present = false;
  int32_t rows = 0;
  size_t dataAt = 0;
  size_t dataBytes = 0;
};

// ---- Samples ---------------------------------------------------------------------------

void clearLoop(mixer::Sample& sample) {
  sample.loopMode = mixer::LoopMode::kNone;
  sample.loopStart = 0;
  sample.loopLength = sample.length;
}

// Gives the sample a loop from `begin` to `end` (held inside its frames). The value after the
// loop is what the interpolation reads at the wrap or the turn; it is set there when the
// frames after the loop are never heard (`last`) or it is the guard after the frames.
void setLoop(mixer::Sample& sample, uint32_t begin, uint32_t end, bool pingPong, bool last) {
  if (end > sample.length) end = sample.length;
  sample.loopStart = begin;
  sample.loopLength = end - begin;
  sample.loopMode = pingPong ? mixer::LoopMode::kPingPong : mixer::LoopMode::kForward;
  if (last || end == sample.length) {
    auto* data = const_cast<int16_t*>(sample.data);
    data[end] = pingPong ? data[end - 1] : data[begin];
  }
}

// A panning byte 0..64 as the player's 0..255.
int32_t panningOf(int32_t stored) { return stored * 4 > 255 ? 255 : stored * 4; }

// Plain stored values of one channel of the sample into 16-bit values.
void readPlainValues(ByteReader& in, int16_t* out, size_t frames, bool sixteenBit, bool bigEndian) {
  for (size_t k = 0; k < frames; ++k) {
    if (sixteenBit) {
      out[k] = static_cast<int16_t>(bigEndian ? in.u16be() : in.u16le());
    } else {
      out[k] = static_cast<int16_t>(static_cast<uint16_t>(in.u8() << 8));
    }
  }
}

// A sample's auto-vibrato as stored: speed (phase steps a tick), depth, rate (the depth's
// growth a tick, x 256) and waveform (sine, ramp down, square, random).
struct AutoVibrato {
  uint8_t speed, depth, rate;
  AutoVibratoWaveform waveform;
};

AutoVibratoWaveform autoVibratoWaveformOf(uint8_t stored) {
  switch (stored) {
    case 1:
      return AutoVibratoWaveform::kRampDown;
    case 2:
      return AutoVibratoWaveform::kSquare;
    default:
      return AutoVibratoWaveform::kSine;  // the random one plays as the sine
  }
}

base::Status readSample(ByteReader& in, uint32_t index, uint32_t headerAt, mixer::Sample& sample,
                        AutoVibrato& vibrato) {
  sample.panning = 128;
  sample.loopMode = mixer::LoopMode::kNone;
  sample.bitsPerSample = 16;
  ByteReader header = in.part(headerAt, 80);
  char id[kIdBytes];
  header.read(id, kIdBytes);
  if (std::memcmp(id, "IMPS", kIdBytes) != 0) return {};  // no sample here: it stays silent
  header.seek(17);
  const uint8_t globalVolume = header.u8();
  const uint8_t flags = header.u8();
  const uint8_t volume = header.u8();
  header.seek(46);
  const uint8_t convert = header.u8();
  const uint8_t defaultPanning = header.u8();
  uint32_t length = header.u32le();
  const uint32_t loopBegin = header.u32le();
  const uint32_t loopEnd = header.u32le();
  const uint32_t c5Speed = header.u32le();
  const uint32_t sustainBegin = header.u32le();
  const uint32_t sustainEnd = header.u32le();
  const uint32_t dataAt = header.u32le();
  vibrato.speed = header.u8();
  vibrato.depth = header.u8();
  vibrato.rate = header.u8();
  vibrato.waveform = autoVibratoWaveformOf(header.u8());
  if (header.overrun()) vibrato = AutoVibrato{};

  sample.volume = volume > 64 ? 64 : volume;
  // A sample's panning counts where its top bit is set (an instrument's where it is clear).
  if (defaultPanning & kDefaultPanningBit) {
    sample.panning = panningOf(defaultPanning & 0x7F);
    sample.panningIsDefault = true;
  }
  itPitchOf(c5Speed, &sample.relativeNote, &sample.finetune);
  if (!(flags & kSampleHasData) || length == 0) return {};
  if (dataAt >= in.size()) return refuseAt("the data of sample", index, dataAt);

  const bool sixteenBit = (flags & kSample16Bit) != 0;
  const bool compressed = (flags & kSampleCompressed) != 0;
  const int32_t channels = (flags & kSampleStereo) ? 2 : 1;
  // The frames the file can hold bound the allocation: a packed frame takes a bit at least.
  const uint64_t left = in.size() - dataAt;
  const uint64_t fits = compressed ? left * 8 / static_cast<uint64_t>(channels)
                                   : left / static_cast<uint64_t>(channels * (sixteenBit ? 2 : 1));
  if (length > fits) length = static_cast<uint32_t>(fits);
  if (length == 0) return {};
  sample.length = length;

  auto* block = static_cast<int16_t*>(
      allocateZeroed(kSampleLeadValues + static_cast<size_t>(length) * channels + kSampleGuardValues, sizeof(int16_t)));
  if (!block) return base::refuse(kOutOfMemoryIt);
  int16_t* data = block + kSampleLeadValues;
  sample.data = data;
  ByteReader stored = in.part(dataAt, static_cast<size_t>(left));
  for (int32_t c = 0; c < channels; ++c) {
    int16_t* values = data + static_cast<size_t>(length) * c;
    if (compressed) {
      unpackItSample(stored, values, length, ItPacking{sixteenBit, (convert & kConvertDelta) != 0});
      continue;
    }
    readPlainValues(stored, values, length, sixteenBit, (convert & kConvertBigEndian) != 0);
    if (convert & kConvertDelta) {
      uint16_t sum = 0;
      const uint16_t unit = sixteenBit ? 1 : 0x100;
      for (size_t k = 0; k < length; ++k) {
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(values[k]) / unit * unit);
        values[k] = static_cast<int16_t>(sum);
      }
    }
  }
  // Unsigned values centre at half the range; the mixer plays signed ones.
  if (!(convert & kConvertSigned)) {
    for (size_t k = 0; k < static_cast<size_t>(length) * channels; ++k) {
      data[k] = static_cast<int16_t>(static_cast<uint16_t>(data[k]) ^ 0x8000);
    }
  }
  // A stereo sample plays as one voice: the mean of its two sides.
  if (channels == 2) {
    for (size_t k = 0; k < length; ++k) {
      data[k] = static_cast<int16_t>((int32_t{data[k]} + int32_t{data[length + k]}) / 2);
    }
    std::memset(data + length, 0, static_cast<size_t>(length) * sizeof(int16_t));
  }
  // The sample's global volume scales what it plays; folded into its values once.
  const int32_t scale = globalVolume > 64 ? 64 : globalVolume;
  if (scale < 64) {
    for (size_t k = 0; k < length; ++k) data[k] = static_cast<int16_t>(data[k] * scale / 64);
  }

  // While a key is held the sustain loop plays; once it is let go, the loop (or the rest
  // of the sample) does, from a twin record over the same data.
  const bool sustain = (flags & kSampleSustainLoop) && sustainBegin < sustainEnd && sustainBegin < length;
  const bool loop = (flags & kSampleLoop) && loopBegin < loopEnd && loopBegin < length;
  clearLoop(sample);
  if (loop) setLoop(sample, loopBegin, loopEnd, (flags & kSamplePingPong) != 0, !sustain);
  if (sustain) {
    auto* released = static_cast<mixer::Sample*>(allocateZeroed(1, sizeof(mixer::Sample)));
    if (!released) return base::refuse(kOutOfMemoryIt);
    *released = sample;
    sample.afterRelease = released;
    setLoop(sample, sustainBegin, sustainEnd, (flags & kSampleSustainPingPong) != 0, false);
  }
  return {};
}

// ---- Instruments -----------------------------------------------------------------------

// Which pool sample each of the 96 keys plays and the note it plays it at, from the 120
// note/sample pairs; the instrument's slots are the samples it names, in key order.
base::Status buildKeyboard(const uint8_t* pairs, const Module& module, Instrument& instrument) {
  auto* slots = static_cast<const mixer::Sample**>(allocateZeroed(96, sizeof(const mixer::Sample*)));
  if (!slots) return base::refuse(kOutOfMemoryIt);
  instrument.samples = slots;
  uint8_t slotOfSample[256];
  std::memset(slotOfSample, 0xFF, sizeof slotOfSample);
  int32_t used = 0;
  for (int32_t key = 0; key < 96; ++key) {
    const int32_t itNote = key + 1 + kItNoteOffset;  // the XM's note key + 1
    const uint8_t note = pairs[2 * itNote];
    const uint8_t number = pairs[2 * itNote + 1];
    instrument.keymap[key] = 0xFF;
    if (number == 0 || number > module.samplePoolCount || note >= 120) continue;
    if (slotOfSample[number] == 0xFF) {
      slotOfSample[number] = static_cast<uint8_t>(used);
      slots[used++] = module.samplePool[number - 1];
    }
    instrument.keymap[key] = slotOfSample[number];
    const int32_t transpose = note - itNote;
    instrument.keyTranspose[key] = static_cast<int8_t>(transpose);
  }
  instrument.sampleCount = used;
  return {};
}

// An envelope of the instrument's current layout: flags (on, loop, sustain loop, carry),
// count, loop and sustain loop points, then 25 nodes of a value byte and a 16-bit tick.
struct ItEnvelope {
  EnvelopeMode mode;
  bool carry;
  uint8_t count, loopStart, loopEnd, sustainStart, sustainEnd;
  EnvelopePoint points[kMaxEnvelopePoints];
};

ItEnvelope readEnvelope(ByteReader in, bool centred) {
  ItEnvelope e = {};
  const uint8_t flags = in.u8();
  const uint8_t count = in.u8();
  e.count = count > kMaxEnvelopePoints ? kMaxEnvelopePoints : count;
  e.loopStart = in.u8();
  e.loopEnd = in.u8();
  e.sustainStart = in.u8();
  e.sustainEnd = in.u8();
  for (auto& point : e.points) {
    int32_t y = centred ? static_cast<int8_t>(in.u8()) + 32 : in.u8();
    y = y < 0 ? 0 : (y > 64 ? 64 : y);
    point.y = static_cast<uint16_t>(y);
    point.x = in.u16le();
  }
  if (e.count >= 2) e.mode = EnvelopeMode{(flags & 0x01) != 0, (flags & 0x04) != 0, (flags & 0x02) != 0};
  e.carry = e.mode.on && (flags & 0x08) != 0;
  return e;
}

// The instrument's action bytes; values the format does not name play as the first.
NewNoteAction newNoteActionOf(uint8_t stored) {
  return stored <= 3 ? static_cast<NewNoteAction>(stored) : NewNoteAction::kCut;
}
DuplicateCheck duplicateCheckOf(uint8_t stored) {
  return stored <= 3 ? static_cast<DuplicateCheck>(stored) : DuplicateCheck::kOff;
}
DuplicateAction duplicateActionOf(uint8_t stored) {
  return stored <= 2 ? static_cast<DuplicateAction>(stored) : DuplicateAction::kCut;
}

base::Status readInstrument(ByteReader& in, uint32_t index, uint32_t at, bool oldLayout, const Module& module,
                            Instrument& instrument) {
  if (at >= in.size()) return refuseAt("instrument", index, at);
  ByteReader header = in.part(at, 554);
  uint8_t pairs[240];
  header.part(0x40, sizeof pairs).read(pairs, sizeof pairs);
  if (header.size() < 0x40 + sizeof pairs) std::memset(pairs, 0, sizeof pairs);
  base::Status keyboard = buildKeyboard(pairs, module, instrument);
  if (!keyboard) return keyboard;
  instrument.sustainLoops = true;
  instrument.globalVolume = kFullInstrumentVolume;
  if (oldLayout) {
    // Before 2.00: flags, loop and sustain loop points, the fade-out (counting to 512) and
    // the volume envelope as nodes of a tick and a value byte, ended by a tick of 255.
    header.seek(0x11);
    const uint8_t flags = header.u8();
    instrument.volumeLoopStart = header.u8();
    instrument.volumeLoopEnd = header.u8();
    instrument.volumeSustainPoint = header.u8();
    instrument.volumeSustainEnd = header.u8();
    header.seek(0x18);
    const uint32_t fade = header.u16le();
    instrument.fadeout = static_cast<uint16_t>(fade > 511 ? 65535 : fade * 128);
    // Its new-note action, and a duplicate check by note that cuts.
    instrument.newNoteAction = newNoteActionOf(header.u8());
    instrument.duplicateCheck = header.u8() != 0 ? DuplicateCheck::kNote : DuplicateCheck::kOff;
    header.seek(0x1F8);
    uint8_t count = 0;
    while (count < kMaxEnvelopePoints) {
      const uint8_t x = header.u8();
      const uint8_t y = header.u8();
      if (x == 0xFF || header.overrun()) break;
      instrument.volumeEnvelope[count++] = EnvelopePoint{x, static_cast<uint16_t>(y > 64 ? 64 : y)};
    }
    instrument.volumePointCount = count;
    if (count >= 2) instrument.volumeEnvelopeMode = EnvelopeMode{(flags & 0x01) != 0, (flags & 0x04) != 0, (flags & 0x02) != 0};
    return {};
  }
  header.seek(0x11);
  instrument.newNoteAction = newNoteActionOf(header.u8());
  instrument.duplicateCheck = duplicateCheckOf(header.u8());
  instrument.duplicateAction = duplicateActionOf(header.u8());
  header.seek(0x18);
  const uint8_t globalVolume = header.u8();
  instrument.globalVolume =
      globalVolume > kFullInstrumentVolume ? kFullInstrumentVolume : globalVolume;
  const uint8_t defaultPanning = header.u8();
  const int8_t separation = static_cast<int8_t>(header.u8());
  instrument.pitchPanSeparation =
      static_cast<int8_t>(separation < -32 ? -32 : (separation > 32 ? 32 : separation));
  // The centre as a key of the keymap: IT's notes count from C-0, the player's keys from C-1.
  instrument.pitchPanCentre = static_cast<int16_t>(header.u8() - kItNoteOffset - 1);
  instrument.hasDefaultPanning = (defaultPanning & kDefaultPanningBit) == 0 && defaultPanning <= 64;
  instrument.defaultPanning = static_cast<uint8_t>(panningOf(defaultPanning & 0x7F));
  header.seek(0x3A);
  instrument.initialCutoff = header.u8();
  instrument.initialResonance = header.u8();
  header.seek(0x14);
  const uint32_t fade = header.u16le();
  // The fade counts down from 1024 by this much a tick; the player's fade from 65,536.
  instrument.fadeout = static_cast<uint16_t>(fade > 1023 ? 65535 : fade * 64);
  const ItEnvelope volume = readEnvelope(header.part(0x130, 82), false);
  const ItEnvelope panning = readEnvelope(header.part(0x182, 82), true);
  std::memcpy(instrument.volumeEnvelope, volume.points, sizeof volume.points);
  instrument.volumePointCount = volume.count;
  instrument.volumeLoopStart = volume.loopStart;
  instrument.volumeLoopEnd = volume.loopEnd;
  instrument.volumeSustainPoint = volume.sustainStart;
  instrument.volumeSustainEnd = volume.sustainEnd;
  instrument.volumeEnvelopeMode = volume.mode;
  instrument.volumeCarry = volume.carry;
  std::memcpy(instrument.panningEnvelope, panning.points, sizeof panning.points);
  instrument.panningPointCount = panning.count;
  instrument.panningLoopStart = panning.loopStart;
  instrument.panningLoopEnd = panning.loopEnd;
  instrument.panningSustainPoint = panning.sustainStart;
  instrument.panningSustainEnd = panning.sustainEnd;
  instrument.panningEnvelopeMode = panning.mode;
  instrument.panningCarry = panning.carry;
  // The third envelope's top flag makes it the filter's.
  const uint8_t pitchFlags = header.part(0x1D4, 1).u8();
  const ItEnvelope pitch = readEnvelope(header.part(0x1D4, 82), true);
  std::memcpy(instrument.pitchEnvelope, pitch.points, sizeof pitch.points);
  instrument.pitchPointCount = pitch.count;
  instrument.pitchLoopStart = pitch.loopStart;
  instrument.pitchLoopEnd = pitch.loopEnd;
  instrument.pitchSustainPoint = pitch.sustainStart;
  instrument.pitchSustainEnd = pitch.sustainEnd;
  instrument.pitchEnvelopeMode = pitch.mode;
  instrument.pitchCarry = pitch.carry;
  instrument.pitchEnvelopeIsFilter = (pitchFlags & 0x80) != 0;
  return {};
}

// ---- The module ------------------------------------------------------------------------

base::Status readPatterns(ByteReader& in, const ItHeader& header, const uint32_t* offsets, Module* module) {
  const int32_t stored = header.patternCount > kMaxStoredPatterns ? kMaxStoredPatterns : header.patternCount;
  StoredPattern patterns[kMaxStoredPatterns];
  int32_t usedChannels = 0;
  for (int32_t p = 0; p < stored; ++p) {
    if (offsets[p] == 0) continue;  // an empty pattern of 64 rows
    if (offsets[p] >= in.size()) return refuseAt("pattern", static_cast<uint32_t>(p), offsets[p]);
    ByteReader head = in.part(offsets[p], 8);
    const uint16_t bytes = head.u16le();
    int32_t rows = head.u16le();
    if (rows < 1) rows = kEmptyPatternRows;
    if (rows > kMaxPatternRows) rows = kMaxPatternRows;
    patterns[p] = StoredPattern{true, rows, offsets[p] + size_t{8}, bytes};
    walkPattern(in.part(patterns[p].dataAt, patterns[p].dataBytes), rows,
                [&](int32_t, int32_t c, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {
                  if (!(header.channelPanning[c] & kChannelMutedBit) && c + 1 > usedChannels) usedChannels = c + 1;
                });
  }
  if (usedChannels == 0) return base::refuse(kNoChannelsUsed);
  if (usedChannels > kMaxChannels) {
    return base::refuse("the module plays " + std::to_string(usedChannels) + " channels, more than the " +
                        std::to_string(kMaxChannels) + " this player mixes");
  }
  module->channelCount = static_cast<int16_t>(usedChannels);

  const int32_t count = stored > module->referencedPatternCount ? stored : module->referencedPatternCount;
  auto* table = static_cast<Pattern*>(allocateZeroed(static_cast<size_t>(count), sizeof(Pattern)));
  module->patterns = table;
  if (!table) return base::refuse(kOutOfMemoryIt);
  module->patternCount = count;
  const bool oldEffects = (header.flags & kOldEffectsBit) != 0;
  for (int32_t p = 0; p < count; ++p) {
    const int32_t rows = p < stored && patterns[p].present ? patterns[p].rows : kEmptyPatternRows;
    auto* cells = static_cast<uint8_t*>(allocateZeroed(static_cast<size_t>(rows) * usedChannels, sizeof(Cell)));
    if (!cells) return base::refuse(kOutOfMemoryIt);
    table[p].rowCount = rows;
    table[p].cells = cells;
    if (p >= stored || !patterns[p].present) continue;
    walkPattern(in.part(patterns[p].dataAt, patterns[p].dataBytes), rows,
                [&](int32_t row, int32_t c, uint8_t mask, uint8_t note, uint8_t instrument, uint8_t volume,
                    uint8_t letter, uint8_t parameter) {
                  if (c >= usedChannels || (header.channelPanning[c] & kChannelMutedBit)) return;
                  const Cell cell = cellOf(mask, note, instrument, volume, letter, parameter, oldEffects);
                  std::memcpy(cells + (static_cast<size_t>(row) * usedChannels + c) * sizeof(Cell), &cell, sizeof(Cell));
                });
  }
  return {};
}

}  // namespace

bool looksLikeIt(std::span<const uint8_t> bytes) {
  return bytes.size() >= kIdBytes && std::memcmp(bytes.data(), kItId, kIdBytes) == 0;
}

void itPitchOf(uint32_t c5Speed, int8_t* relativeNote, int8_t* finetune) {
  const double speed = c5Speed == 0 ? kMiddleC5Speed : (c5Speed > 9999999 ? 9999999.0 : c5Speed);
  // In 128ths of a semitone, as the finetune counts.
  const auto units = static_cast<int32_t>(std::lround(12.0 * 128.0 * std::log2(speed / kMiddleC5Speed)));
  int32_t semitones = units >= 0 ? units / 128 : -((-units + 127) / 128);
  int32_t fine = units - semitones * 128;
  if (semitones < -96) semitones = -96, fine = 0;
  if (semitones > 95) semitones = 95, fine = 0;
  *relativeNote = static_cast<int8_t>(semitones);
  *finetune = static_cast<int8_t>(fine);
}

base::Status parseIt(ByteReader& in, Module* module) {
  if (in.size() < kHeaderBytes) return base::refuse(kTruncatedHeader);
  ItHeader header = {};
  in.seek(0x20);
  header.orderCount = in.u16le();
  header.instrumentCount = in.u16le();
  header.sampleCount = in.u16le();
  header.patternCount = in.u16le();
  in.u16le();  // the version that saved it
  header.compatibleVersion = in.u16le();
  header.flags = in.u16le();
  in.u16le();  // special: message, MIDI configuration
  header.globalVolume = in.u8();
  in.u8();  // mixing volume
  header.speed = in.u8();
  header.tempo = in.u8();
  in.seek(0x40);
  in.read(header.channelPanning, kItChannels);
  in.read(header.channelVolume, kItChannels);

  const bool instrumentMode = (header.flags & kInstrumentModeBit) != 0 && header.instrumentCount > 0;
  if (instrumentMode && header.instrumentCount > kMaxInstruments) return base::refuse(kTooManyInstrumentsIt);
  if (header.sampleCount > kMaxItSamples) return base::refuse(kTooManySamplesIt);
  if (!instrumentMode && header.sampleCount > kMaxInstruments) return base::refuse(kSampleModeTooMany);
  const size_t tablesEnd = kHeaderBytes + header.orderCount +
                           4 * (size_t{header.instrumentCount} + header.sampleCount + header.patternCount);
  if (tablesEnd > in.size()) return base::refuse(kTruncatedHeader);

  module->format = ModuleFormat::kImpulseTracker;
  module->rules = playRulesFor(TrackerFamily::kImpulseTracker);
  module->rules.oldEffects = (header.flags & kOldEffectsBit) != 0;
  module->rules.compatibleGxx = (header.flags & kCompatibleGxxBit) != 0;
  module->linearPeriods = (header.flags & kLinearSlidesBit) != 0;
  module->initialGlobalVolume = static_cast<uint8_t>((header.globalVolume > 128 ? 128 : header.globalVolume) / 2);
  module->defaultTempo = header.speed == 0 ? 6 : header.speed;
  module->defaultBpm = header.tempo < 1 ? kFallbackBpm : header.tempo;
  for (int32_t c = 0; c < kMaxChannels; ++c) {
    const uint8_t pan = header.channelPanning[c] & 0x7F;
    int32_t panning = 128;
    if ((header.flags & kStereoBit) && pan <= 64) panning = pan * 4 > 255 ? 255 : pan * 4;
    if (pan == kSurroundPanning) panning = 128;
    module->channelPanning[c] = static_cast<uint8_t>(panning);
    module->channelVolume[c] = header.channelVolume[c] > 64 ? 64 : header.channelVolume[c];
  }

  // The orders without their skip marks, up to the end mark.
  in.seek(kHeaderBytes);
  int32_t length = 0;
  int32_t referenced = 0;
  for (int32_t i = 0; i < header.orderCount; ++i) {
    const uint8_t order = in.u8();
    if (order == kOrderEnd) break;
    if (order == kOrderSkip || length == kMaxOrderEntries) continue;
    module->orderTable[length++] = order;
    if (order + 1 > referenced) referenced = order + 1;
  }
  module->songLength = static_cast<int16_t>(length < 1 ? 1 : length);
  module->restartPosition = 0;
  module->referencedPatternCount = referenced < 1 ? 1 : referenced;

  in.seek(kHeaderBytes + header.orderCount);
  auto readOffsets = [&in](uint32_t* into, int32_t count) {
    for (int32_t i = 0; i < count; ++i) into[i] = in.u32le();
  };
  uint32_t instrumentAt[kMaxInstruments] = {};
  if (instrumentMode) {
    readOffsets(instrumentAt, header.instrumentCount);
  } else {
    in.skip(4 * size_t{header.instrumentCount});
  }
  auto* sampleAt = static_cast<uint32_t*>(allocateZeroed(header.sampleCount, sizeof(uint32_t)));
  if (!sampleAt) return base::refuse(kOutOfMemoryIt);
  readOffsets(sampleAt, header.sampleCount);
  uint32_t patternAt[kMaxStoredPatterns] = {};
  const int32_t storedPatterns = header.patternCount > kMaxStoredPatterns ? kMaxStoredPatterns : header.patternCount;
  readOffsets(patternAt, storedPatterns);

  base::Status status = readPatterns(in, header, patternAt, module);
  if (!status) {
    std::free(sampleAt);
    return status;
  }

  // The samples, shared by the instruments.
  auto* pool = static_cast<const mixer::Sample**>(allocateZeroed(header.sampleCount, sizeof(const mixer::Sample*)));
  module->samplePool = pool;
  if (!pool) {
    std::free(sampleAt);
    return base::refuse(kOutOfMemoryIt);
  }
  std::vector<AutoVibrato> vibratos(header.sampleCount);
  for (int32_t s = 0; s < header.sampleCount; ++s) {
    auto* sample = static_cast<mixer::Sample*>(allocateZeroed(1, sizeof(mixer::Sample)));
    if (!sample) {
      std::free(sampleAt);
      return base::refuse(kOutOfMemoryIt);
    }
    pool[s] = sample;
    module->samplePoolCount = s + 1;
    if (sampleAt[s] >= in.size()) {
      const uint32_t at = sampleAt[s];
      std::free(sampleAt);
      return refuseAt("sample", static_cast<uint32_t>(s), at);
    }
    status = readSample(in, static_cast<uint32_t>(s), sampleAt[s], *sample, vibratos[s]);
    if (!status) {
      std::free(sampleAt);
      return status;
    }
  }
  std::free(sampleAt);

  const int32_t instruments = instrumentMode ? header.instrumentCount : header.sampleCount;
  auto* table = static_cast<Instrument*>(allocateZeroed(static_cast<size_t>(instruments), sizeof(Instrument)));
  module->instruments = table;
  if (!table) return base::refuse(kOutOfMemoryIt);
  module->instrumentCount = static_cast<int16_t>(instruments);
  for (int32_t i = 0; i < instruments; ++i) {
    if (instrumentMode) {
      status = readInstrument(in, static_cast<uint32_t>(i), instrumentAt[i],
                              header.compatibleVersion < kNewInstrumentVersion, *module, table[i]);
      if (!status) return status;
      continue;
    }
    // Sample mode: the cell's instrument names a sample, which every key plays as it is.
    auto* slot = static_cast<const mixer::Sample**>(allocateZeroed(1, sizeof(const mixer::Sample*)));
    if (!slot) return base::refuse(kOutOfMemoryIt);
    slot[0] = pool[i];
    table[i].samples = slot;
    table[i].sampleCount = 1;
    table[i].globalVolume = kFullInstrumentVolume;
  }
  // IT keeps an auto-vibrato with each sample; an instrument here has one, and takes the
  // vibrato of the sample its middle key plays.
  for (int32_t i = 0; i < instruments; ++i) {
    Instrument& instrument = table[i];
    const uint8_t slot = instrument.keymap[kVibratoKey];
    if (instrument.samples == nullptr || slot >= instrument.sampleCount) continue;
    for (int32_t s = 0; s < header.sampleCount; ++s) {
      if (pool[s] != instrument.samples[slot]) continue;
      const AutoVibrato& v = vibratos[s];
      instrument.vibratoRate = v.speed;
      instrument.vibratoDepth = v.depth;
      instrument.vibratoSweep = v.rate;
      instrument.vibratoWaveform = v.waveform;
      break;
    }
  }
  return {};
}

}  // namespace music
