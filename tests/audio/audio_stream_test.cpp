#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "audio/audio_stream.h"
#include "audio/mixer.h"
#include "audio/offline_sound_device.h"
#include "audio/std_thread_runner.h"
#include "audio/voice.h"
#include "music/song_stream.h"
#include "test_samples.h"

namespace {

void installSongCallbacks() {
  installFileCallbacks(BuiltInSongFile::open, BuiltInSongFile::close, BuiltInSongFile::read,
                       BuiltInSongFile::seek, BuiltInSongFile::tell);
}

// A song with no channels: only its tempo and tick function matter here.
Song tempoOnlySong(TickFunction tick) {
  Song song{};
  song.defaultTempo = 6;
  song.defaultBpm = 125;
  song.initialGlobalVolume = 64;
  song.tickFunction = tick;
  return song;
}

int tickCount = 0;

// Every tick lasts exactly one block, so the ticks count the blocks rendered.
void blockLongTick(Song* song) {
  ++tickCount;
  song->samplesPerTick = blockFrames;
}

// Every tick starts a one-frame click on voice 0, marking where the tick fell.
TestSample* clickSample = nullptr;
void clickTick(Song*) {
  Voice& voice = voiceTable[0];
  voice.sample = &clickSample->sample;
  voice.position = 0;
  voice.positionFraction = 0;
  voice.direction = 1;
  voice.step = 1;
  voice.stepFraction = 0;
  voice.leftVolume = voice.seenLeftVolume = 255;
  voice.rampLeft = 255 * 256;
}

class AudioStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installSongCallbacks();
    tickCount = 0;
  }
  void TearDown() override {
    closeAudio();
    outputRate = 44100;
    setRampLength(44100);
  }
  OfflineSoundDevice device;
};

TEST(ConvertBlock, RoundsToNearestEvenAndClamps) {
  const float in[] = {32767.4f, 32767.5f, -32768.5f, 0.5f, 1.5f, 2.5f, -0.5f, -1.5f,
                      100000.0f, -100000.0f, -32767.6f, 0.0f};
  const int16_t expected[] = {32767, 32767, -32768, 0, 2, 2, 0, -2, 32767, -32768, -32768, 0};
  int16_t out[12] = {};
  convertBlock(out, in, 6);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << in[i];
}

TEST(ConvertBlock, IgnoresEmptyRequests) {
  const float in[2] = {5.0f, 6.0f};
  int16_t out[2] = {7, 7};
  convertBlock(out, in, 0);
  convertBlock(out, nullptr, 1);
  convertBlock(nullptr, in, 1);
  EXPECT_EQ(out[0], 7);
}

TEST_F(AudioStreamTest, SizesFollowTheOutputRate) {
  struct Case {
    int32_t rate, block, ring, ramp;
  } cases[] = {{44100, 884, 88400, 128}, {48000, 960, 96000, 139}, {22050, 444, 44400, 64}};
  for (const Case& c : cases) {
    ASSERT_TRUE(openAudio(device, c.rate));
    EXPECT_EQ(outputRate, c.rate);
    EXPECT_EQ(blockFrames, c.block);
    EXPECT_EQ(ringFrames, c.ring);
    EXPECT_EQ(blockCount, 100);
    EXPECT_EQ(rampLength, c.ramp);
  }
}

TEST_F(AudioStreamTest, OpenRefusesWhileTheSongCallbacksAreMissing) {
  installFileCallbacks(BuiltInSongFile::open, nullptr, BuiltInSongFile::read, BuiltInSongFile::seek,
                       BuiltInSongFile::tell);
  EXPECT_FALSE(openAudio(device, 44100));
  EXPECT_EQ(device.framesPerSecond(), 0);  // the device was never opened
}

TEST_F(AudioStreamTest, StartNeedsASongAndAnOpenDevice) {
  Song song = tempoOnlySong(blockLongTick);
  EXPECT_FALSE(startSong(&song));  // nothing open yet
  ASSERT_TRUE(openAudio(device, 44100));
  EXPECT_FALSE(startSong(nullptr));
  EXPECT_FALSE(stopSong(nullptr));
}

TEST_F(AudioStreamTest, TicksFallEverySamplesPerTickFramesAcrossBlocks) {
  TestSample click({1000}, 1);
  clickSample = &click;
  ASSERT_TRUE(openAudio(device, 44100));
  Song song = tempoOnlySong(clickTick);
  ASSERT_TRUE(startSong(&song));
  EXPECT_EQ(device.ring(), pcmRing);
  EXPECT_EQ(device.ringBytes(), 88400u * 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(MixBuffer) % 16, 0u);

  // The pre-fill rendered the whole ring: block 0 starts with a tick, the second falls at
  // frame 882 of block 0, so block 1 starts with the 880 frames left of it.
  std::vector<int32_t> tickFrames;
  for (int32_t frame = 0; frame < ringFrames; ++frame) {
    if (pcmRing[2 * frame] != 0) tickFrames.push_back(frame);
  }
  ASSERT_EQ(tickFrames.size(), 101u);  // 88400 / 882 = 100.2
  for (size_t k = 0; k < tickFrames.size(); ++k) EXPECT_EQ(tickFrames[k], 882 * static_cast<int32_t>(k));
  EXPECT_EQ(pcmRing[2 * 882], 1000);
  EXPECT_EQ(song.samplesLeftInTick, 882 * 101 - 88400);
  EXPECT_EQ(blockCursor, 0);
  clickSample = nullptr;
}

TEST_F(AudioStreamTest, FeederRendersTheBlocksTheDeviceHasPlayed) {
  ASSERT_TRUE(openAudio(device, 44100));
  Song song = tempoOnlySong(blockLongTick);
  ASSERT_TRUE(startSong(&song));
  EXPECT_EQ(tickCount, 100);  // the pre-fill
  const uint32_t blockBytes = 884 * 4;

  struct Step {
    uint32_t bytesPlayed;
    int32_t cursorAfter;
    int blocksRendered;
  } steps[] = {
      {5 * blockBytes + 40, 5, 5},      // device in block 5, cursor at 0
      {5 * blockBytes + 900, 5, 0},     // still in block 5: nothing to do
      {100 * blockBytes + 3 * blockBytes, 3, 98},  // a stall of most of a ring
      {0xFFFFFFFCu, 0, -1},             // just before the byte counter wraps (checked below)
      {16, 0, -1},                      // wrapped: the block jumps back to 0
  };
  for (const Step& step : steps) {
    const int before = tickCount;
    const int32_t cursorBefore = blockCursor;
    device.setBytesPlayed(step.bytesPlayed);
    feedPlayedBlocks();
    const int32_t playing = static_cast<int32_t>((step.bytesPlayed >> 2) % 88400u) / 884;
    EXPECT_EQ(blockCursor, playing) << step.bytesPlayed;
    const int expected = (playing - cursorBefore + 100) % 100;
    EXPECT_EQ(tickCount - before, expected) << step.bytesPlayed;
    if (step.blocksRendered >= 0) {
      EXPECT_EQ(blockCursor, step.cursorAfter);
      EXPECT_EQ(tickCount - before, step.blocksRendered);
    }
  }
  EXPECT_FALSE(feederBusy.load());
  EXPECT_TRUE(feederDone.load());  // no thread on this device
  EXPECT_TRUE(stopSong(&song));
  EXPECT_EQ(MixBuffer, nullptr);
  EXPECT_EQ(currentSong, nullptr);
  EXPECT_NE(pcmRing, nullptr);  // the device may still loop it
}

// The device's clock moves only when someone sleeps: each feeder poll plays 5 ms.
class VirtualClockDevice : public SoundDevice {
 public:
  bool open(int32_t framesPerSecond) override {
    bytesPerMillisecond_ = static_cast<uint32_t>(framesPerSecond) * 4 / 1000;
    return true;
  }
  void close() override {}
  void prepareRing(int16_t*, uint32_t) override {}
  void playRing() override { bytes_.store(0); }
  uint32_t bytesPlayed() override { return bytes_.load(); }
  void unprepareRing() override {}
  bool startThread(void (*body)()) override { return runner_.start(body); }
  void joinThread() override { runner_.join(); }
  void sleepMilliseconds(uint32_t milliseconds) override {
    bytes_.fetch_add(milliseconds * bytesPerMillisecond_);
    std::this_thread::yield();
  }
  uint32_t bytes() const { return bytes_.load(); }

 private:
  std::atomic<uint32_t> bytes_{0};
  uint32_t bytesPerMillisecond_ = 0;
  StdThreadRunner runner_;
};

TEST_F(AudioStreamTest, StopAndRestartWhileTheFeederRuns) {
  VirtualClockDevice clock;
  ASSERT_TRUE(openAudio(clock, 44100));
  Song song = tempoOnlySong(blockLongTick);
  for (int round = 0; round < 4; ++round) {
    tickCount = 0;
    ASSERT_TRUE(startSong(&song));
    // Let the feeder go round the ring a few times (bounded in real time).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const uint32_t target = (round == 3 ? 0u : 3u) * 88400 * 4;
    while (clock.bytes() < target && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_TRUE(stopSong(&song));
    EXPECT_TRUE(feederDone.load());
    EXPECT_FALSE(feederBusy.load());
    EXPECT_EQ(MixBuffer, nullptr);
    EXPECT_GE(tickCount, 100);
    if (round < 3) {
      EXPECT_GT(tickCount, 300);
    }
  }
  closeAudio();
  EXPECT_EQ(pcmRing, nullptr);
}

}  // namespace
