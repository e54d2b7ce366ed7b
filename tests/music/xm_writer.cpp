#include "tests/music/xm_writer.h"

#include <algorithm>

#include "music/song_stream.h"

namespace xmtest {
namespace {

void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void put16(std::vector<uint8_t>& out, uint32_t v) {
  put8(out, v);
  put8(out, v >> 8);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v);
  put16(out, v >> 16);
}
void putZeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }

void writePattern(std::vector<uint8_t>& out, const PatternPlan& p, int channels, bool byteRows) {
  std::vector<uint8_t> data = p.raw;
  if (data.empty() && !p.noData) {
    std::vector<music::Cell> grid(static_cast<size_t>(p.rows) * channels, music::Cell{});
    for (const CellPlan& c : p.cells) grid[static_cast<size_t>(c.row) * channels + c.channel] = c.cell;
    for (const music::Cell& c : grid) {
      const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
      uint8_t mask = 0x80;
      for (int k = 0; k < 5; ++k)
        if (fields[k]) mask |= static_cast<uint8_t>(1 << k);
      data.push_back(mask);
      for (int k = 0; k < 5; ++k)
        if (fields[k]) data.push_back(fields[k]);
    }
  }
  const uint32_t packedSize =
      p.noData ? 0 : (p.packedSize >= 0 ? static_cast<uint32_t>(p.packedSize) : data.size());
  const uint32_t fields = byteRows ? 8 : 9;
  const uint32_t stated = byteRows && p.headerLength == 9 ? 8 : p.headerLength;
  put32(out, stated);
  put8(out, 0);
  if (byteRows) {
    put8(out, p.rows - 1u);
  } else {
    put16(out, p.rows);
  }
  put16(out, packedSize);
  if (stated > fields) putZeros(out, stated - fields);
  if (!p.noData) out.insert(out.end(), data.begin(), data.end());
}

void writeSampleData(std::vector<uint8_t>& out, const InstrumentPlan& ins) {
  for (const SamplePlan& s : ins.samples) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
}

void writeInstrument(std::vector<uint8_t>& out, const InstrumentPlan& ins, bool withData) {
  const uint32_t declared =
      ins.declaredSamples >= 0 ? static_cast<uint32_t>(ins.declaredSamples) : ins.samples.size();
  const size_t start = out.size();
  put32(out, declared == 0 ? 33 : 263);
  putZeros(out, 23);
  put16(out, declared);
  if (declared == 0) {
    putZeros(out, 33 - (out.size() - start));
    return;
  }
  put32(out, 40);
  out.insert(out.end(), ins.keymap, ins.keymap + 96);
  for (const std::vector<music::EnvelopePoint>* envelope : {&ins.volumeEnvelope, &ins.panningEnvelope}) {
    for (size_t i = 0; i < 12; ++i) {
      const music::EnvelopePoint p = i < envelope->size() ? (*envelope)[i] : music::EnvelopePoint{0, 0};
      put16(out, p.x);
      put16(out, p.y);
    }
  }
  for (uint8_t byte : {ins.volumePoints, ins.panningPoints, ins.volumeSustain, ins.volumeLoopStart,
                       ins.volumeLoopEnd, ins.panningSustain, ins.panningLoopStart,
                       ins.panningLoopEnd, ins.volumeType, ins.panningType, ins.vibratoType,
                       ins.vibratoSweep, ins.vibratoDepth, ins.vibratoRate}) {
    put8(out, byte);
  }
  put16(out, ins.fadeout);
  putZeros(out, 263 - (out.size() - start));
  for (const SamplePlan& s : ins.samples) {
    put32(out, s.lengthBytes >= 0 ? static_cast<uint32_t>(s.lengthBytes) : s.bytes.size());
    put32(out, s.loopStart);
    put32(out, s.loopLength);
    put8(out, s.volume);
    put8(out, static_cast<uint8_t>(s.finetune));
    put8(out, s.type);
    put8(out, s.panning);
    put8(out, static_cast<uint8_t>(s.relativeNote));
    put8(out, s.reserved);
    putZeros(out, 22);
  }
  if (withData) writeSampleData(out, ins);
}

}  // namespace

std::vector<uint8_t> writeModule(const ModulePlan& plan) {
  std::vector<uint8_t> out(plan.id.begin(), plan.id.end());
  out.resize(60, 0);
  std::copy_n(plan.tracker.begin(), std::min<size_t>(plan.tracker.size(), 20), out.begin() + 38);
  out[58] = static_cast<uint8_t>(plan.version);
  out[59] = static_cast<uint8_t>(plan.version >> 8);
  put32(out, plan.headerSize);
  put16(out, plan.songLength);
  put16(out, plan.restartPosition);
  put16(out, plan.channels);
  put16(out, plan.storedPatternCount >= 0 ? static_cast<uint32_t>(plan.storedPatternCount)
                                          : plan.patterns.size());
  put16(out, plan.instrumentCount >= 0 ? static_cast<uint32_t>(plan.instrumentCount)
                                       : plan.instruments.size());
  put16(out, plan.flags);
  put16(out, plan.tempo);
  put16(out, plan.bpm);
  std::vector<uint8_t> orders = plan.orders;
  orders.resize(256, 0);
  out.insert(out.end(), orders.begin(), orders.end());
  out.resize(60 + plan.headerSize, 0);
  const bool oldLayout = plan.version == 0x0102 || plan.version == 0x0103;
  const bool byteRows = plan.version == 0x0102;
  if (oldLayout) {
    for (const InstrumentPlan& i : plan.instruments) writeInstrument(out, i, false);
    for (const PatternPlan& p : plan.patterns) writePattern(out, p, plan.channels, byteRows);
    for (const InstrumentPlan& i : plan.instruments) writeSampleData(out, i);
  } else {
    for (const PatternPlan& p : plan.patterns) writePattern(out, p, plan.channels, false);
    for (const InstrumentPlan& i : plan.instruments) writeInstrument(out, i, true);
  }
  out.insert(out.end(), plan.trailer.begin(), plan.trailer.end());
  return out;
}

InstrumentPlan instrumentWith(const SamplePlan& sample, uint16_t fadeout) {
  InstrumentPlan ins;
  ins.samples = {sample};
  ins.fadeout = fadeout;
  return ins;
}

base::Result<music::LoadedModule> loadResult(const std::vector<uint8_t>& bytes, music::SampleLoadHook hook) {
  music::MemoryFile file{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
  return music::loadSong(music::memoryFileCallbacks(file), "test", hook);
}

music::LoadedModule loadBytes(const std::vector<uint8_t>& bytes, music::SampleLoadHook hook) {
  return music::moduleOrNull(loadResult(bytes, hook));
}

music::Cell cell(uint8_t note, uint8_t instrument, uint8_t effect, uint8_t parameter) {
  return music::Cell{note, instrument, 0, effect, parameter};
}

music::Cell cellWithColumn(uint8_t note, uint8_t instrument, uint8_t column, uint8_t effect,
                    uint8_t parameter) {
  return music::Cell{note, instrument, column, effect, parameter};
}

}  // namespace xmtest
