#include "music/sequencer.h"

#include <cstring>

#include "audio/audio_stream.h"
#include "audio/voice.h"
#include "music/channel.h"
#include "music/later_ticks.h"
#include "music/row_start.h"

namespace {

// The pattern the order table names at an order position, or null if there is none.
const Pattern* patternAt(const Song* song, int32_t orderPosition) {
  if (orderPosition < 0 || orderPosition >= 256 || !song->patterns) return nullptr;
  const int32_t number = song->orderTable[orderPosition];
  if (number >= song->patternCount) return nullptr;
  return &song->patterns[number];
}

}  // namespace

int32_t playedChannelCount(const Song* song) {
  if (song->channelCount < 0) return 0;
  return song->channelCount > kChannelTableSize ? kChannelTableSize : song->channelCount;
}

Cell currentCell(const Song* song, int32_t channel) {
  Cell cell = {};
  const Pattern* pattern = patternAt(song, song->orderPosition);
  if (!pattern || !pattern->cells || song->row < 0 || song->row >= pattern->rowCount) return cell;
  const size_t index = static_cast<size_t>(song->row) * static_cast<size_t>(song->channelCount) +
                       static_cast<size_t>(channel);
  std::memcpy(&cell, pattern->cells + index * sizeof(Cell), sizeof(Cell));
  return cell;
}

void resetSequencer(Song* song) {
  song->nextOrderPosition = -1;
  song->nextRow = -1;
  song->globalVolume = song->initialGlobalVolume;
  song->speed = song->defaultTempo;
  song->row = 0;
  song->orderPosition = 0;
  song->tick = 0;
  song->samplesLeftInTick = 0;  // the first chunk rendered starts with a tick
  setBpm(song, song->defaultBpm);
  for (int32_t i = 0; i < playedChannelCount(song); ++i) {
    channelTable[i] = Channel{};
    channelTable[i].voice = &voiceTable[i];
  }
}

void setBpm(Song* song, int32_t bpm) {
  song->bpm = bpm;
  // A tempo of 0 has no tick length; it ticks as 1 BPM would.
  if (bpm < 1) bpm = 1;
  // The constants are the single-precision values; every step is in double, in this order,
  // so that every build gets the same tick lengths.
  double frames = static_cast<double>(bpm) * static_cast<double>(0.4f);
  frames = 1000.0 / frames;
  frames = frames * static_cast<double>(outputRate);
  frames = frames * static_cast<double>(0.001f);
  const int32_t framesPerTick = static_cast<int32_t>(frames);
  // The block filler mixes a tick's frames in chunks; a tick of 0 frames would never end.
  song->samplesPerTick = framesPerTick < 1 ? 1 : framesPerTick;
}

void songTick(Song* song) {
  if (song->tick != 0) {
    continueRow(song);
  } else {
    if (song->nextOrderPosition >= 0) song->orderPosition = song->nextOrderPosition;
    if (song->nextRow >= 0) song->row = song->nextRow;
    startRow(song);

    // Decide now where the next row start goes, so the position fields always name
    // the row that is sounding.
    song->nextOrderPosition = -1;
    song->nextRow = song->row + 1;
    const Pattern* pattern = patternAt(song, song->orderPosition);
    const int32_t rowCount = pattern ? pattern->rowCount : 0;
    if (song->nextRow >= rowCount) {
      song->nextOrderPosition = song->orderPosition + 1;
      if (song->nextOrderPosition >= song->songLength) {
        song->nextOrderPosition = song->restartPosition;
      }
      song->nextRow = 0;
    }
  }
  // A speed of 0 (or less) makes every tick a row start, like speed 1.
  song->tick = song->tick + 1;
  if (song->tick >= song->speed) song->tick = 0;
}
