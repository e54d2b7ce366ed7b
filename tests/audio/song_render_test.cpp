#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/music_start.h"
#include "audio/audio_stream.h"
#include "audio/offline_render.h"
#include "audio/offline_sound_device.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int64_t kTenSeconds = 441000;

// FNV-1a over the frames as little-endian bytes, the layout the device plays.
struct FrameHash {
  uint64_t value = 14695981039346656037ull;
  void add(const int16_t* values, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      const auto bits = static_cast<uint16_t>(values[i]);
      for (uint8_t byte : {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)}) {
        value = (value ^ byte) * 1099511628211ull;
      }
    }
  }
};

class RefusingDevice : public OfflineSoundDevice {
 public:
  bool open(int32_t) override { return false; }
};

TEST(BuiltInSong, FirstTenSecondsRenderTheSameFrames) {
  OfflineSoundDevice device;
  ASSERT_TRUE(startMusic(device));
  Song* song = startedSong();
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(currentSong, song);
  ASSERT_TRUE(stopSong(song));

  FrameHash hash;
  int64_t frames = 0;
  int64_t peak = 0;
  ASSERT_TRUE(renderSongBlocks(song, [&](const int16_t* block, int32_t count) {
    const int64_t take = std::min<int64_t>(count, kTenSeconds - frames);
    hash.add(block, take * 2);
    for (int64_t i = 0; i < take * 2; ++i) peak = std::max<int64_t>(peak, std::abs(block[i]));
    frames += take;
    return frames < kTenSeconds;
  }));
  EXPECT_EQ(frames, kTenSeconds);
  EXPECT_GT(peak, 1000);  // the song is audible from the start
  // Pinned from a checked render (spectrogram, clipping and click check). A change in the
  // song, the replayer or the mixer moves it: render with quorrel-render, run
  // scripts/check-render.sh on the file and look at it before re-pinning.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.value));
  EXPECT_EQ(std::string(text), "107f226717cb54fd");
  closeAudio();
}

TEST(BuiltInSong, MusicStartGivesUpWhenTheOutputCannotOpen) {
  RefusingDevice device;
  EXPECT_FALSE(startMusic(device));
}

}  // namespace
