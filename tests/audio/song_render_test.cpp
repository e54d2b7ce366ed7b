#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "intro/music_start.h"
#include "assets/built_in_content.h"
#include "audio/audio_stream.h"
#include "audio/offline_render.h"
#include "audio/offline_sound_device.h"
#include "music/sequencer.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int64_t kTenSeconds = 441000;
constexpr int64_t kRingFrames = 88400;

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
  std::string text() const {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
  }
};

class RefusingDevice : public audio::OfflineSoundDevice {
 public:
  bool open(int32_t) override { return false; }
};

music::LoadedModule builtInSong() {
  const std::vector<uint8_t> bytes = assets::builtInContent().song;
  music::MemoryFile song = music::memoryFileOver(bytes);
  return music::moduleOrNull(music::loadSong(music::memoryFileCallbacks(song), "IDR_RT_RCDATA1", nullptr));
}

// The built-in song from its start through the ring, as the intro plays it: the hash of
// the first `frames` frames, and of the first ring length.
struct Rendered {
  FrameHash all;
  FrameHash firstRing;
  int64_t frames = 0;
  int64_t peak = 0;
};

Rendered renderBuiltInSong(int64_t frames) {
  Rendered out;
  const music::LoadedModule song = builtInSong();
  if (song == nullptr) return out;
  audio::renderModuleBlocks(*song, 44100, [&](const int16_t* block, int32_t count) {
    const int64_t take = std::min<int64_t>(count, frames - out.frames);
    out.all.add(block, take * 2);
    const int64_t inRing = std::clamp<int64_t>(kRingFrames - out.frames, 0, take);
    out.firstRing.add(block, inRing * 2);
    for (int64_t i = 0; i < take * 2; ++i) {
      out.peak = std::max<int64_t>(out.peak, std::abs(block[i]));
    }
    out.frames += take;
    return out.frames < frames;
  });
  return out;
}

TEST(BuiltInSong, FirstTenSecondsRenderTheSameFrames) {
  const Rendered rendered = renderBuiltInSong(kTenSeconds);
  EXPECT_EQ(rendered.frames, kTenSeconds);
  EXPECT_GT(rendered.peak, 1000);  // the song is audible from the start
  // Pinned from a checked render (spectrogram, clipping and click check). A change in the
  // song, the replayer or the mixer moves it: render with quorrel-render, run
  // scripts/check-render.sh on the file and look at it before re-pinning.
  EXPECT_EQ(rendered.all.text(), "107f226717cb54fd");
}

// The intro's music plays exactly those frames: its ring starts as the first ring length
// of the song.
TEST(IntroMusic, PlaysTheBuiltInSongFromItsStart) {
  audio::OfflineSoundDevice device;
  intro::IntroMusic music;
  ASSERT_TRUE(music.start(device, nullptr, assets::builtInContent(), mixer::kStandardRate));
  ASSERT_NE(music.module(), nullptr);
  EXPECT_EQ(music.module()->channelCount, 4);
  EXPECT_EQ(device.framesPerSecond(), 44100);
  ASSERT_EQ(device.ring(), music.stream().pcmRing());
  ASSERT_EQ(device.ringBytes(), kRingFrames * 4);
  FrameHash ring;
  ring.add(device.ring(), kRingFrames * 2);
  EXPECT_EQ(ring.text(), renderBuiltInSong(kRingFrames).firstRing.text());
}

TEST(IntroMusic, GivesUpWhenTheOutputCannotOpen) {
  RefusingDevice device;
  intro::IntroMusic music;
  EXPECT_FALSE(music.start(device, nullptr, assets::builtInContent(), mixer::kStandardRate));
  EXPECT_EQ(music.module(), nullptr);  // nothing loaded for nothing to play on
}

}  // namespace
