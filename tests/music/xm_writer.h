// Builds small XM modules in memory for the replayer's tests, and loads them
// through a memory file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/effect_steps.h"
#include "music/module.h"
#include "music/xm_loader.h"

namespace xmtest {

struct SamplePlan {
  std::vector<uint8_t> bytes;  // stored bytes (delta-coded as in the file)
  int64_t lengthBytes = -1;    // header length; -1: bytes.size()
  uint32_t loopStart = 0;      // bytes
  uint32_t loopLength = 0;     // bytes
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t type = 0;  // bit 0 forward, bit 1 ping-pong, bit 4 16-bit
  uint8_t panning = 128;
  int8_t relativeNote = 0;
  uint8_t reserved = 0;  // the header byte after the relative note (0xAD: ADPCM-packed)
};

struct InstrumentPlan {
  std::vector<SamplePlan> samples;
  int32_t declaredSamples = -1;  // -1: samples.size()
  uint8_t keymap[96] = {};
  uint16_t fadeout = 0;  // as stored (the loader doubles it)
  uint8_t volumePoints = 0;
  uint8_t volumeType = 0;
  // Envelopes: up to 12 (x, y) points each; sustain and loop are point indexes.
  std::vector<music::EnvelopePoint> volumeEnvelope;   // written as stored; volumePoints counts them
  std::vector<music::EnvelopePoint> panningEnvelope;
  uint8_t panningPoints = 0;
  uint8_t panningType = 0;
  uint8_t volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
  uint8_t panningSustain = 0, panningLoopStart = 0, panningLoopEnd = 0;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct CellPlan {
  int row;
  int channel;
  music::Cell cell;
};

struct PatternPlan {
  uint16_t rows = 64;
  std::vector<CellPlan> cells;  // the rest are empty
  std::vector<uint8_t> raw;     // when not empty: the packed data exactly as given
  bool noData = false;          // packed data size 0
  uint32_t headerLength = 9;    // stated header length; bytes past the 9 of fields are zeros
  int32_t packedSize = -1;      // stated packed data size; -1: the data's own size
};

struct ModulePlan {
  std::string id = "Extended Module: ";
  // Our song tool's name keeps the arpeggio in tick order; a tracker's name gives the
  // tracker's countdown order.
  std::string tracker = "Quorrel song tool";
  // 0x0102 and 0x0103 write the old layout: instrument and sample headers, then the
  // patterns, then all sample data; 0x0102 with its one-byte row count (rows - 1).
  uint16_t version = 0x0104;
  uint32_t headerSize = 276;
  uint16_t songLength = 1;
  uint16_t restartPosition = 0;
  uint16_t channels = 1;
  int32_t storedPatternCount = -1;  // -1: patterns.size()
  int32_t instrumentCount = -1;     // -1: instruments.size()
  uint16_t flags = 0;               // bit 0 linear
  uint16_t tempo = 6;
  uint16_t bpm = 125;
  std::vector<uint8_t> orders = {0};
  std::vector<PatternPlan> patterns;
  std::vector<InstrumentPlan> instruments;
  std::vector<uint8_t> trailer;  // bytes after the last sample's data (a tracker's extra blocks)
};

std::vector<uint8_t> writeModule(const ModulePlan& plan);

// A one-sample instrument whose keymap sends every note to that sample.
InstrumentPlan instrumentWith(const SamplePlan& sample, uint16_t fadeout = 0);

// Loads `bytes` as a module through a memory file: the module, or why it was refused.
base::Result<music::LoadedModule> loadResult(const std::vector<uint8_t>& bytes, music::SampleLoadHook hook = nullptr);

// The same where only the module matters: null when refused.
music::LoadedModule loadBytes(const std::vector<uint8_t>& bytes, music::SampleLoadHook hook = nullptr);

music::Cell cell(uint8_t note, uint8_t instrument = 0, uint8_t effect = 0, uint8_t parameter = 0);

// A cell with a volume-column byte.
music::Cell cellWithColumn(uint8_t note, uint8_t instrument, uint8_t column, uint8_t effect = 0,
                    uint8_t parameter = 0);

// The same with a named effect.
inline music::Cell cell(uint8_t note, uint8_t instrument, music::Effect effect, uint8_t parameter = 0) {
  return cell(note, instrument, static_cast<uint8_t>(effect), parameter);
}
inline music::Cell cellWithColumn(uint8_t note, uint8_t instrument, uint8_t column, music::Effect effect,
                           uint8_t parameter = 0) {
  return cellWithColumn(note, instrument, column, static_cast<uint8_t>(effect), parameter);
}

}  // namespace xmtest
