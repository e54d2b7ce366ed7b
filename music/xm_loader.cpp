#include "music/xm_loader.h"

#include <cstdlib>
#include <cstring>

#include "base/byte_reader.h"
#include "music/it_loader.h"
#include "music/mod_loader.h"
#include "music/s3m_loader.h"

namespace music {

const mixer::Sample EmptySample = {};

namespace {

constexpr char kModuleId[] = "Extended Module: ";
constexpr int32_t kModuleIdLength = 17;
constexpr int64_t kHeaderSizeOffset = 60;
constexpr int64_t kTrackerNameOffset = 38;
constexpr int32_t kTrackerNameLength = 20;
constexpr char kSongToolName[] = "Quorrel song tool";
// Format versions 1.02 and 1.03 put every instrument's headers first, then the patterns,
// then all the sample data, and 1.02 also has the shorter pattern header. Any other
// version word reads as today's layout (1.04), which files that misstate it use too.
constexpr uint16_t kFirstOldVersion = 0x0102;
constexpr uint16_t kLastOldVersion = 0x0103;
constexpr int32_t kReadChunk = 64 * 1024;
// The header's flags word: bit 0 chooses the linear frequency table.
constexpr uint16_t kLinearPeriodsBit = 0x0001;
// Header length, packing type, rows and packed size: the fields every pattern header holds.
constexpr uint32_t kPatternHeaderFieldBytes = 9;
// An .oxm file keeps each sample as its decoded length (4 bytes) and an Ogg stream.
constexpr char kOggPageMark[] = "OggS";
constexpr int64_t kOggMarkOffset = 4;

// The whole module is read once through the stream, then through a base::ByteReader: a
// value read past the end gives 0 and a seek past the end stops at the end, the same as
// the stream itself, so a module cut short reads as zeros.
using base::ByteReader;

// The file's places are worked out in 64 bits from its 32-bit fields (a 32-bit size_t could
// not hold every sum) and held inside the bytes, where the reader would stop anyway.
size_t placeIn(const ByteReader& in, int64_t at) {
  if (at < 0) return 0;
  return static_cast<uint64_t>(at) < in.size() ? static_cast<size_t>(at) : in.size();
}
int64_t positionOf(const ByteReader& in) { return static_cast<int64_t>(in.position()); }

// Why a module is refused, as the tools print it after the file's name.
constexpr char kCannotOpen[] = "the song stream could not be opened";
constexpr char kNotExtendedModule[] = "not an XM module (no \"Extended Module: \" header)";
constexpr char kNoChannels[] = "the module declares 0 channels, so nothing in it can play";
constexpr char kShortPatternHeader[] = "a pattern header gives its length as less than the 9 bytes it holds";
constexpr char kTooManyPatterns[] = "the module stores more than 256 patterns";
constexpr char kTooManyInstruments[] = "the module declares more than 128 instruments";
constexpr char kTooManySamples[] = "an instrument declares more than 256 samples";
constexpr char kVorbisSamples[] =
    "its samples are Ogg Vorbis compressed (.oxm), which this player does not decode";
constexpr char kOutOfMemory[] = "out of memory while loading the module";

// Reads everything the stream holds; the buffer grows only with bytes actually read.
uint8_t* readWholeStream(SongStream* stream, int64_t* size) {
  seekSongStream(stream, 0, 0);
  int64_t capacity = kReadChunk;
  int64_t used = 0;
  auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
  if (!buffer) return nullptr;
  for (;;) {
    if (capacity - used < kReadChunk) {
      if (capacity > INT32_MAX / 2) break;  // the stream's positions are 32-bit anyway
      capacity *= 2;
      auto* grown = static_cast<uint8_t*>(std::realloc(buffer, static_cast<size_t>(capacity)));
      if (!grown) {
        std::free(buffer);
        return nullptr;
      }
      buffer = grown;
    }
    const int32_t got = readSongStream(buffer + used, kReadChunk, stream);
    if (got <= 0) break;
    used += got > kReadChunk ? kReadChunk : got;
  }
  *size = used;
  return buffer;
}

void* allocateZeroed(size_t count, size_t size) {
  // Some allocators return null for 0 bytes; a record of nothing still counts as allocated.
  return std::calloc(count == 0 ? 1 : count, size);
}

// Cell note byte as the replayer wants it: 97 is key-off (255); values the format
// does not define (98..254) carry no note, so the key map is never indexed past 95.
uint8_t cellNote(uint8_t stored) {
  if (stored == 97) return 255;
  if (stored > 97 && stored < 255) return 0;
  return stored;
}

uint8_t cellInstrument(uint8_t stored) { return stored > 128 ? 0 : stored; }

bool startsWith(const char* text, int32_t length, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return n <= static_cast<size_t>(length) && std::memcmp(text, prefix, n) == 0;
}

}  // namespace

TrackerFamily trackerFamilyFor(const char* trackerName) {
  if (startsWith(trackerName, kTrackerNameLength, kSongToolName)) return TrackerFamily::kSongTool;
  if (startsWith(trackerName, kTrackerNameLength, "MilkyTracker")) return TrackerFamily::kMilkyTracker;
  if (startsWith(trackerName, kTrackerNameLength, "OpenMPT") ||
      startsWith(trackerName, kTrackerNameLength, "ModPlug Tracker")) {
    return TrackerFamily::kModPlug;
  }
  // FastTracker 2 itself, converters and every other tracker: they all aim to play as it does.
  return TrackerFamily::kFastTracker;
}

PlayRules playRulesFor(TrackerFamily family) {
  PlayRules rules{};
  rules.family = family;
  const bool tracker = family != TrackerFamily::kSongTool;
  // Our own song tool writes its arpeggios for the plain tick order; every tracker's
  // module expects the tracker's countdown order.
  rules.arpeggioCountsDown = tracker;
  // FastTracker 2 drops the finetune's low 3 bits; MilkyTracker and ModPlug keep them.
  rules.coarseFinetune = family == TrackerFamily::kFastTracker;
  // The trackers wrap a volume or panning envelope at its loop end before they test the
  // sustain point, so a loop ending on it keeps looping while the key is down.
  rules.sustainLoopKeepsLooping = tracker;
  // The trackers load a sample's finetune only when a note starts; a tone portamento
  // slides to its note at the finetune the channel already has (an E5x's, say).
  rules.tonePortaKeepsFinetune = tracker;
  rules.columnTonePortaSpeedWins = tracker;
  rules.jumpResetsBreakRow = tracker;
  // Portamento stops where the trackers' 16-bit period does, and the linear table wraps
  // as theirs does past its ends (no crawl at a few hertz).
  rules.pitchSlideLimits = tracker;
  // FastTracker 2 pans by square roots; MilkyTracker's and ModPlug's files measure no
  // closer to the peers that way.
  rules.squareRootPanning = family == TrackerFamily::kFastTracker;
  // The trackers swing the vibrato by the exact depth; our own song tool's documented rule
  // keeps the multiple of 4 below it.
  rules.exactVibratoDepth = tracker;
  // FastTracker 2 keeps the row an E6x loop jumped back to as the next pattern's first row
  // until a pattern is entered; MilkyTracker and ModPlug start the next pattern at row 0.
  rules.loopRowCarriesOver = family == TrackerFamily::kFastTracker;
  // The trackers strike the last note again where a note delay has no note of its own.
  rules.delayReplaysLastNote = tracker;
  rules.slideMemory = true;
  rules.vibratoOnRowStart = true;
  if (family == TrackerFamily::kProTracker) {
    // ProTracker counts an arpeggio by the tick, keeps no memory for its slides, swings a
    // vibrato only between row starts, holds slides inside its three octaves, reads E5x as a
    // signed nibble and pans by channel; a Bxx after a Dxx on one row starts at row 0, and
    // a note delay without a note is only a pause.
    rules.arpeggioCountsDown = false;
    rules.columnTonePortaSpeedWins = false;
    rules.pitchSlideLimits = false;
    rules.slideMemory = false;
    rules.vibratoOnRowStart = false;
    rules.threeOctaveSlides = true;
    rules.signedFinetuneCommand = true;
    rules.channelPanning = true;
    rules.offsetPastLoopPlaysLoop = true;
    rules.palClock = true;
    rules.delayReplaysLastNote = false;
  }
  if (family == TrackerFamily::kImpulseTracker) {
    // Impulse Tracker counts an arpeggio up from the row start, pans linearly by channel,
    // keeps a Cxx's row after a Bxx on the same row, swings no vibrato on the row start, has
    // no period floor, lets a key-off fade a note out instead of cutting it, starts a
    // pattern loop after the end of the last one, plays every note's key anew and lets
    // notes sound on under the next as their instruments say.
    rules.arpeggioCountsDown = false;
    rules.jumpResetsBreakRow = false;
    rules.squareRootPanning = false;
    rules.pitchSlideLimits = false;
    rules.loopRowCarriesOver = false;
    rules.delayReplaysLastNote = false;
    rules.vibratoOnRowStart = false;
    rules.channelPanning = true;
    rules.keyOffFades = true;
    rules.loopRestartsAfterItsEnd = true;
    rules.newNoteActions = true;
    rules.everyNoteRestartsInstrument = true;
    // Its own letters: channel volumes, tempo slides, the strict reading of the slides'
    // digits, one memory for E, F and G, and SAx's high offset.
    rules.channelVolumes = true;
    rules.tempoSlides = true;
    rules.strictVolumeSlides = true;
    rules.pitchSlidesShareMemory = true;
    rules.highOffsets = true;
    rules.instrumentVolumes = true;
    rules.autoVibratoByRate = true;
    rules.resonantFilters = true;
  }
  if (family == TrackerFamily::kScreamTracker) {
    // Scream Tracker counts an arpeggio by the tick, keeps one last parameter for most of
    // its commands, swings a vibrato only between row starts, pans by channel and linearly,
    // a note delay without a note is only a pause, and a finished pattern loop moves its
    // start past itself. The loader sets from the header whether slides keep to the Amiga's
    // octaves and whether volume slides act on the row start.
    rules.arpeggioCountsDown = false;
    rules.coarseFinetune = false;
    rules.columnTonePortaSpeedWins = false;
    rules.squareRootPanning = false;
    rules.loopRowCarriesOver = false;
    rules.vibratoOnRowStart = false;
    rules.channelPanning = true;
    rules.offsetPastLoopPlaysLoop = true;
    rules.delayReplaysLastNote = false;
    rules.sharedEffectMemory = true;
    rules.loopRestartsAfterItsEnd = true;
    rules.screamTrackerPeriods = true;
    rules.tremorOnRowStart = true;
  }
  return rules;
}

namespace {

base::Status readModuleHeader(ByteReader& in, Module* module, int32_t* storedPatterns,
                              int32_t* fileChannels, uint16_t* version) {
  char tracker[kTrackerNameLength];
  in.seek(kTrackerNameOffset);
  in.read(tracker, kTrackerNameLength);
  *version = in.u16le();
  module->rules = playRulesFor(trackerFamilyFor(tracker));

  in.seek(kHeaderSizeOffset);
  const uint32_t headerSize = in.u32le();
  const uint16_t storedLength = in.u16le();
  const uint16_t storedRestart = in.u16le();
  const uint16_t storedChannels = in.u16le();
  const uint16_t storedPatternCount = in.u16le();
  const uint16_t storedInstruments = in.u16le();
  module->linearPeriods = (in.u16le() & kLinearPeriodsBit) != 0;  // the other flag bits are not played
  module->defaultTempo = static_cast<int16_t>(in.u16le());
  module->defaultBpm = static_cast<int16_t>(in.u16le());
  in.read(module->orderTable, kMaxOrders);

  if (storedPatternCount > kMaxStoredPatterns) return base::refuse(kTooManyPatterns);
  if (storedInstruments > kMaxInstruments) return base::refuse(kTooManyInstruments);
  if (storedChannels == 0) return base::refuse(kNoChannels);

  // The order scan and the order position stay within the 256-entry table, and
  // an empty order list still plays the first entry.
  int32_t length = storedLength;
  if (length > kMaxOrders) length = kMaxOrders;
  if (length < 1) length = 1;
  module->songLength = static_cast<int16_t>(length);
  // A restart outside the played orders starts the song over.
  module->restartPosition = static_cast<int16_t>(storedRestart < length ? storedRestart : 0);
  // Channels past the channel table are read and dropped.
  *fileChannels = storedChannels;
  module->channelCount =
      static_cast<int16_t>(storedChannels > kMaxChannels ? kMaxChannels : storedChannels);
  *storedPatterns = storedPatternCount;
  module->instrumentCount = static_cast<int16_t>(storedInstruments);
  if (module->defaultBpm < 1) module->defaultBpm = kFallbackBpm;

  in.seek(placeIn(in, kHeaderSizeOffset + int64_t{headerSize}));
  return {};
}

// Gives the pattern its rows of empty cells; returns them for filling, null when they
// cannot be allocated.
uint8_t* allocateEmptyPattern(Pattern& pattern, int32_t rows, int32_t channels) {
  auto* cells = static_cast<uint8_t*>(
      allocateZeroed(static_cast<size_t>(rows) * static_cast<size_t>(channels), sizeof(Cell)));
  pattern.rowCount = rows;
  pattern.cells = cells;
  return cells;
}

// A packed cell's first byte: its top bit marks it packed, and the bits below say which of
// the five fields follow (a field left out is 0). An unpacked cell's first byte is its note.
constexpr uint8_t kPackedCell = 0x80;
constexpr uint8_t kPackedNote = 0x01;
constexpr uint8_t kPackedInstrument = 0x02;
constexpr uint8_t kPackedVolume = 0x04;
constexpr uint8_t kPackedEffect = 0x08;
constexpr uint8_t kPackedParameter = 0x10;

void decodeCell(ByteReader& in, Cell& cell) {
  const uint8_t b = in.u8();
  if (b & kPackedCell) {
    cell.note = (b & kPackedNote) ? in.u8() : 0;
    cell.instrument = (b & kPackedInstrument) ? in.u8() : 0;
    cell.volume = (b & kPackedVolume) ? in.u8() : 0;
    cell.effect = (b & kPackedEffect) ? in.u8() : 0;
    cell.parameter = (b & kPackedParameter) ? in.u8() : 0;
  } else {
    cell.note = b;
    cell.instrument = in.u8();
    cell.volume = in.u8();
    cell.effect = in.u8();
    cell.parameter = in.u8();
  }
  cell.note = cellNote(cell.note);
  cell.instrument = cellInstrument(cell.instrument);
}

// One stored pattern. A pattern of 0 rows plays like a missing one (64 empty rows);
// rows past 256 are decoded and dropped. The cells come from exactly the packed bytes
// the header declares, after the header's own stated length: data that runs short
// leaves the rest of the cells empty, and the next pattern starts where the file says,
// however many bytes the cells took. A header in the file that claims fewer bytes than
// its own fields would have the cells read from the header itself and every later record
// from the wrong place, so it is refused for what it is; past the file's end, where every
// value reads as 0, the module is only cut short.
// Version 1.02 files keep the row count in one byte, stored as rows - 1, so their
// header fields take 8 bytes.
base::Status readPattern(ByteReader& in, Pattern& pattern, int32_t channels, int32_t fileChannels,
                         bool byteRowCount) {
  const int64_t start = positionOf(in);
  const bool inFile = in.left() >= 4;
  const uint32_t headerLength = in.u32le();
  const uint32_t fieldBytes = byteRowCount ? kPatternHeaderFieldBytes - 1 : kPatternHeaderFieldBytes;
  if (inFile && headerLength < fieldBytes) return base::refuse(kShortPatternHeader);
  in.u8();  // packing type
  const int32_t rows = byteRowCount ? in.u8() + 1 : in.u16le();
  const uint16_t packedSize = in.u16le();
  const int64_t dataStart = start + headerLength;
  ByteReader packed = in.part(placeIn(in, dataStart), packedSize);
  in.seek(placeIn(in, dataStart + packedSize));

  int32_t keptRows = rows;
  if (keptRows == 0) keptRows = kEmptyPatternRows;
  if (keptRows > kMaxPatternRows) keptRows = kMaxPatternRows;
  uint8_t* cells = allocateEmptyPattern(pattern, keptRows, channels);
  if (!cells) return base::refuse(kOutOfMemory);

  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < fileChannels; ++c) {
      // Past the packed data every cell reads as empty, which the buffer already holds.
      if (packed.atEnd()) return {};
      Cell cell;
      decodeCell(packed, cell);
      if (r < keptRows && c < channels) {
        std::memcpy(cells + (static_cast<size_t>(r) * channels + c) * sizeof(Cell), &cell,
                    sizeof(Cell));
      }
    }
  }
  return {};
}

base::Status readPatterns(ByteReader& in, Module* module, int32_t storedPatterns, int32_t fileChannels,
                          bool byteRowCount) {
  module->referencedPatternCount = 0;
  for (int32_t i = 0; i < module->songLength; ++i) {
    if (module->orderTable[i] >= module->referencedPatternCount) {
      module->referencedPatternCount = module->orderTable[i] + 1;
    }
  }
  module->patternCount = storedPatterns > module->referencedPatternCount
                             ? storedPatterns
                             : module->referencedPatternCount;
  auto* patterns = static_cast<Pattern*>(
      allocateZeroed(static_cast<size_t>(module->patternCount), sizeof(Pattern)));
  module->patterns = patterns;
  if (!patterns) return base::refuse(kOutOfMemory);

  for (int32_t p = 0; p < storedPatterns; ++p) {
    base::Status read = readPattern(in, patterns[p], module->channelCount, fileChannels, byteRowCount);
    if (!read) return read;
  }
  for (int32_t p = storedPatterns; p < module->referencedPatternCount; ++p) {
    if (!allocateEmptyPattern(patterns[p], kEmptyPatternRows, module->channelCount)) {
      return base::refuse(kOutOfMemory);
    }
  }
  return {};
}

constexpr uint8_t kXmEnvelopePoints = 12;

void readEnvelope(ByteReader& in, EnvelopePoint* points) {
  for (int k = 0; k < kXmEnvelopePoints; ++k) {
    points[k].x = in.u16le();
    points[k].y = in.u16le();
  }
}

// Bits of an envelope type byte; the others are not played.
constexpr uint8_t kEnvelopeOnBit = 0x01;
constexpr uint8_t kEnvelopeSustainBit = 0x02;
constexpr uint8_t kEnvelopeLoopBit = 0x04;
// The auto-vibrato type byte names its waveform in its low two bits.
constexpr uint8_t kVibratoWaveformBits = 0x03;

EnvelopeMode envelopeModeOf(uint8_t type) {
  return EnvelopeMode{(type & kEnvelopeOnBit) != 0, (type & kEnvelopeSustainBit) != 0,
                      (type & kEnvelopeLoopBit) != 0};
}

void readInstrumentHeader(ByteReader& in, Instrument& instrument) {
  in.u32le();  // sample header size: 40 assumed
  in.read(instrument.keymap, sizeof(instrument.keymap));
  readEnvelope(in, instrument.volumeEnvelope);
  readEnvelope(in, instrument.panningEnvelope);
  instrument.volumePointCount = in.u8();
  instrument.panningPointCount = in.u8();
  instrument.volumeSustainPoint = in.u8();
  instrument.volumeLoopStart = in.u8();
  instrument.volumeLoopEnd = in.u8();
  instrument.panningSustainPoint = in.u8();
  instrument.panningLoopStart = in.u8();
  instrument.panningLoopEnd = in.u8();
  const uint8_t volumeType = in.u8();
  const uint8_t panningType = in.u8();
  instrument.vibratoWaveform = static_cast<AutoVibratoWaveform>(in.u8() & kVibratoWaveformBits);
  instrument.vibratoSweep = in.u8();
  instrument.vibratoDepth = in.u8();
  instrument.vibratoRate = in.u8();
  instrument.fadeout = static_cast<uint16_t>(in.u16le() * 2);
  // The header has room for 12 points; a larger count plays the 12 it has.
  if (instrument.volumePointCount > kXmEnvelopePoints) instrument.volumePointCount = kXmEnvelopePoints;
  if (instrument.panningPointCount > kXmEnvelopePoints) instrument.panningPointCount = kXmEnvelopePoints;
  // An envelope of fewer than two points has no line to follow: it is off.
  if (instrument.volumePointCount >= 2) instrument.volumeEnvelopeMode = envelopeModeOf(volumeType);
  if (instrument.panningPointCount >= 2) instrument.panningEnvelopeMode = envelopeModeOf(panningType);
}

// Makes a sample without a loop play to its end and stop.
void clearLoop(mixer::Sample& sample) {
  sample.loopMode = mixer::LoopMode::kNone;
  sample.loopStart = 0;
  sample.loopLength = sample.length;
}

// What a sample header says about the stored data beyond the Sample record.
struct StoredSample {
  uint32_t bytes = 0;  // the data's size in the file; the next sample's data follows it
  bool adpcm = false;  // 8-bit data packed as 4-bit ADPCM deltas
};

// The reserved byte of a sample header that marks ADPCM-packed 8-bit data.
constexpr uint8_t kAdpcmMark = 0xAD;
// ADPCM data starts with its 16 signed deltas; each following byte holds two of their
// indexes, the low nibble first.
constexpr int32_t kAdpcmTableBytes = 16;

uint32_t adpcmStoredBytes(uint32_t frames) {
  return static_cast<uint32_t>((static_cast<uint64_t>(frames) + 1) / 2 + kAdpcmTableBytes);
}

// Whether the sample data stored at `at` is an Ogg stream rather than deltas: its first
// page's mark where an .oxm file puts it. Nothing in a header says so; only the data does.
bool storedAsOgg(const ByteReader& in, int64_t at, uint32_t storedBytes) {
  constexpr size_t markBytes = sizeof(kOggPageMark) - 1;
  if (storedBytes < kOggMarkOffset + markBytes) return false;
  ByteReader mark = in.part(placeIn(in, at + kOggMarkOffset), markBytes);
  char text[sizeof(kOggPageMark) - 1];
  mark.read(text, markBytes);
  return std::memcmp(text, kOggPageMark, sizeof(text)) == 0;
}

// Bits of a sample header's type byte.
constexpr uint8_t kForwardLoopBit = 0x01;
constexpr uint8_t kPingPongLoopBit = 0x02;
constexpr uint8_t kSixteenBitData = 0x10;

StoredSample readSampleHeader(ByteReader& in, mixer::Sample& sample) {
  StoredSample stored;
  sample.length = in.u32le();
  stored.bytes = sample.length;
  sample.loopStart = in.u32le();
  sample.loopLength = in.u32le();
  sample.volume = in.u8();
  sample.finetune = static_cast<int8_t>(in.u8());
  const uint8_t type = in.u8();
  sample.loopMode = mixer::LoopMode::kNone;
  sample.bitsPerSample = 8;
  if (type & kForwardLoopBit) sample.loopMode = mixer::LoopMode::kForward;
  if (type & kPingPongLoopBit) sample.loopMode = mixer::LoopMode::kPingPong;  // both bits: ping-pong
  if (type & kSixteenBitData) sample.bitsPerSample = 16;
  if (sample.loopMode == mixer::LoopMode::kNone) clearLoop(sample);
  if (sample.bitsPerSample == 16) {
    // Bytes to frames.
    sample.length /= 2;
    sample.loopStart /= 2;
    sample.loopLength /= 2;
  }
  if (sample.loopLength == 0) clearLoop(sample);
  sample.panning = in.u8();
  sample.relativeNote = static_cast<int8_t>(in.u8());
  stored.adpcm = in.u8() == kAdpcmMark && sample.bitsPerSample == 8;
  // The length counts frames; the file holds the table and half a byte for each.
  if (stored.adpcm) stored.bytes = adpcmStoredBytes(sample.length);
  in.skip(22);  // name
  return stored;
}

// The frames the file actually holds bound the allocation, and the loop is kept
// inside the frames so that the loop fix-up and the mixer stay within the data.
void fitSampleToFile(mixer::Sample& sample, int64_t bytesLeft, bool adpcm) {
  int64_t framesLeft = bytesLeft / (sample.bitsPerSample / 8);
  if (adpcm) framesLeft = bytesLeft > kAdpcmTableBytes ? (bytesLeft - kAdpcmTableBytes) * 2 : 0;
  if (static_cast<int64_t>(sample.length) > framesLeft) {
    sample.length = static_cast<uint32_t>(framesLeft);
  }
  if (sample.loopMode == mixer::LoopMode::kNone || sample.loopStart >= sample.length) {
    clearLoop(sample);
  } else if (sample.loopLength > sample.length - sample.loopStart) {
    sample.loopLength = sample.length - sample.loopStart;
  }
}

// Unpacks ADPCM data into `frames` 8-bit values: a running sum of the table's deltas.
void unpackAdpcm(ByteReader packed, uint8_t* out, size_t frames) {
  int8_t table[kAdpcmTableBytes];
  packed.read(table, kAdpcmTableBytes);
  uint8_t value = 0;
  for (size_t k = 0; k < frames; k += 2) {
    const uint8_t both = packed.u8();
    value = static_cast<uint8_t>(value + table[both & 0x0F]);
    out[k] = value;
    if (k + 1 < frames) {
      value = static_cast<uint8_t>(value + table[both >> 4]);
      out[k + 1] = value;
    }
  }
}

// Reads one sample's frames and leaves the reader where the file puts the next sample's
// data, even when a 16-bit sample is stored with an odd byte count.
bool readSampleData(ByteReader& in, mixer::Sample& sample, const StoredSample& stored, SampleLoadHook hook,
                    int32_t instrumentIndex, int32_t sampleIndex) {
  const int64_t start = positionOf(in);
  fitSampleToFile(sample, static_cast<int64_t>(in.left()), stored.adpcm);
  in.seek(placeIn(in, start + stored.bytes));
  if (sample.length == 0) return true;
  const size_t frames = sample.length;
  const int32_t byteCount = static_cast<int32_t>(frames * sample.bitsPerSample / 8);

  auto* block = static_cast<int16_t*>(
      allocateZeroed(kSampleLeadValues + frames + kSampleGuardValues, sizeof(int16_t)));
  if (!block) return false;
  int16_t* data = block + kSampleLeadValues;
  auto* raw = reinterpret_cast<uint8_t*>(data);
  if (hook) {
    hook(raw, byteCount, sample.bitsPerSample, instrumentIndex, sampleIndex);
  } else if (stored.adpcm) {
    unpackAdpcm(in.part(placeIn(in, start), stored.bytes), raw, frames);
  } else {
    in.part(placeIn(in, start), static_cast<size_t>(byteCount)).read(raw, static_cast<size_t>(byteCount));
  }

  if (sample.bitsPerSample == 8) {
    // Widen in place from the top down: byte k becomes the high byte of value k,
    // and value k covers bytes 2k and 2k+1, which are already consumed.
    for (size_t k = frames; k-- > 0;) data[k] = static_cast<int16_t>(raw[k] << 8);
  } else {
    for (size_t k = 0; k < frames; ++k) {
      data[k] = static_cast<int16_t>(raw[2 * k] | raw[2 * k + 1] << 8);
    }
  }
  sample.bitsPerSample = 16;

  if (!hook && !stored.adpcm) {
    // The file stores differences; a running 16-bit sum gives the values (wrapping on purpose).
    uint16_t sum = 0;
    for (size_t k = 0; k < frames; ++k) {
      sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(data[k]));
      data[k] = static_cast<int16_t>(sum);
    }
  }

  // The value after the loop is what the interpolation reads at the wrap or the turn.
  const uint32_t loopEnd = sample.loopStart + sample.loopLength;
  if (sample.loopMode == mixer::LoopMode::kForward) data[loopEnd] = data[sample.loopStart];
  if (sample.loopMode == mixer::LoopMode::kPingPong) data[loopEnd] = data[loopEnd - 1];
  sample.data = data;
  return true;
}

// The instrument's header and its sample headers; `stored` receives a record of each
// sample's stored data (freed by the caller, null when there are no samples).
base::Status readInstrumentHeaders(ByteReader& in, Instrument& instrument, StoredSample** stored) {
  *stored = nullptr;
  const int64_t start = positionOf(in);
  const uint32_t headerSize = in.u32le();
  in.skip(23);  // name and type
  const uint16_t sampleCount = in.u16le();
  if (sampleCount > kMaxSamplesPerInstrument) return base::refuse(kTooManySamples);
  if (sampleCount == 0) {
    in.seek(placeIn(in, start + headerSize));
    return {};
  }

  readInstrumentHeader(in, instrument);
  in.seek(placeIn(in, start + headerSize));
  // Owned slots are null until their record exists, so a failed load frees exactly what it made.
  auto* slots = static_cast<const mixer::Sample**>(allocateZeroed(sampleCount, sizeof(const mixer::Sample*)));
  if (!slots) return base::refuse(kOutOfMemory);
  instrument.samples = slots;
  instrument.sampleCount = sampleCount;
  *stored = static_cast<StoredSample*>(allocateZeroed(sampleCount, sizeof(StoredSample)));
  if (!*stored) return base::refuse(kOutOfMemory);
  for (int j = 0; j < sampleCount; ++j) {
    auto* sample = static_cast<mixer::Sample*>(allocateZeroed(1, sizeof(mixer::Sample)));
    if (!sample) return base::refuse(kOutOfMemory);
    slots[j] = sample;
    (*stored)[j] = readSampleHeader(in, *sample);
  }
  return {};
}

// The instrument's sample data, in slot order, from the reader's position.
base::Status readInstrumentData(ByteReader& in, const Instrument& instrument,
                                const StoredSample* stored, SampleLoadHook hook, int32_t index) {
  // Read as plain deltas, an Ogg stream would be noise.
  int64_t dataAt = positionOf(in);
  for (int j = 0; j < instrument.sampleCount; ++j) {
    if (storedAsOgg(in, dataAt, stored[j].bytes)) return base::refuse(kVorbisSamples);
    dataAt += stored[j].bytes;
  }
  for (int j = 0; j < instrument.sampleCount; ++j) {
    auto* sample = const_cast<mixer::Sample*>(instrument.samples[j]);
    if (!readSampleData(in, *sample, stored[j], hook, index, j)) return base::refuse(kOutOfMemory);
  }
  return {};
}

// Whether one of the blocks ModPlug Tracker appends after the sample data (the song
// message, MIDI macros, pattern and channel names, its extended settings) starts here.
bool startsModPlugBlock(const ByteReader& in) {
  static const char* const kTags[] = {"text", "MIDI", "PNAM", "CNAM", "XTPM"};
  constexpr size_t kTagBytes = 4;
  if (in.left() < kTagBytes) return false;
  for (const char* tag : kTags) {
    if (std::memcmp(in.bytes().data() + in.position(), tag, kTagBytes) == 0) return true;
  }
  return false;
}

// Whether the header carries the name ModPlug Tracker writes into the files it saves. A
// file whose name was changed after ModPlug saved it plays as FastTracker 2 in the trackers.
bool namedAsModPlugSaves(const ByteReader& in) {
  char tracker[kTrackerNameLength];
  ByteReader header = in.part(kTrackerNameOffset, kTrackerNameLength);
  header.read(tracker, kTrackerNameLength);
  return startsWith(tracker, kTrackerNameLength, "FastTracker v2.00");
}

// The sample records of every instrument while the module loads.
struct StoredSamples {
  StoredSample** perInstrument = nullptr;
  int32_t count = 0;
  // Each instrument has a record for each of its samples.
  bool anyAdpcm(const Instrument* instruments) const {
    for (int32_t i = 0; i < count; ++i) {
      if (!perInstrument[i]) continue;
      for (int32_t j = 0; j < instruments[i].sampleCount; ++j) {
        if (perInstrument[i][j].adpcm) return true;
      }
    }
    return false;
  }
  ~StoredSamples() {
    if (!perInstrument) return;
    for (int32_t i = 0; i < count; ++i) std::free(perInstrument[i]);
    std::free(perInstrument);
  }
};

base::Status parseModule(ByteReader& in, Module* module, SampleLoadHook hook) {
  char id[kModuleIdLength];
  in.seek(0);
  in.read(id, kModuleIdLength);
  if (std::memcmp(id, kModuleId, kModuleIdLength) != 0) {
    if (looksLikeIt(in.bytes())) return parseIt(in, module);
    // A MOD file has no id at the start; its tag or its sizes tell it.
    if (looksLikeS3m(in.bytes())) return parseS3m(in, module);
    if (looksLikeMod(in.bytes())) return parseMod(in, module);
    return base::refuse(kNotExtendedModule);
  }

  module->initialGlobalVolume = 64;

  int32_t storedPatterns = 0;
  int32_t fileChannels = 0;
  uint16_t version = 0;
  base::Status error = readModuleHeader(in, module, &storedPatterns, &fileChannels, &version);
  if (!error) return error;
  const bool oldLayout = version >= kFirstOldVersion && version <= kLastOldVersion;
  const bool byteRowCount = version == kFirstOldVersion;
  if (!oldLayout) {
    error = readPatterns(in, module, storedPatterns, fileChannels, byteRowCount);
    if (!error) return error;
  }

  auto* instruments = static_cast<Instrument*>(
      allocateZeroed(static_cast<size_t>(module->instrumentCount), sizeof(Instrument)));
  module->instruments = instruments;
  if (!instruments) return base::refuse(kOutOfMemory);
  StoredSamples stored;
  stored.perInstrument = static_cast<StoredSample**>(
      allocateZeroed(static_cast<size_t>(module->instrumentCount), sizeof(StoredSample*)));
  if (!stored.perInstrument) return base::refuse(kOutOfMemory);
  stored.count = module->instrumentCount;
  for (int32_t i = 0; i < module->instrumentCount; ++i) {
    error = readInstrumentHeaders(in, instruments[i], &stored.perInstrument[i]);
    if (!error) return error;
    if (oldLayout) continue;
    error = readInstrumentData(in, instruments[i], stored.perInstrument[i], hook, i);
    if (!error) return error;
  }
  if (oldLayout) {
    error = readPatterns(in, module, storedPatterns, fileChannels, byteRowCount);
    if (!error) return error;
    for (int32_t i = 0; i < module->instrumentCount; ++i) {
      error = readInstrumentData(in, instruments[i], stored.perInstrument[i], hook, i);
      if (!error) return error;
    }
  }
  // ModPlug Tracker names its files "FastTracker v2.00" too, and plays them its own way;
  // only its ADPCM samples and the blocks it appends after the sample data tell. Under any
  // other name (a group's own, written over the header later) the file plays as FastTracker 2.
  if (module->rules.family == TrackerFamily::kFastTracker && namedAsModPlugSaves(in) &&
      (stored.anyAdpcm(instruments) || startsModPlugBlock(in))) {
    module->rules = playRulesFor(TrackerFamily::kModPlug);
  }
  return {};
}

}  // namespace

base::Result<LoadedModule> loadSong(const FileCallbacks& callbacks, const char* name, SampleLoadHook hook) {
  // Owned from here on, so every refusal frees what the load made.
  LoadedModule module(static_cast<Module*>(allocateZeroed(1, sizeof(Module))));
  if (!module) return base::refuse(kOutOfMemory);
  SongStream* stream = openSongStream(callbacks, name);
  if (!stream) return base::refuse(kCannotOpen);
  int64_t size = 0;
  uint8_t* bytes = readWholeStream(stream, &size);
  closeSongStream(stream);
  if (!bytes) return base::refuse(kOutOfMemory);
  ByteReader in(std::span<const uint8_t>(bytes, static_cast<size_t>(size)));
  const base::Status parsed = parseModule(in, const_cast<Module*>(module.get()), hook);
  std::free(bytes);
  if (!parsed) return base::refuse(parsed.reason());
  return module;
}

namespace {

void freeSample(const mixer::Sample* sample) {
  if (!sample) return;
  if (sample->data) std::free(const_cast<int16_t*>(sample->data - kSampleLeadValues));
  // Its twin for a released key shares the data.
  std::free(const_cast<mixer::Sample*>(sample->afterRelease));
  std::free(const_cast<mixer::Sample*>(sample));
}

}  // namespace

void freeSong(const Module* module) {
  if (!module) return;
  if (module->instruments) {
    for (int32_t i = 0; i < module->instrumentCount; ++i) {
      const Instrument& instrument = module->instruments[i];
      if (!instrument.samples) continue;
      // Slots into the module's shared samples are only pointers; those go below.
      for (int32_t j = 0; j < instrument.sampleCount && !module->samplePool; ++j) freeSample(instrument.samples[j]);
      std::free(const_cast<const mixer::Sample**>(instrument.samples));
    }
    std::free(const_cast<Instrument*>(module->instruments));
  }
  if (module->samplePool) {
    for (int32_t j = 0; j < module->samplePoolCount; ++j) freeSample(module->samplePool[j]);
    std::free(const_cast<const mixer::Sample**>(module->samplePool));
  }
  if (module->patterns) {
    for (int32_t p = 0; p < module->patternCount; ++p) {
      std::free(const_cast<uint8_t*>(module->patterns[p].cells));
    }
    std::free(const_cast<Pattern*>(module->patterns));
  }
  std::free(const_cast<Module*>(module));
}

base::Result<LoadedModule> loadSongBytes(std::span<const uint8_t> bytes) {
  MemoryFile file = memoryFileOver(bytes);
  // A memory file has no names: the one it is opened under is not looked at.
  return loadSong(memoryFileCallbacks(file), "song", nullptr);
}

}  // namespace music
