#include "audio/offline_render.h"

#include <cstddef>
#include <memory>

#include "audio/offline_sound_device.h"

namespace audio {

bool renderSongBlocks(Stream& stream, music::Player& player, const music::Module& module, const RenderBlockSink& sink) {
  if (!stream.startSong(player, module)) return false;
  if (stream.feederRunning()) {  // a real device: its feeder owns the ring now
    stream.stopSong();
    return false;
  }
  const auto blockAt = [&stream](int32_t block) {
    return stream.pcmRing() +
           static_cast<size_t>(block) * static_cast<size_t>(stream.blockFrames()) * 2;
  };
  // The pre-fill holds the first ring length, block 0 first.
  bool more = true;
  for (int32_t block = 0; block < stream.blockCount() && more; ++block) {
    more = sink(blockAt(block), stream.blockFrames());
  }
  while (more) {
    const int32_t block = stream.blockCursor();
    stream.fillBlock();
    more = sink(blockAt(block), stream.blockFrames());
  }
  stream.stopSong();
  return true;
}

bool renderModuleBlocks(const music::Module& module, int32_t rate, const RenderBlockSink& sink) {
  // Declared so the stream goes first: it closes the device it plays on.
  OfflineSoundDevice device;
  auto player = std::make_unique<music::Player>();  // a few tens of KB: kept off the stack
  Stream stream;
  return stream.openAudio(device, rate) && renderSongBlocks(stream, *player, module, sink);
}

}  // namespace audio
