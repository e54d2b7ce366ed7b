// What the replayer's fuzzers do with a module that loads: a few thousand ticks with voice
// control and the mixer behind them, so that the bytes reach every pass, not only the loader.
#pragma once

#include <vector>

#include "mixer/mixer.h"
#include "music/module.h"
#include "music/player.h"
#include "music/sequencer.h"

inline void playAWhile(const music::Module& module) {
  constexpr int kTicks = 3000;
  constexpr int kFramesPerTick = 8;
  // The player is large; the heap keeps it off the fuzzer's stack.
  std::vector<music::Player> player(1);
  music::startPlayer(player[0], module, 44100);
  float mix[2 * kFramesPerTick];
  for (int t = 0; t < kTicks; ++t) {
    music::playerTick(player[0]);
    for (float& v : mix) v = 0.0f;
    mixer::mixVoices(player[0].voiceTable, player[0].ramp, mix, kFramesPerTick);
  }
}
