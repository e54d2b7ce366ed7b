// Players share nothing but the module they read: players over two modules, and two
// players over one module, rendering at once on their own threads each give exactly the
// frames they give alone. The ThreadSanitizer stage runs this too.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "assets/built_in_content.h"
#include "audio/offline_render.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int64_t kFrames = 20 * 44100;

// FNV-1a over the 16-bit frames.
uint64_t renderHash(const music::Module& module) {
  uint64_t hash = 14695981039346656037ull;
  int64_t frames = 0;
  audio::renderModuleBlocks(module, 44100, [&](const int16_t* block, int32_t count) {
    for (int32_t i = 0; i < count * 2; ++i) {
      const auto bits = static_cast<uint16_t>(block[i]);
      hash = (hash ^ (bits & 0xFF)) * 1099511628211ull;
      hash = (hash ^ (bits >> 8)) * 1099511628211ull;
    }
    frames += count;
    return frames < kFrames;
  });
  return hash;
}

music::LoadedModule load(std::vector<uint8_t>& bytes) {
  music::MemoryFile file{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
  return music::moduleOrNull(music::loadSong(music::memoryFileCallbacks(file), "test", nullptr));
}

TEST(TwoPlayers, OnTheirOwnThreadsRenderWhatTheyRenderAlone) {
  std::vector<uint8_t> songBytes = assets::builtInContent().song;
  // A second module: the same song on the linear frequency table at 140 BPM.
  std::vector<uint8_t> otherBytes = songBytes;
  ASSERT_GT(otherBytes.size(), 80u);
  otherBytes[74] = 1;    // flags: linear periods
  otherBytes[78] = 140;  // default BPM
  const music::LoadedModule first = load(songBytes);
  const music::LoadedModule second = load(otherBytes);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  const uint64_t firstAlone = renderHash(*first);
  const uint64_t secondAlone = renderHash(*second);
  ASSERT_NE(firstAlone, secondAlone);

  uint64_t together[3] = {};
  std::thread a([&] { together[0] = renderHash(*first); });
  std::thread b([&] { together[1] = renderHash(*second); });
  std::thread c([&] { together[2] = renderHash(*first); });  // shares a's module
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(together[0], firstAlone);
  EXPECT_EQ(together[1], secondAlone);
  EXPECT_EQ(together[2], firstAlone);
}

}  // namespace
