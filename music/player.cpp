#include "music/player.h"

#include <cstring>

namespace music {

const Instrument EmptyInstrument = {};

namespace {

constexpr int32_t kKeymapSize = 96;

}  // namespace

SampleChoice findSample(const Module& module, const Channel& channel) {
  if (channel.instrument >= module.instrumentCount || !module.instruments) {
    return {&EmptyInstrument, &EmptySample};
  }
  const Instrument* instrument = &module.instruments[channel.instrument];
  if (channel.note >= kKeymapSize) return {instrument, &EmptySample};
  const uint8_t slot = instrument->keymap[channel.note];
  if (slot >= instrument->sampleCount || !instrument->samples[slot]) return {instrument, &EmptySample};
  return {instrument, instrument->samples[slot]};
}

const Pattern* patternAt(const Module& module, int32_t orderPosition) {
  if (orderPosition < 0 || orderPosition >= 256 || !module.patterns) return nullptr;
  const int32_t number = module.orderTable[orderPosition];
  if (number >= module.patternCount) return nullptr;
  return &module.patterns[number];
}

Cell currentCell(const Player& player, int32_t channel) {
  return cellOfRow(currentRowCells(player), channel);
}

const uint8_t* currentRowCells(const Player& player) {
  const Module& module = *player.module;
  const Pattern* pattern = patternAt(module, player.orderPosition);
  if (!pattern || !pattern->cells || player.row < 0 || player.row >= pattern->rowCount) return nullptr;
  return pattern->cells + static_cast<size_t>(player.row) * static_cast<size_t>(module.channelCount) * sizeof(Cell);
}

int32_t playedChannelCount(const Module& module) {
  if (module.channelCount < 0) return 0;
  return module.channelCount > kChannelTableSize ? kChannelTableSize : module.channelCount;
}

void setBpm(Player& player, int32_t bpm) {
  player.bpm = bpm;
  // A tempo of 0 has no tick length; it ticks as 1 BPM would.
  if (bpm < 1) bpm = 1;
  // The constants are the single-precision values; every step is in double, in this order,
  // so that every build gets the same tick lengths.
  double frames = static_cast<double>(bpm) * static_cast<double>(0.4f);
  frames = 1000.0 / frames;
  frames = frames * static_cast<double>(player.outputRate);
  frames = frames * static_cast<double>(0.001f);
  const auto wholeFrames = static_cast<int32_t>(frames);
  // The renderer mixes a tick's frames in runs; a tick of 0 frames would never end.
  player.framesPerTick = wholeFrames < 1 ? 1 : wholeFrames;
}

}  // namespace music
