#include "music/mod_loader.h"

#include <cstdlib>
#include <cstring>

#include "music/periods.h"
#include "music/xm_loader.h"

namespace music {

namespace {

using base::ByteReader;

// The two layouts, by their header's size: title, sample headers, song length, restart
// byte, 128 orders, and the 31-sample layout's channel tag.
constexpr size_t kTitleBytes = 20;
constexpr size_t kSampleHeaderBytes = 30;
constexpr int32_t kProTrackerSamples = 31;
constexpr int32_t kSoundtrackerSamples = 15;
constexpr int32_t kModOrders = 128;
constexpr size_t kTagOffset = kTitleBytes + kProTrackerSamples * kSampleHeaderBytes + 2 + kModOrders;  // 1080
constexpr size_t kTagBytes = 4;
constexpr size_t kSoundtrackerHeaderBytes = kTitleBytes + kSoundtrackerSamples * kSampleHeaderBytes + 2 + kModOrders;
constexpr int32_t kModRows = 64;
constexpr int32_t kCellBytes = 4;
constexpr int32_t kMaxModSampleVolume = 64;
// A Soundtracker file may end a little off its sizes (a pad byte, a cut last sample); more
// than this and the bytes are not one.
constexpr int64_t kSoundtrackerSlack = 1024;
constexpr int16_t kModSpeed = 6;
constexpr int16_t kModBpm = 125;
constexpr int32_t kPlayableNotes = 96;

constexpr char kUnknownTag[] = "not a MOD module (its channel tag is not one this player knows)";
constexpr char kModOutOfMemory[] = "out of memory while loading the module";

void* allocateZeroed(size_t count, size_t size) { return std::calloc(count == 0 ? 1 : count, size); }

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Channels the 31-sample layout's tag names; 0 for a tag this player does not know.
int32_t channelsOfTag(const uint8_t* tag) {
  auto is = [tag](const char* text) { return std::memcmp(tag, text, kTagBytes) == 0; };
  if (is("M.K.") || is("M!K!") || is("M&K!") || is("FLT4") || is("4CHN")) return 4;
  if (is("FLT8") || is("OKTA") || is("CD81")) return 8;
  if (isDigit(tag[0]) && std::memcmp(tag + 1, "CHN", 3) == 0) return tag[0] - '0';
  // Octalyser's CDx1 and Digital Tracker's FA0x name their channels the same way.
  if (tag[0] == 'C' && tag[1] == 'D' && isDigit(tag[2]) && tag[3] == '1') return tag[2] - '0';
  if (tag[0] == 'F' && tag[1] == 'A' && tag[2] == '0' && isDigit(tag[3])) return tag[3] - '0';
  if (isDigit(tag[0]) && isDigit(tag[1]) && (std::memcmp(tag + 2, "CH", 2) == 0 || std::memcmp(tag + 2, "CN", 2) == 0)) {
    return (tag[0] - '0') * 10 + (tag[1] - '0');
  }
  return 0;
}

int32_t tagChannels(std::span<const uint8_t> bytes) {
  if (bytes.size() < kTagOffset + kTagBytes) return 0;
  const int32_t channels = channelsOfTag(bytes.data() + kTagOffset);
  return channels >= 2 && channels <= kMaxChannels ? channels : 0;
}

// The patterns the order table names: 1 + its highest entry, over all 128 entries as
// ProTracker counts them.
int32_t storedPatternsOf(const uint8_t* orders) {
  int32_t highest = 0;
  for (int32_t i = 0; i < kModOrders; ++i) highest = orders[i] > highest ? orders[i] : highest;
  return highest + 1;
}

// Whether the bytes are a Soundtracker module: its song length, orders and sample headers
// in range, and the patterns and sample data it declares the size the file is.
bool soundtrackerSizesAddUp(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSoundtrackerHeaderBytes) return false;
  ByteReader in(bytes);
  in.seek(kTitleBytes);
  int64_t sampleBytes = 0;
  for (int32_t s = 0; s < kSoundtrackerSamples; ++s) {
    in.skip(22);
    const uint16_t words = in.u16be();
    in.u8();  // finetune: Soundtracker has none, but some files carry junk here
    const uint8_t volume = in.u8();
    in.skip(4);
    if (volume > kMaxModSampleVolume) return false;
    sampleBytes += int64_t{words} * 2;
  }
  const uint8_t length = in.u8();
  in.u8();
  if (length < 1 || length > kModOrders) return false;
  const uint8_t* orders = bytes.data() + in.position();
  for (int32_t i = 0; i < kModOrders; ++i) {
    if (orders[i] >= 64) return false;
  }
  const int64_t patterns = int64_t{storedPatternsOf(orders)} * kModRows * 4 * kCellBytes;
  const int64_t size = static_cast<int64_t>(bytes.size());
  const int64_t expected = static_cast<int64_t>(kSoundtrackerHeaderBytes) + patterns + sampleBytes;
  return size >= static_cast<int64_t>(kSoundtrackerHeaderBytes) + patterns && size <= expected + kSoundtrackerSlack &&
         size + kSoundtrackerSlack >= expected;
}

// The note (1..96) whose Amiga period is nearest a MOD cell's period; 0 for none.
uint8_t noteOfPeriod(uint32_t amigaPeriodValue) {
  if (amigaPeriodValue == 0) return 0;
  const int64_t wanted = int64_t{amigaPeriodValue} * 4;
  int32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int32_t k = 0; k < kPlayableNotes; ++k) {
    const int64_t d = std::llabs(int64_t{amigaPeriod(k, 0)} - wanted);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return static_cast<uint8_t>(best + 1);
}

struct ModSample {
  uint32_t length;  // in frames (bytes)
  uint32_t loopStart;
  uint32_t loopLength;
  uint8_t volume;
  int8_t finetune;
};

ModSample readModSample(ByteReader& in, bool soundtracker) {
  in.skip(22);  // name
  ModSample s{};
  s.length = uint32_t{in.u16be()} * 2;
  const uint8_t fine = in.u8() & 0x0F;
  s.finetune = static_cast<int8_t>(soundtracker ? 0 : (fine < 8 ? fine : fine - 16) * 16);
  const uint8_t volume = in.u8();
  s.volume = volume > kMaxModSampleVolume ? kMaxModSampleVolume : volume;
  const uint32_t loopStart = in.u16be();
  s.loopLength = uint32_t{in.u16be()} * 2;
  // Soundtracker keeps the loop start in bytes; some ProTracker files do too, which shows
  // where the loop would run past the sample in words and fits in bytes.
  s.loopStart = loopStart * 2;
  if (soundtracker || (s.loopStart + s.loopLength > s.length && loopStart + s.loopLength <= s.length)) {
    s.loopStart = loopStart;
  }
  return s;
}

// The sample's frames from the reader's position (8-bit signed values, widened), its loop
// kept inside the frames the file holds.
bool readModSampleData(ByteReader& in, const ModSample& stored, mixer::Sample& sample) {
  sample.volume = stored.volume;
  sample.finetune = stored.finetune;
  sample.panning = 128;
  sample.relativeNote = 0;
  sample.bitsPerSample = 16;
  const size_t frames = stored.length < in.left() ? stored.length : in.left();
  sample.length = static_cast<uint32_t>(frames);
  // A loop of one word or less is ProTracker's "no loop".
  if (stored.loopLength > 2 && stored.loopStart < sample.length) {
    sample.loopMode = mixer::LoopMode::kForward;
    sample.loopStart = stored.loopStart;
    sample.loopLength = stored.loopLength < sample.length - stored.loopStart ? stored.loopLength
                                                                             : sample.length - stored.loopStart;
  } else {
    sample.loopMode = mixer::LoopMode::kNone;
    sample.loopStart = 0;
    sample.loopLength = sample.length;
  }
  const size_t skipped = stored.length;
  if (frames == 0) {
    in.skip(skipped);
    return true;
  }
  auto* block = static_cast<int16_t*>(allocateZeroed(kSampleLeadValues + frames + kSampleGuardValues, sizeof(int16_t)));
  if (!block) return false;
  int16_t* data = block + kSampleLeadValues;
  for (size_t k = 0; k < frames; ++k) data[k] = static_cast<int16_t>(static_cast<int8_t>(in.u8()) * 256);
  in.skip(skipped - frames);
  if (sample.loopMode == mixer::LoopMode::kForward) data[sample.loopStart + sample.loopLength] = data[sample.loopStart];
  sample.data = data;
  return true;
}

// One MOD cell as the replayer's 5-byte cell.
Cell cellOf(const uint8_t* b) {
  Cell cell{};
  cell.instrument = static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4));
  cell.note = noteOfPeriod(static_cast<uint32_t>((b[0] & 0x0F) << 8 | b[1]));
  cell.effect = b[2] & 0x0F;
  cell.parameter = b[3];
  return cell;
}

}  // namespace

bool looksLikeMod(std::span<const uint8_t> bytes) { return tagChannels(bytes) != 0 || soundtrackerSizesAddUp(bytes); }

base::Status parseMod(ByteReader& in, Module* module) {
  const std::span<const uint8_t> bytes = in.bytes();
  const int32_t tagged = tagChannels(bytes);
  const bool soundtracker = tagged == 0;
  if (soundtracker && !soundtrackerSizesAddUp(bytes)) return base::refuse(kUnknownTag);
  const int32_t sampleCount = soundtracker ? kSoundtrackerSamples : kProTrackerSamples;
  const int32_t channels = soundtracker ? 4 : tagged;
  // Startrekker's FLT8 keeps each 8-channel pattern as two 4-channel halves, and its orders
  // count in those halves.
  const bool halves = !soundtracker && std::memcmp(bytes.data() + kTagOffset, "FLT8", kTagBytes) == 0;

  module->format = soundtracker ? ModuleFormat::kSoundtracker : ModuleFormat::kProTracker;
  if (!soundtracker) std::memcpy(module->formatTag, bytes.data() + kTagOffset, kTagBytes);
  module->rules = playRulesFor(TrackerFamily::kProTracker);
  module->linearPeriods = false;
  module->initialGlobalVolume = 64;
  module->defaultTempo = kModSpeed;
  module->defaultBpm = kModBpm;
  module->channelCount = static_cast<int16_t>(channels);
  module->instrumentCount = static_cast<int16_t>(sampleCount);
  // Amiga channels 0 and 3 play on the left, 1 and 2 on the right, and so on in fours.
  for (int32_t c = 0; c < kMaxChannels; ++c) module->channelPanning[c] = (c % 4 == 0 || c % 4 == 3) ? 0 : 255;

  in.seek(kTitleBytes);
  ModSample stored[kProTrackerSamples] = {};
  for (int32_t s = 0; s < sampleCount; ++s) stored[s] = readModSample(in, soundtracker);
  const uint8_t length = in.u8();
  const uint8_t restart = in.u8();
  uint8_t orders[kModOrders];
  in.read(orders, kModOrders);
  if (!soundtracker) in.skip(kTagBytes);
  if (halves) {
    for (uint8_t& order : orders) order = static_cast<uint8_t>(order / 2);
  }
  const int32_t songLength = length < 1 ? 1 : (length > kModOrders ? kModOrders : length);
  module->songLength = static_cast<int16_t>(songLength);
  module->restartPosition = static_cast<int16_t>(!soundtracker && restart < songLength ? restart : 0);
  std::memcpy(module->orderTable, orders, kModOrders);

  const size_t storedPatternBytes = static_cast<size_t>(kModRows) * channels * kCellBytes;
  int32_t patternCount = storedPatternsOf(orders);
  // Orders past the song's end may name patterns the file never stored; then count only
  // the played ones, so the sample data is read from where it is.
  int32_t played = 0;
  for (int32_t i = 0; i < songLength; ++i) played = orders[i] >= played ? orders[i] + 1 : played;
  module->referencedPatternCount = played;
  if (in.position() + static_cast<size_t>(patternCount) * storedPatternBytes > in.size()) patternCount = played;
  module->patternCount = patternCount;

  auto* patterns = static_cast<Pattern*>(allocateZeroed(static_cast<size_t>(patternCount), sizeof(Pattern)));
  module->patterns = patterns;
  if (!patterns) return base::refuse(kModOutOfMemory);
  for (int32_t p = 0; p < patternCount; ++p) {
    auto* cells = static_cast<uint8_t*>(
        allocateZeroed(static_cast<size_t>(kModRows) * static_cast<size_t>(channels), sizeof(Cell)));
    if (!cells) return base::refuse(kModOutOfMemory);
    patterns[p].rowCount = kModRows;
    patterns[p].cells = cells;
    const size_t start = in.position();
    for (int32_t row = 0; row < kModRows; ++row) {
      for (int32_t c = 0; c < channels; ++c) {
        // FLT8: channels 0..3 from the first half, 4..7 from the second.
        size_t at = start + (static_cast<size_t>(row) * channels + c) * kCellBytes;
        if (halves) at = start + (c / 4) * (storedPatternBytes / 2) + (static_cast<size_t>(row) * 4 + c % 4) * kCellBytes;
        uint8_t raw[kCellBytes];
        in.part(at, kCellBytes).read(raw, kCellBytes);
        const Cell cell = cellOf(raw);
        std::memcpy(cells + (static_cast<size_t>(row) * channels + c) * sizeof(Cell), &cell, sizeof(Cell));
      }
    }
    in.seek(start + storedPatternBytes);
  }

  auto* instruments = static_cast<Instrument*>(allocateZeroed(static_cast<size_t>(sampleCount), sizeof(Instrument)));
  module->instruments = instruments;
  if (!instruments) return base::refuse(kModOutOfMemory);
  for (int32_t s = 0; s < sampleCount; ++s) {
    auto* slots = static_cast<const mixer::Sample**>(allocateZeroed(1, sizeof(const mixer::Sample*)));
    if (!slots) return base::refuse(kModOutOfMemory);
    instruments[s].samples = slots;
    instruments[s].sampleCount = 1;
    auto* sample = static_cast<mixer::Sample*>(allocateZeroed(1, sizeof(mixer::Sample)));
    if (!sample) return base::refuse(kModOutOfMemory);
    slots[0] = sample;
    if (!readModSampleData(in, stored[s], *sample)) return base::refuse(kModOutOfMemory);
  }
  return {};
}

}  // namespace music
