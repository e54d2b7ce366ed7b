#include "music/s3m_loader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/letter_commands.h"
#include "music/xm_loader.h"

namespace music {

namespace {

using base::ByteReader;
using base::u16leAt;

constexpr size_t kMarkOffset = 44;
constexpr char kMark[] = "SCRM";
constexpr size_t kMarkBytes = 4;
constexpr size_t kHeaderBytes = 96;  // up to the order table
constexpr size_t kChannelSettingsOffset = 64;
constexpr int32_t kChannelSlots = 32;
constexpr size_t kInstrumentBytes = 80;
constexpr size_t kParagraph = 16;
constexpr int32_t kRows = 64;
constexpr uint8_t kOrderMarker = 254;  // "+++": skipped
constexpr uint8_t kOrderEnd = 255;     // "---": the song ends here
constexpr uint8_t kStoredNoNote = 255;
constexpr uint8_t kStoredNoteCut = 254;
constexpr uint8_t kNoteCut = 254;
constexpr uint8_t kStoredNoVolume = 255;
constexpr int32_t kNotesPerOctave = 12;
constexpr int32_t kOctaves = 8;
constexpr int32_t kMaxVolume = 64;
constexpr uint8_t kSampleInstrument = 1;
constexpr uint8_t kLoopFlag = 1;
constexpr uint8_t kStereoFlag = 2;
constexpr uint8_t kSixteenBitFlag = 4;
constexpr uint16_t kUnsignedSamples = 2;
// ModPlug Tracker packs 8-bit mono samples as 4-bit ADPCM: 16 signed deltas, then two frames
// a byte, each the running sum of the delta its nibble names.
constexpr uint8_t kAdpcmPacking = 4;
constexpr size_t kAdpcmTableBytes = 16;
constexpr uint16_t kAmigaLimitsFlag = 0x10;
constexpr uint16_t kFastSlidesFlag = 0x40;
constexpr uint16_t kFastSlidesVersion = 0x1300;  // Scream Tracker 3.00 and before slid on every tick
constexpr uint8_t kStereoMasterBit = 0x80;
// Scream Tracker's master volume scales the whole mix: songs below 48, its usual level, are
// meant quieter (and with many loud channels would clip here otherwise), so their samples are
// scaled down by it; 48 and above play as they are.
constexpr int32_t kFullMasterVolume = 48;
constexpr uint8_t kDefaultPanningMark = 252;
constexpr uint8_t kPanningSetBit = 0x20;
constexpr uint8_t kChannelDisabledBit = 0x80;
constexpr uint8_t kFirstAdlibChannel = 16;
constexpr int32_t kC2spdBase = 8363;
constexpr int16_t kDefaultSpeed = 6;
constexpr int16_t kDefaultTempo = 125;
constexpr int32_t kLowestTempo = 33;

constexpr char kOutOfMemory[] = "out of memory while loading the module";

void* allocateZeroed(size_t count, size_t size) { return std::calloc(count == 0 ? 1 : count, size); }

std::string numbered(const char* what, int32_t index, const char* rest) {
  return std::string(what) + " " + std::to_string(index) + rest;
}

// A stored 0..15 panning nibble over the whole 0..255.
uint8_t panningOfNibble(uint8_t nibble) { return static_cast<uint8_t>((nibble & 0x0F) * 17); }

// The relative note and finetune (128ths of a semitone above it) that play a sample of this
// C2SPD at the pitch Scream Tracker gives it.
void pitchOfC2spd(uint32_t c2spd, mixer::Sample& sample) {
  if (c2spd == 0) c2spd = kC2spdBase;
  const double semitones = 12.0 * std::log2(static_cast<double>(c2spd) / kC2spdBase);
  int64_t steps = std::llround(semitones * 128.0);
  constexpr int64_t kReach = 48 * 128;  // four octaves either way is all a note can take
  steps = steps < -kReach ? -kReach : (steps > kReach ? kReach : steps);
  const int64_t note = steps >= 0 ? steps / 128 : -((-steps + 127) / 128);
  sample.relativeNote = static_cast<int8_t>(note);
  sample.finetune = static_cast<int8_t>(steps - note * 128);
}

struct Header {
  uint16_t orderCount;
  uint16_t instrumentCount;
  uint16_t patternCount;
  uint16_t flags;
  uint16_t version;
  uint16_t sampleFormat;
  uint8_t globalVolume;
  uint8_t speed;
  uint8_t tempo;
  uint8_t masterVolume;
  uint8_t defaultPanning;
};

Header readHeader(ByteReader& in) {
  Header h{};
  in.seek(32);
  h.orderCount = in.u16le();
  h.instrumentCount = in.u16le();
  h.patternCount = in.u16le();
  h.flags = in.u16le();
  h.version = in.u16le();
  h.sampleFormat = in.u16le();
  in.seek(48);
  h.globalVolume = in.u8();
  h.speed = in.u8();
  h.tempo = in.u8();
  h.masterVolume = in.u8();
  in.u8();  // click removal
  h.defaultPanning = in.u8();
  return h;
}

// The frames of one sample from the file's bytes at `offset`, converted to signed 16-bit
// mono; as many as the file holds.
// A value scaled by the master volume (out of kFullMasterVolume).
int16_t mastered(int32_t value, int32_t masterVolume) {
  return static_cast<int16_t>(masterVolume >= kFullMasterVolume ? value : value * masterVolume / kFullMasterVolume);
}

bool readAdpcmData(std::span<const uint8_t> bytes, size_t offset, uint32_t length, int32_t masterVolume,
                   mixer::Sample& sample) {
  const size_t available = offset < bytes.size() ? bytes.size() - offset : 0;
  if (available <= kAdpcmTableBytes) return true;
  size_t frames = (available - kAdpcmTableBytes) * 2;
  if (frames > length) frames = length;
  sample.length = static_cast<uint32_t>(frames);
  auto* block = static_cast<int16_t*>(allocateZeroed(kSampleLeadValues + frames + kSampleGuardValues, sizeof(int16_t)));
  if (!block) return false;
  int16_t* data = block + kSampleLeadValues;
  const uint8_t* table = bytes.data() + offset;
  const uint8_t* packed = table + kAdpcmTableBytes;
  uint8_t value = 0;
  for (size_t k = 0; k < frames; ++k) {
    const uint8_t both = packed[k / 2];
    value = static_cast<uint8_t>(value + table[k % 2 == 0 ? both & 0x0F : both >> 4]);
    data[k] = mastered(static_cast<int8_t>(value) * 256, masterVolume);
  }
  sample.data = data;
  return true;
}

bool readSampleData(std::span<const uint8_t> bytes, size_t offset, uint32_t length, uint8_t flags,
                    bool unsignedData, int32_t masterVolume, mixer::Sample& sample) {
  const bool wide = (flags & kSixteenBitFlag) != 0;
  const bool stereo = (flags & kStereoFlag) != 0;
  const size_t bytesPerValue = wide ? 2 : 1;
  const size_t available = offset < bytes.size() ? bytes.size() - offset : 0;
  const size_t channelBytes = static_cast<size_t>(length) * bytesPerValue;
  // A cut stereo sample keeps the frames whose left and right values are both there.
  size_t frames = stereo ? (available > channelBytes ? available - channelBytes : 0) / bytesPerValue
                         : available / bytesPerValue;
  if (frames > length) frames = length;
  sample.length = static_cast<uint32_t>(frames);
  if (frames == 0) return true;
  auto* block = static_cast<int16_t*>(allocateZeroed(kSampleLeadValues + frames + kSampleGuardValues, sizeof(int16_t)));
  if (!block) return false;
  int16_t* data = block + kSampleLeadValues;
  const uint8_t* from = bytes.data() + offset;
  auto valueAt = [&](size_t index) -> int32_t {
    int32_t v = wide ? (from[index * 2] | from[index * 2 + 1] << 8) : from[index] << 8;
    if (unsignedData) v -= 32768;
    return static_cast<int16_t>(v);
  };
  for (size_t k = 0; k < frames; ++k) {
    // Stereo plays as the mean of its two sides, the one channel the mixer's voices take.
    data[k] = mastered(stereo ? (valueAt(k) + valueAt(length + k)) / 2 : valueAt(k), masterVolume);
  }
  sample.data = data;
  return true;
}

base::Status readInstrument(std::span<const uint8_t> bytes, size_t at, int32_t number, bool unsignedData,
                            int32_t masterVolume, Instrument& instrument) {
  if (at + kInstrumentBytes > bytes.size()) {
    return base::refuse(numbered("instrument", number, "'s header lies past the end of the file"));
  }
  ByteReader in(bytes.subspan(at, kInstrumentBytes));
  const uint8_t type = in.u8();
  if (type > kSampleInstrument) {
    return base::refuse(numbered("instrument", number, " is an AdLib instrument, which this player does not play"));
  }
  if (type != kSampleInstrument) return {};  // an empty slot: no sample, so it plays nothing
  auto* slots = static_cast<const mixer::Sample**>(allocateZeroed(1, sizeof(const mixer::Sample*)));
  if (!slots) return base::refuse(kOutOfMemory);
  instrument.samples = slots;
  instrument.sampleCount = 1;
  auto* sample = static_cast<mixer::Sample*>(allocateZeroed(1, sizeof(mixer::Sample)));
  if (!sample) return base::refuse(kOutOfMemory);
  slots[0] = sample;
  sample->panning = 128;
  sample->bitsPerSample = 16;
  sample->loopMode = mixer::LoopMode::kNone;

  in.seek(13);
  const uint32_t segmentHigh = in.u8();
  const uint32_t segment = segmentHigh << 16 | in.u16le();
  const uint32_t length = in.u32le();
  const uint32_t loopStart = in.u32le();
  const uint32_t loopEnd = in.u32le();
  const uint8_t volume = in.u8();
  in.u8();
  const uint8_t packing = in.u8();
  const uint8_t flags = in.u8();
  const uint32_t c2spd = in.u32le();
  sample->volume = volume > kMaxVolume ? kMaxVolume : volume;
  pitchOfC2spd(c2spd, *sample);
  instrument.c2spd = c2spd == 0 ? kC2spdBase : c2spd;
  const size_t offset = static_cast<size_t>(segment) * kParagraph;
  const bool adpcm = packing == kAdpcmPacking && (flags & (kSixteenBitFlag | kStereoFlag)) == 0;
  if (!(adpcm ? readAdpcmData(bytes, offset, length, masterVolume, *sample)
              : readSampleData(bytes, offset, length, flags, unsignedData, masterVolume, *sample))) {
    return base::refuse(kOutOfMemory);
  }
  const uint32_t frames = sample->length;
  const uint32_t end = loopEnd < frames ? loopEnd : frames;
  if ((flags & kLoopFlag) != 0 && loopStart < end && sample->data != nullptr) {
    sample->loopMode = mixer::LoopMode::kForward;
    sample->loopStart = loopStart;
    sample->loopLength = end - loopStart;
    const_cast<int16_t*>(sample->data)[end] = sample->data[loopStart];
  } else {
    sample->loopStart = 0;
    sample->loopLength = frames;
  }
  return {};
}

// One packed pattern (64 rows) into cells; `columns` gives each stored channel's module
// channel, or -1 for one that is not kept.
base::Status readPattern(std::span<const uint8_t> bytes, size_t at, int32_t number, const int8_t* columns,
                         int32_t channels, uint8_t* cells) {
  if (at + 2 > bytes.size()) return base::refuse(numbered("pattern", number, " lies past the end of the file"));
  // The stored packed length is left aside: writers disagree on whether it counts its own
  // two bytes, and the rows end themselves.
  ByteReader packed(bytes.subspan(at + 2));
  for (int32_t row = 0; row < kRows; ++row) {
    for (;;) {
      uint8_t what = 0;
      if (!packed.tryU8(what)) {
        return base::refuse(numbered("pattern", number, "'s rows run past the end of the file"));
      }
      if (what == 0) break;
      Cell cell{};
      if ((what & 0x20) != 0) {
        const uint8_t note = packed.u8();
        cell.instrument = packed.u8();
        if (note == kStoredNoteCut) {
          cell.note = kNoteCut;
        } else if (note != kStoredNoNote && (note & 0x0F) < kNotesPerOctave && (note >> 4) < kOctaves) {
          cell.note = static_cast<uint8_t>((note >> 4) * kNotesPerOctave + (note & 0x0F) + 1);
        }
      }
      if ((what & 0x40) != 0) {
        const uint8_t volume = packed.u8();
        if (volume != kStoredNoVolume) cell.volume = static_cast<uint8_t>(0x10 + (volume > kMaxVolume ? kMaxVolume : volume));
      }
      if ((what & 0x80) != 0) {
        const uint8_t letter = packed.u8();
        const LetterEffect effect = letterCell(letter, packed.u8());
        cell.effect = effect.effect;
        cell.parameter = effect.parameter;
      }
      if (packed.overrun()) return base::refuse(numbered("pattern", number, "'s rows run past the end of the file"));
      const int32_t column = columns[what & 0x1F];
      if (column < 0 || column >= channels) continue;
      std::memcpy(cells + (static_cast<size_t>(row) * channels + column) * sizeof(Cell), &cell, sizeof(Cell));
    }
  }
  return {};
}

}  // namespace

bool looksLikeS3m(std::span<const uint8_t> bytes) {
  return bytes.size() >= kMarkOffset + kMarkBytes && std::memcmp(bytes.data() + kMarkOffset, kMark, kMarkBytes) == 0;
}

base::Status parseS3m(ByteReader& in, Module* module) {
  const std::span<const uint8_t> bytes = in.bytes();
  if (!looksLikeS3m(bytes)) return base::refuse("not an S3M module (no \"SCRM\" mark)");
  if (bytes.size() < kHeaderBytes) return base::refuse("the S3M header is cut short");
  const Header h = readHeader(in);
  if (h.instrumentCount > kMaxInstruments) return base::refuse("the module declares more than 128 instruments");
  if (h.patternCount > kMaxStoredPatterns) return base::refuse("the module stores more than 256 patterns");
  const size_t pointersAt = kHeaderBytes + h.orderCount;
  const size_t panningAt = pointersAt + 2u * (h.instrumentCount + h.patternCount);
  if (panningAt > bytes.size()) return base::refuse("the order table and parapointers run past the end of the file");

  module->format = ModuleFormat::kS3m;
  module->rules = playRulesFor(TrackerFamily::kScreamTracker);
  module->rules.threeOctaveSlides = (h.flags & kAmigaLimitsFlag) != 0;
  module->rules.volumeSlidesOnRowStart = (h.flags & kFastSlidesFlag) != 0 || h.version <= kFastSlidesVersion;
  module->linearPeriods = false;
  module->initialGlobalVolume = h.globalVolume > kMaxVolume ? kMaxVolume : h.globalVolume;
  module->defaultTempo = h.speed == 0 || h.speed == 255 ? kDefaultSpeed : h.speed;
  module->defaultBpm = h.tempo < kLowestTempo ? kDefaultTempo : h.tempo;
  module->instrumentCount = static_cast<int16_t>(h.instrumentCount);

  // The enabled sample channels, in their order; AdLib and disabled ones are left out.
  int8_t columns[kChannelSlots];
  int32_t channels = 0;
  const bool stereo = (h.masterVolume & kStereoMasterBit) != 0;
  const bool panningTable = h.defaultPanning == kDefaultPanningMark && panningAt + kChannelSlots <= bytes.size();
  for (int32_t c = 0; c < kChannelSlots; ++c) {
    const uint8_t setting = bytes[kChannelSettingsOffset + c];
    columns[c] = -1;
    if ((setting & kChannelDisabledBit) != 0 || setting >= kFirstAdlibChannel) continue;
    uint8_t panning = 128;
    if (stereo) {
      panning = panningOfNibble(setting < 8 ? 0x3 : 0xC);
      if (panningTable && (bytes[panningAt + c] & kPanningSetBit) != 0) panning = panningOfNibble(bytes[panningAt + c]);
    }
    module->channelPanning[channels] = panning;
    columns[c] = static_cast<int8_t>(channels++);
  }
  if (channels == 0) return base::refuse("the module enables no sample channel, so nothing in it can play");
  module->channelCount = static_cast<int16_t>(channels);

  int32_t songLength = 0;
  int32_t referenced = 0;
  for (int32_t i = 0; i < h.orderCount && bytes[kHeaderBytes + i] != kOrderEnd && songLength < kMaxOrders; ++i) {
    const uint8_t order = bytes[kHeaderBytes + i];
    if (order == kOrderMarker) continue;
    module->orderTable[songLength++] = order;
    referenced = order >= referenced ? order + 1 : referenced;
  }
  if (songLength == 0) return base::refuse("the order table plays no pattern");
  module->songLength = static_cast<int16_t>(songLength);
  module->restartPosition = 0;
  module->referencedPatternCount = referenced;

  // Orders may name patterns the file never stored: they play as 64 empty rows.
  const int32_t patternCount = h.patternCount > referenced ? h.patternCount : referenced;
  module->patternCount = patternCount;
  auto* patterns = static_cast<Pattern*>(allocateZeroed(static_cast<size_t>(patternCount), sizeof(Pattern)));
  module->patterns = patterns;
  if (!patterns) return base::refuse(kOutOfMemory);
  for (int32_t p = 0; p < patternCount; ++p) {
    auto* cells = static_cast<uint8_t*>(allocateZeroed(static_cast<size_t>(kRows) * channels, sizeof(Cell)));
    if (!cells) return base::refuse(kOutOfMemory);
    patterns[p].rowCount = kRows;
    patterns[p].cells = cells;
    if (p >= h.patternCount) continue;
    const size_t pointer = u16leAt(bytes, pointersAt + 2u * (h.instrumentCount + p));
    if (pointer == 0) continue;  // no data: an empty pattern
    if (pointer * kParagraph < kHeaderBytes) {
      return base::refuse(numbered("pattern", p, "'s parapointer points into the module's header"));
    }
    const base::Status read = readPattern(bytes, pointer * kParagraph, p, columns, channels, cells);
    if (!read) return read;
  }

  auto* instruments = static_cast<Instrument*>(allocateZeroed(h.instrumentCount, sizeof(Instrument)));
  module->instruments = instruments;
  if (!instruments) return base::refuse(kOutOfMemory);
  for (int32_t i = 0; i < h.instrumentCount; ++i) {
    const size_t pointer = u16leAt(bytes, pointersAt + 2u * i);
    if (pointer == 0) continue;  // no header: an instrument that plays nothing
    if (pointer * kParagraph < kHeaderBytes) {
      return base::refuse(numbered("instrument", i + 1, "'s parapointer points into the module's header"));
    }
    const base::Status read = readInstrument(bytes, pointer * kParagraph, i + 1, h.sampleFormat == kUnsignedSamples,
                                             h.masterVolume & 0x7F, instruments[i]);
    if (!read) return read;
  }
  return {};
}

}  // namespace music
