#include "audio/offline_render.h"

#include <cstddef>

#include "audio/audio_stream.h"

bool renderSongBlocks(Song* song, const RenderBlockSink& sink) {
  if (!startSong(song)) return false;
  if (!feederDone.load()) {  // a real device: its feeder owns the ring now
    stopSong(song);
    return false;
  }
  const auto blockAt = [](int32_t block) {
    return pcmRing + static_cast<size_t>(block) * static_cast<size_t>(blockFrames) * 2;
  };
  // The pre-fill holds the first ring length, block 0 first.
  bool more = true;
  for (int32_t block = 0; block < blockCount && more; ++block) more = sink(blockAt(block), blockFrames);
  while (more) {
    const int32_t block = blockCursor;
    fillBlock();
    more = sink(blockAt(block), blockFrames);
  }
  stopSong(song);
  return true;
}
