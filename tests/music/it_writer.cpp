#include "tests/music/it_writer.h"

#include <cstring>

namespace ittest {

namespace {

class BitWriter {
 public:
  void put(uint32_t value, int32_t width) {
    bits_ |= static_cast<uint64_t>(value & ((uint64_t{1} << width) - 1)) << held_;
    held_ += width;
    while (held_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      held_ -= 8;
    }
  }
  std::vector<uint8_t> finish() {
    if (held_ > 0) bytes_.push_back(static_cast<uint8_t>(bits_));
    bits_ = 0;
    held_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
  int32_t held_ = 0;
};

struct Widths {
  int32_t valueBits, widest, fieldBits, changeRange;
  uint32_t fullMask;
  explicit Widths(bool sixteenBit)
      : valueBits(sixteenBit ? 16 : 8), widest(valueBits + 1), fieldBits(sixteenBit ? 4 : 3),
        changeRange(sixteenBit ? 16 : 8), fullMask(sixteenBit ? 0xFFFF : 0xFF) {}
  uint32_t border(int32_t width) const { return (fullMask >> (widest - width)) - static_cast<uint32_t>(changeRange / 2); }

  // Whether a difference (signed, in the sample's range) can be stored at this width: the
  // codes that change the width are not values.
  bool fits(int32_t value, int32_t width) const {
    if (width == widest) return true;
    const int32_t half = 1 << (width - 1);
    if (width < 7) return value > -half && value < half;
    if (width < valueBits && (value < -half || value >= half)) return false;
    const uint32_t raw = static_cast<uint32_t>(value) & ((uint32_t{1} << width) - 1);
    return !(raw > border(width) && raw <= border(width) + static_cast<uint32_t>(changeRange));
  }
  int32_t narrowest(int32_t value) const {
    int32_t width = 1;
    while (!fits(value, width)) ++width;
    return width;
  }
  void change(BitWriter& out, int32_t from, int32_t to) const {
    if (from < 7) {
      out.put(uint32_t{1} << (from - 1), from);
      out.put(static_cast<uint32_t>(to < from ? to - 1 : to - 2), fieldBits);
    } else if (from < widest) {
      out.put(border(from) + static_cast<uint32_t>(to < from ? to : to - 1), from);
    } else {
      out.put((uint32_t{1} << valueBits) | static_cast<uint32_t>(to - 1), widest);
    }
  }
};

// The value as the sample's width reads it, signed.
int32_t wrapped(int32_t value, bool sixteenBit) {
  return sixteenBit ? static_cast<int16_t>(static_cast<uint16_t>(value)) : static_cast<int8_t>(static_cast<uint8_t>(value));
}

void putU16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  putU16(out, at, static_cast<uint16_t>(value));
  putU16(out, at + 2, static_cast<uint16_t>(value >> 16));
}

constexpr size_t kInstrumentBytes = 554;
constexpr size_t kSampleHeaderBytes = 80;

void writeEnvelope(std::vector<uint8_t>& out, size_t at, const EnvelopePlan& e) {
  out[at] = e.flags;
  out[at + 1] = static_cast<uint8_t>(e.nodes.size());
  out[at + 2] = e.loopStart;
  out[at + 3] = e.loopEnd;
  out[at + 4] = e.sustainStart;
  out[at + 5] = e.sustainEnd;
  for (size_t k = 0; k < e.nodes.size() && k < 25; ++k) {
    out[at + 6 + 3 * k] = static_cast<uint8_t>(e.nodes[k].first);
    putU16(out, at + 7 + 3 * k, e.nodes[k].second);
  }
}

std::vector<uint8_t> sampleBytes(const SamplePlan& s) {
  std::vector<uint8_t> bytes;
  if (s.compressed) {
    const size_t frames = s.values.size() / (s.stereo ? 2 : 1);
    for (size_t c = 0; c < (s.stereo ? 2u : 1u); ++c) {
      const std::vector<uint8_t> side =
          packItSample(std::span(s.values).subspan(c * frames, frames), s.sixteenBit, s.deltaOfDelta);
      bytes.insert(bytes.end(), side.begin(), side.end());
    }
    return bytes;
  }
  for (int16_t value : s.values) {
    const auto stored = static_cast<uint16_t>(s.isSigned ? value : value ^ (s.sixteenBit ? 0x8000 : 0x80));
    bytes.push_back(static_cast<uint8_t>(stored));
    if (s.sixteenBit) bytes.push_back(static_cast<uint8_t>(stored >> 8));
  }
  return bytes;
}

}  // namespace

std::vector<uint8_t> packItSample(std::span<const int16_t> values, bool sixteenBit, bool deltaOfDelta) {
  const Widths widths(sixteenBit);
  const size_t blockFrames = sixteenBit ? 0x4000 : 0x8000;
  std::vector<uint8_t> out;
  for (size_t start = 0; start < values.size(); start += blockFrames) {
    const size_t count = values.size() - start < blockFrames ? values.size() - start : blockFrames;
    // Each block starts its sums from 0.
    std::vector<int32_t> deltas(count);
    int32_t last = 0, lastDelta = 0;
    for (size_t k = 0; k < count; ++k) {
      const int32_t delta = wrapped(values[start + k] - last, sixteenBit);
      deltas[k] = deltaOfDelta ? wrapped(delta - lastDelta, sixteenBit) : delta;
      last = values[start + k];
      lastDelta = delta;
    }
    BitWriter bits;
    int32_t width = widths.widest;
    for (size_t k = 0; k < count; ++k) {
      // Widen to what the next few values need; narrow once a run of 16 fits two bits less.
      auto neededFor = [&](size_t ahead) {
        int32_t need = 1;
        for (size_t j = k; j < count && j < k + ahead; ++j) {
          const int32_t n = widths.narrowest(deltas[j]);
          need = n > need ? n : need;
        }
        return need;
      };
      int32_t target = width;
      if (!widths.fits(deltas[k], width)) {
        target = neededFor(4);
      } else if (count - k >= 16 && neededFor(16) <= width - 2) {
        target = neededFor(16);
      }
      if (target != width) {
        widths.change(bits, width, target);
        width = target;
      }
      // At the widest code the top bit is the width change's flag: a value leaves it clear.
      const uint32_t raw = static_cast<uint32_t>(deltas[k]);
      bits.put(width == widths.widest ? raw & widths.fullMask : raw, width);
    }
    const std::vector<uint8_t> block = bits.finish();
    out.push_back(static_cast<uint8_t>(block.size()));
    out.push_back(static_cast<uint8_t>(block.size() >> 8));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

std::array<std::pair<uint8_t, uint8_t>, 120> InstrumentPlan::defaultKeyboard() {
  std::array<std::pair<uint8_t, uint8_t>, 120> keys{};
  for (size_t n = 0; n < keys.size(); ++n) keys[n] = {static_cast<uint8_t>(n), 1};
  return keys;
}

std::array<uint8_t, 64> ModulePlan::filled(uint8_t value) {
  std::array<uint8_t, 64> bytes{};
  bytes.fill(value);
  return bytes;
}

std::vector<uint8_t> writeIt(const ModulePlan& plan) {
  const size_t tables = 0xC0 + plan.orders.size() +
                        4 * (plan.instruments.size() + plan.samples.size() + plan.patterns.size());
  std::vector<uint8_t> out(tables, 0);
  std::memcpy(out.data(), "IMPM", 4);
  putU16(out, 0x20, static_cast<uint16_t>(plan.orders.size()));
  putU16(out, 0x22, static_cast<uint16_t>(plan.instruments.size()));
  putU16(out, 0x24, static_cast<uint16_t>(plan.samples.size()));
  putU16(out, 0x26, static_cast<uint16_t>(plan.patterns.size()));
  putU16(out, 0x28, 0x0214);
  putU16(out, 0x2A, plan.compatibleVersion);
  putU16(out, 0x2C, plan.flags);
  out[0x30] = plan.globalVolume;
  out[0x31] = 48;
  out[0x32] = plan.speed;
  out[0x33] = plan.tempo;
  std::memcpy(out.data() + 0x40, plan.channelPanning.data(), 64);
  std::memcpy(out.data() + 0x80, plan.channelVolume.data(), 64);
  std::memcpy(out.data() + 0xC0, plan.orders.data(), plan.orders.size());
  size_t table = 0xC0 + plan.orders.size();
  auto offsetEntry = [&](const std::optional<std::pair<size_t, uint32_t>>& forced, size_t index, size_t at) {
    putU32(out, table, forced && forced->first == index ? forced->second : static_cast<uint32_t>(at));
    table += 4;
  };

  for (size_t i = 0; i < plan.instruments.size(); ++i) {
    const InstrumentPlan& ins = plan.instruments[i];
    const size_t at = out.size();
    out.resize(at + kInstrumentBytes, 0);
    std::memcpy(out.data() + at, "IMPI", 4);
    out[at + 0x11] = ins.newNoteAction;
    out[at + 0x12] = ins.duplicateCheck;
    out[at + 0x13] = ins.duplicateAction;
    putU16(out, at + 0x14, ins.fadeout);
    out[at + 0x18] = ins.globalVolume;
    out[at + 0x19] = ins.defaultPanning;
    out[at + 0x1A] = static_cast<uint8_t>(ins.pitchPanSeparation);
    out[at + 0x1B] = ins.pitchPanCentre;
    out[at + 0x3A] = ins.filterCutoff;
    out[at + 0x3B] = ins.filterResonance;
    for (size_t n = 0; n < 120; ++n) {
      out[at + 0x40 + 2 * n] = ins.keyboard[n].first;
      out[at + 0x41 + 2 * n] = ins.keyboard[n].second;
    }
    writeEnvelope(out, at + 0x130, ins.volume);
    writeEnvelope(out, at + 0x182, ins.panning);
    writeEnvelope(out, at + 0x1D4, ins.pitch);
    offsetEntry(plan.instrumentOffset, i, at);
  }
  std::vector<size_t> sampleHeaders;
  for (size_t s = 0; s < plan.samples.size(); ++s) {
    sampleHeaders.push_back(out.size());
    offsetEntry(plan.sampleOffset, s, out.size());
    out.resize(out.size() + kSampleHeaderBytes, 0);
  }
  for (size_t p = 0; p < plan.patterns.size(); ++p) {
    const size_t at = out.size();
    offsetEntry(plan.patternOffset, p, at);
    out.resize(at + 8, 0);
    putU16(out, at, static_cast<uint16_t>(plan.patterns[p].packed.size()));
    putU16(out, at + 2, plan.patterns[p].rows);
    out.insert(out.end(), plan.patterns[p].packed.begin(), plan.patterns[p].packed.end());
  }
  for (size_t s = 0; s < plan.samples.size(); ++s) {
    const SamplePlan& sample = plan.samples[s];
    const size_t at = sampleHeaders[s];
    const std::vector<uint8_t> data = sampleBytes(sample);
    std::memcpy(out.data() + at, "IMPS", 4);
    out[at + 17] = sample.globalVolume;
    out[at + 18] = static_cast<uint8_t>((sample.hasData ? 0x01 : 0) | (sample.sixteenBit ? 0x02 : 0) |
                                        (sample.stereo ? 0x04 : 0) | (sample.compressed ? 0x08 : 0) |
                                        (sample.loop ? 0x10 : 0) | (sample.sustain ? 0x20 : 0) |
                                        (sample.pingPong ? 0x40 : 0) | (sample.sustainPingPong ? 0x80 : 0));
    out[at + 19] = sample.volume;
    out[at + 46] = static_cast<uint8_t>((sample.isSigned ? 0x01 : 0) | (sample.deltaOfDelta ? 0x04 : 0));
    out[at + 47] = sample.defaultPanning;
    putU32(out, at + 48,
           sample.length.value_or(static_cast<uint32_t>(sample.values.size() / (sample.stereo ? 2 : 1))));
    putU32(out, at + 52, sample.loopBegin);
    putU32(out, at + 56, sample.loopEnd);
    putU32(out, at + 60, sample.c5Speed);
    putU32(out, at + 64, sample.sustainBegin);
    putU32(out, at + 68, sample.sustainEnd);
    putU32(out, at + 72, sample.dataOffset.value_or(static_cast<uint32_t>(out.size())));
    out[at + 76] = sample.vibratoSpeed;
    out[at + 77] = sample.vibratoDepth;
    out[at + 78] = sample.vibratoRate;
    out[at + 79] = sample.vibratoWaveform;
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

}  // namespace ittest
