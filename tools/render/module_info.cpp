#include "tools/render/module_info.h"

#include <cstdint>
#include <cstring>

namespace {

const char* loopName(mixer::LoopMode loopMode) {
  switch (loopMode) {
    case mixer::LoopMode::kForward: return "forward loop";
    case mixer::LoopMode::kPingPong: return "ping-pong loop";
    default: return "no loop";
  }
}

// Effect numbers as trackers show them: 0-9, then A-Z.
char effectDigit(int effect) { return static_cast<char>(effect < 10 ? '0' + effect : 'A' + effect - 10); }

void printEffectsUsed(std::FILE* out, const music::Module& module) {
  constexpr int kEffectTypes = 36;
  uint32_t uses[kEffectTypes] = {};
  uint32_t letterUses[26] = {};  // the letter commands stored under their own letter (music/module.h)
  uint32_t otherEffects = 0, notes = 0, keyOffs = 0, volumeColumn = 0, invertLoops = 0;
  int lowestNote = 255, highestNote = 0;
  for (int32_t p = 0; p < module.patternCount; ++p) {
    const music::Pattern& pattern = module.patterns[p];
    if (pattern.cells == nullptr || pattern.rowCount <= 0 || module.channelCount <= 0) continue;
    const int64_t cellCount = static_cast<int64_t>(pattern.rowCount) * module.channelCount;
    for (int64_t c = 0; c < cellCount; ++c) {
      music::Cell cell;
      std::memcpy(&cell, pattern.cells + c * sizeof(music::Cell), sizeof(music::Cell));
      if (cell.note == 255) ++keyOffs;
      if (cell.note >= 1 && cell.note <= 96) {
        ++notes;
        if (cell.note < lowestNote) lowestNote = cell.note;
        if (cell.note > highestNote) highestNote = cell.note;
      }
      if (cell.volume != 0) ++volumeColumn;
      if (cell.effect == 0 && cell.parameter == 0) continue;  // an empty effect column
      if (cell.effect == 0xE && (cell.parameter >> 4) == 0xF) ++invertLoops;
      if (cell.effect < kEffectTypes) {
        ++uses[cell.effect];
      } else if (cell.effect >= 'A' && cell.effect <= 'Z') {
        ++letterUses[cell.effect - 'A'];
      } else {
        ++otherEffects;
      }
    }
  }
  std::fprintf(out, "notes: %u", notes);
  if (notes > 0) std::fprintf(out, " (%d to %d)", lowestNote, highestNote);
  std::fprintf(out, ", key-offs: %u, volume column entries: %u\n", keyOffs, volumeColumn);
  std::fprintf(out, "effects used:");
  bool any = false;
  for (int effect = 0; effect < kEffectTypes; ++effect) {
    if (uses[effect] == 0) continue;
    std::fprintf(out, " %c (%u)", effectDigit(effect), uses[effect]);
    any = true;
  }
  for (int letter = 0; letter < 26; ++letter) {
    if (letterUses[letter] == 0) continue;
    std::fprintf(out, " letter %c (%u)", 'A' + letter, letterUses[letter]);
    any = true;
  }
  if (otherEffects > 0) std::fprintf(out, " unknown (%u)", otherEffects);
  std::fprintf(out, "%s\n", any || otherEffects > 0 ? "" : " none");
  // ProTracker's EFx rewrites the sample as it plays; the module stays read-only, so it is
  // not played.
  if (module.format != music::ModuleFormat::kXm && invertLoops > 0) {
    std::fprintf(out, "not played: EFx invert loop (%u)\n", invertLoops);
  }
}

// A MOD's or an S3M's layout: which of them, a MOD's tag, channels and sample slots. An XM says nothing
// here, so its lines stay as they were.
void printModShape(std::FILE* out, const music::Module& module) {
  if (module.format == music::ModuleFormat::kXm) return;
  if (module.format == music::ModuleFormat::kImpulseTracker) {
    std::fprintf(out, "format: Impulse Tracker IT, %d channels played, %d instruments, %d samples\n",
                 module.channelCount, module.instrumentCount, module.samplePoolCount);
    return;
  }
  if (module.format == music::ModuleFormat::kS3m) {
    std::fprintf(out, "format: Scream Tracker 3 S3M, %d sample channels, %d instruments\n", module.channelCount,
                 module.instrumentCount);
    return;
  }
  if (module.format == music::ModuleFormat::kSoundtracker) {
    std::fprintf(out, "format: Soundtracker MOD (no tag), %d channels, %d samples\n", module.channelCount,
                 module.instrumentCount);
  } else {
    std::fprintf(out, "format: ProTracker MOD, tag \"%s\", %d channels, %d samples\n", module.formatTag,
                 module.channelCount, module.instrumentCount);
  }
}

}  // namespace

void printModuleInfo(std::FILE* out, const music::Module& module) {
  printModShape(out, module);
  std::fprintf(out, "channels: %d\n", module.channelCount);
  std::fprintf(out, "orders: %d, restart at %d:", module.songLength, module.restartPosition);
  for (int i = 0; i < module.songLength && i < 256; ++i) std::fprintf(out, " %u", module.orderTable[i]);
  std::fprintf(out, "\npatterns: %d (rows:", module.patternCount);
  for (int32_t p = 0; p < module.patternCount; ++p) std::fprintf(out, " %d", module.patterns[p].rowCount);
  std::fprintf(out, ")\n");
  std::fprintf(out, "frequency table: %s; tempo %d, %d BPM\n", module.linearPeriods ? "linear" : "Amiga",
               module.defaultTempo, module.defaultBpm);
  std::fprintf(out, "instruments: %d\n", module.instrumentCount);
  for (int i = 0; i < module.instrumentCount; ++i) {
    const music::Instrument& instrument = module.instruments[i];
    std::fprintf(out, "  %2d: %d sample%s, fadeout %u\n", i + 1, instrument.sampleCount,
                 instrument.sampleCount == 1 ? "" : "s", instrument.fadeout);
    for (int s = 0; s < instrument.sampleCount; ++s) {
      const mixer::Sample* sample = instrument.samples[s];
      if (sample == nullptr) continue;
      std::fprintf(out, "      sample %d: %u frames, %s", s, sample->length, loopName(sample->loopMode));
      if (sample->loopMode == mixer::LoopMode::kForward || sample->loopMode == mixer::LoopMode::kPingPong) {
        std::fprintf(out, " %u..%u", sample->loopStart, sample->loopStart + sample->loopLength);
      }
      std::fprintf(out, ", volume %u, finetune %d, relative note %d, panning %d\n", sample->volume,
                   sample->finetune, sample->relativeNote, sample->panning);
    }
  }
  printEffectsUsed(out, module);
}
