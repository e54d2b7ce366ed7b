// Loads a module built in the test, starts a player over it and records channel state
// tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "music/channel.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "tests/music/xm_writer.h"

namespace xmtest {

// One tick of one channel as the replayer left it.
struct TickState {
  int order;
  int row;
  int tick;
  int period;
  int periodOffset;
  int volume;
  music::ChannelRequests requests;
  bool operator==(const TickState&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TickState& s) {
  return os << "{order " << s.order << ", row " << s.row << ", tick " << s.tick << ", period "
            << s.period << ", offset " << s.periodOffset << ", volume " << s.volume << ", requests "
            << int{s.requests.bits()} << "}";
}

// A quiet 8-bit sample that every instrument in these tests can play.
inline SamplePlan plainSample(uint8_t volume = 64, int8_t finetune = 0, int8_t relativeNote = 0) {
  SamplePlan s;
  s.bytes.assign(32, 1);
  s.volume = volume;
  s.finetune = finetune;
  s.relativeNote = relativeNote;
  return s;
}

// A one-channel, one-pattern module playing `cells` with one instrument.
inline ModulePlan oneChannelModule(std::vector<CellPlan> cells, uint16_t rows = 4,
                                   uint16_t tempo = 6, SamplePlan sample = plainSample(),
                                   uint16_t fadeout = 0) {
  ModulePlan plan;
  plan.tempo = tempo;
  PatternPlan p;
  p.rows = rows;
  p.cells = std::move(cells);
  plan.patterns = {p};
  plan.instruments = {instrumentWith(sample, fadeout)};
  return plan;
}

// The same with an instrument of the test's own (envelopes, auto-vibrato).
inline ModulePlan oneChannelModule(std::vector<CellPlan> cells, uint16_t rows, uint16_t tempo,
                                   const InstrumentPlan& instrument) {
  ModulePlan plan = oneChannelModule(std::move(cells), rows, tempo);
  plan.instruments = {instrument};
  return plan;
}

// An instrument whose volume envelope holds at 64 on its sustain point until the key goes,
// then falls to 0 over 4 ticks.
inline InstrumentPlan sustainedInstrument(uint16_t fadeout = 0) {
  InstrumentPlan ins = instrumentWith(plainSample(), fadeout);
  ins.volumeEnvelope = {{0, 64}, {4, 0}};
  ins.volumePoints = 2;
  ins.volumeType = 1 | 2;  // on, sustain
  ins.volumeSustain = 0;
  return ins;
}

class Replay {
 public:
  explicit Replay(const ModulePlan& plan) : module_(loadBytes(writeModule(plan))) {
    if (module_) music::startPlayer(player_, *module_, 44100);
  }

  const music::Module* module() const { return module_.get(); }
  music::Player& player() { return player_; }
  music::Channel& channel(int index = 0) { return player_.channelTable[index]; }

  // Runs one tick and returns the state of `channel` after it.
  TickState step(int channel = 0) {
    const int tickBefore = player_.tick;
    music::playerTick(player_);
    const music::Channel& c = player_.channelTable[channel];
    return TickState{player_.orderPosition, player_.row, tickBefore, c.period, c.periodOffset,
                     c.volume, c.requests};
  }

  std::vector<TickState> run(int ticks, int channel = 0) {
    std::vector<TickState> out;
    for (int i = 0; i < ticks; ++i) out.push_back(step(channel));
    return out;
  }

 private:
  music::LoadedModule module_;
  music::Player player_;
};

}  // namespace xmtest
