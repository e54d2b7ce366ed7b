#include "music/sequencer.h"

#include <cstring>

#include "mixer/mixer.h"
#include "music/background_notes.h"
#include "music/later_ticks.h"
#include "music/row_start.h"
#include "music/voice_control.h"
#include "music/xm_loader.h"

namespace music {

namespace {

void resetSequencer(Player& player) {
  const Module& module = *player.module;
  player.nextOrderPosition = -1;
  player.nextRow = -1;
  player.globalVolume = module.initialGlobalVolume;
  player.fineGlobalVolume = 2 * module.initialGlobalVolume;
  player.speed = module.defaultTempo;
  player.row = 0;
  player.orderPosition = 0;
  player.tick = 0;
  player.positionJump = -1;
  player.patternBreakRow = -1;
  player.loopJumpRow = -1;
  player.carriedLoopRow = 0;
  player.patternDelayRows = 0;
  player.framesLeftInTick = 0;  // the first frame rendered starts with a tick
  setBpm(player, module.defaultBpm);
  for (int32_t i = 0; i < kChannelTableSize; ++i) {
    player.channelTable[i] = Channel{};
    player.channelTable[i].voice = i;
    if (module.rules.channelPanning && i < kMaxChannels) player.channelTable[i].panning = module.channelPanning[i];
    player.channelTable[i].mixVolume =
        module.rules.channelVolumes && i < kMaxChannels ? module.channelVolume[i] : 64;
  }
}

int32_t rowsAt(const Module& module, int32_t orderPosition) {
  const Pattern* pattern = patternAt(module, orderPosition);
  return pattern ? pattern->rowCount : 0;
}

// Decides where the next row start goes, so the position fields always name the row
// that is sounding: a pattern loop (E6x) first, then a position jump (Bxx) and pattern
// break (Dxx) together, else the next row.
void planNextRow(Player& player) {
  const Module& module = *player.module;
  player.nextOrderPosition = -1;
  if (player.loopJumpRow >= 0) {
    player.nextRow = player.loopJumpRow;
    if (module.rules.loopRowCarriesOver) player.carriedLoopRow = player.loopJumpRow;
    return;
  }
  if (player.positionJump >= 0 || player.patternBreakRow >= 0) {
    player.nextOrderPosition =
        player.positionJump >= 0 ? player.positionJump : player.orderPosition + 1;
    if (player.nextOrderPosition >= module.songLength) {
      player.nextOrderPosition = module.restartPosition;
    }
    player.nextRow = player.patternBreakRow >= 0 ? player.patternBreakRow : 0;
    // A break beyond the next pattern's last row starts it from the top.
    if (player.nextRow >= rowsAt(module, player.nextOrderPosition)) player.nextRow = 0;
    player.carriedLoopRow = 0;
    return;
  }
  player.nextRow = player.row + 1;
  if (player.nextRow >= rowsAt(module, player.orderPosition)) {
    player.nextOrderPosition = player.orderPosition + 1;
    if (player.nextOrderPosition >= module.songLength) {
      player.nextOrderPosition = module.restartPosition;
    }
    player.nextRow = player.carriedLoopRow;
    if (player.nextRow >= rowsAt(module, player.nextOrderPosition)) player.nextRow = 0;
    player.carriedLoopRow = 0;
  }
}

}  // namespace

void startPlayer(Player& player, const Module& module, int32_t framesPerSecond) {
  player.module = &module;
  player.outputRate = framesPerSecond;
  player.timingOnly = false;
  player.ramp = mixer::rampLengthFor(framesPerSecond);
  resetVoiceTable(player);
  resetBackgroundNotes(player);
  resetSequencer(player);
}

void playerTick(Player& player) {
  if (player.module == nullptr) return;
  const int32_t globalVolume = player.globalVolume;
  if (player.tick != 0) {
    continueRow(player);
  } else if (player.patternDelayRows > 0) {
    // EEx: the row plays again without reading its notes; its effects go on.
    --player.patternDelayRows;
    continueRow(player);
  } else {
    if (player.nextOrderPosition >= 0) player.orderPosition = player.nextOrderPosition;
    if (player.nextRow >= 0) player.row = player.nextRow;
    startRow(player);
    planNextRow(player);
  }
  // Gxx and Hxy reach the channels that ran before them on this tick too.
  if (player.globalVolume != globalVolume) refreshVolumes(player);
  if (player.module->rules.newNoteActions && !player.timingOnly) tickBackgroundNotes(player);
  ++player.ticksPlayed;
  // A speed of 0 (or less) makes every tick a row start, like speed 1.
  player.tick = player.tick + 1;
  if (player.tick >= player.speed) player.tick = 0;
}

int64_t onePassFrames(const Module& module, int32_t framesPerSecond, int64_t limit) {
  Player player;
  startPlayer(player, module, framesPerSecond);
  // Nothing is heard, so only the ticks' flow and tempo work is done.
  player.timingOnly = true;
  bool played[kMaxOrders] = {};
  played[0] = true;  // the start enters order 0 without a pending position
  int64_t framesBeforeTick = 0;
  for (;;) {
    // The next tick is a row start that enters an order position (a delayed row repeats
    // where it is, whatever is pending).
    const bool entersOrder =
        player.tick == 0 && player.patternDelayRows <= 0 && player.nextOrderPosition >= 0;
    if (entersOrder) {
      const auto order = static_cast<size_t>(player.nextOrderPosition);
      if (order >= kMaxOrders || played[order]) return framesBeforeTick;
      played[order] = true;
    }
    playerTick(player);
    // A tick always moves the count on, so a broken tempo cannot hold the pass still.
    framesBeforeTick += player.framesPerTick > 0 ? player.framesPerTick : 1;
    if (framesBeforeTick > limit) return -1;
  }
}

void render(Player& player, float* out, int32_t frames) {
  if (out == nullptr || frames < 1) return;
  std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
  if (player.module == nullptr) return;

  // Ticks fall wherever their countdown ends; each mixer run stays inside one tick.
  int32_t left = player.framesLeftInTick;
  int32_t done = 0;
  while (done < frames) {
    if (left <= 0) {
      playerTick(player);
      left = player.framesPerTick;
      if (left <= 0) left = frames - done;  // a broken tempo must not stall the render
    }
    const int32_t run = done + left <= frames ? left : frames - done;
    mixer::mixVoices(player.voiceTable, player.ramp, out + static_cast<size_t>(done) * 2, run);
    done += run;
    left -= run;
  }
  player.framesLeftInTick = left;
}

}  // namespace music
