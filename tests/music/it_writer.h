// Builds small Impulse Tracker modules in memory for the IT loader's tests, and packs sample
// values the way IT 2.14 and 2.15 compress them (our own packer, so the unpacker is checked
// against data it did not make itself).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ittest {

// Packs `values` into IT blocks: 8-bit values (-128..127) or 16-bit ones, their differences
// (2.15: the differences of those) at the narrowest widths that hold them, changing width
// where the signal asks for it.
std::vector<uint8_t> packItSample(std::span<const int16_t> values, bool sixteenBit, bool deltaOfDelta);

struct SamplePlan {
  std::vector<int16_t> values;  // as stored: 8-bit values -128..127 or 16-bit; a stereo sample's left then right
  bool sixteenBit = false;
  bool stereo = false;
  bool compressed = false;
  bool deltaOfDelta = false;  // with compressed: IT 2.15
  bool isSigned = true;
  bool hasData = true;
  uint8_t volume = 64;
  uint8_t globalVolume = 64;
  uint8_t defaultPanning = 32;  // bit 7 makes it count
  uint32_t c5Speed = 8363;
  uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoWaveform = 0;
  bool loop = false, pingPong = false;
  uint32_t loopBegin = 0, loopEnd = 0;
  bool sustain = false, sustainPingPong = false;
  uint32_t sustainBegin = 0, sustainEnd = 0;
  std::optional<uint32_t> length;      // stated frames; default: from values
  std::optional<uint32_t> dataOffset;  // stated data offset; default: where it is written
};

struct EnvelopePlan {
  uint8_t flags = 0;  // bit 0 on, bit 1 loop, bit 2 sustain loop
  std::vector<std::pair<int8_t, uint16_t>> nodes;  // value, tick
  uint8_t loopStart = 0, loopEnd = 0, sustainStart = 0, sustainEnd = 0;
};

struct InstrumentPlan {
  uint16_t fadeout = 0;
  uint8_t newNoteAction = 0, duplicateCheck = 0, duplicateAction = 0;
  uint8_t defaultPanning = 32 | 0x80;  // bit 7: not used
  // Note and sample (1-based, 0 none) for each of the 120 notes; default: each note as itself
  // on sample 1.
  std::array<std::pair<uint8_t, uint8_t>, 120> keyboard = defaultKeyboard();
  EnvelopePlan volume, panning, pitch;  // pitch: flag bit 7 makes it the filter's
  uint8_t globalVolume = 128;
  int8_t pitchPanSeparation = 0;
  uint8_t pitchPanCentre = 60;
  uint8_t filterCutoff = 0, filterResonance = 0;  // bit 7 makes each count
  static std::array<std::pair<uint8_t, uint8_t>, 120> defaultKeyboard();
};

struct PatternPlan {
  uint16_t rows = 64;
  std::vector<uint8_t> packed;  // the packed rows exactly as stored
};

struct ModulePlan {
  uint16_t flags = 0x09;  // stereo, linear slides
  uint16_t compatibleVersion = 0x0214;
  uint8_t globalVolume = 128;
  uint8_t speed = 6;
  uint8_t tempo = 125;
  std::array<uint8_t, 64> channelPanning = filled(32);
  std::array<uint8_t, 64> channelVolume = filled(64);
  std::vector<uint8_t> orders = {0, 255};
  std::vector<InstrumentPlan> instruments;  // the instrument-mode flag (4) decides whether they count
  std::vector<SamplePlan> samples;
  std::vector<PatternPlan> patterns;
  // Offsets stated in place of the real ones (index, offset).
  std::optional<std::pair<size_t, uint32_t>> instrumentOffset, sampleOffset, patternOffset;
  static std::array<uint8_t, 64> filled(uint8_t value);
};

std::vector<uint8_t> writeIt(const ModulePlan& plan);

}  // namespace ittest
