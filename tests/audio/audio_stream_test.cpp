#include "audio/audio_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "assets/built_in_content.h"
#include "audio/offline_sound_device.h"
#include "audio/std_thread_runner.h"
#include "music/sequencer.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"
#include "tests/music/xm_writer.h"

namespace {

constexpr int32_t kFramesPerTick = 882;  // 125 BPM at 44,100 Hz
constexpr int32_t kRows = 256;

// A module whose position counts the ticks: one channel that never plays, one tick per
// row, 256 orders of a 256-row pattern. Its player tells how many frames it has rendered.
music::LoadedModule clockModule() {
  xmtest::ModulePlan plan;
  plan.channels = 1;
  plan.tempo = 1;
  plan.songLength = 256;
  plan.orders.assign(256, 0);
  xmtest::PatternPlan pattern;
  pattern.rows = kRows;
  plan.patterns = {pattern};
  return xmtest::loadBytes(xmtest::writeModule(plan));
}

// Frames the player has rendered since its song started, read from its position.
int64_t framesRendered(const music::Player& player) {
  const int64_t ticks = int64_t{player.orderPosition} * kRows + player.row + 1;
  return ticks * kFramesPerTick - player.framesLeftInTick;
}

music::LoadedModule builtInSong() { return music::moduleOrNull(music::loadSongBytes(assets::builtInContent().song)); }

// A module playing through a stream on an offline device at 44,100 Hz, as the ring tests
// start one. Declared so that the stream goes first, then the player, the device, the module.
struct StartedStream {
  explicit StartedStream(music::LoadedModule loaded) : module(std::move(loaded)) {
    started = module != nullptr && stream.openAudio(device, 44100) && stream.startSong(player, *module);
  }
  music::LoadedModule module;
  audio::OfflineSoundDevice device;
  music::Player player;
  audio::Stream stream;
  bool started = false;
};

class RefusingDevice : public audio::OfflineSoundDevice {
 public:
  bool open(int32_t) override { return false; }
};

TEST(ConvertBlock, RoundsToNearestEvenAndClamps) {
  const float in[] = {32767.4f, 32767.5f, -32768.5f, 0.5f, 1.5f, 2.5f, -0.5f, -1.5f,
                      100000.0f, -100000.0f, -32767.6f, 0.0f};
  const int16_t expected[] = {32767, 32767, -32768, 0, 2, 2, 0, -2, 32767, -32768, -32768, 0};
  int16_t out[12] = {};
  audio::convertBlock(out, in, 6);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << in[i];
}

TEST(ConvertBlock, IgnoresEmptyRequests) {
  const float in[2] = {5.0f, 6.0f};
  int16_t out[2] = {7, 7};
  audio::convertBlock(out, in, 0);
  audio::convertBlock(out, nullptr, 1);
  audio::convertBlock(nullptr, in, 1);
  EXPECT_EQ(out[0], 7);
}

TEST(AudioStream, SizesFollowTheOutputRate) {
  struct Case {
    int32_t rate, block, ring;
  } cases[] = {{44100, 884, 88400}, {48000, 960, 96000}, {22050, 444, 44400}};
  audio::OfflineSoundDevice device;
  audio::Stream stream;
  for (const Case& c : cases) {
    ASSERT_TRUE(stream.openAudio(device, c.rate));
    EXPECT_EQ(device.framesPerSecond(), c.rate);
    EXPECT_EQ(stream.outputRate(), c.rate);
    EXPECT_EQ(stream.blockFrames(), c.block);
    EXPECT_EQ(stream.ringFrames(), c.ring);
    EXPECT_EQ(stream.blockCount(), 100);
  }
}

TEST(AudioStream, OpenFailsWithoutADeviceOrASaneRate) {
  audio::Stream stream;
  RefusingDevice refusing;
  EXPECT_FALSE(stream.openAudio(refusing, 44100));
  const struct {
    int32_t rate;
    bool opens;
  } cases[] = {{0, false}, {-44100, false}, {7999, false}, {8000, true}, {192000, true}, {192001, false}};
  for (const auto& c : cases) {
    audio::OfflineSoundDevice device;
    EXPECT_EQ(stream.openAudio(device, c.rate), c.opens) << c.rate;
    // A refused rate never reaches the device.
    EXPECT_EQ(device.framesPerSecond(), c.opens ? c.rate : 0) << c.rate;
    stream.closeAudio();
  }
}

// The stream owns the rate: the song starts from its beginning at the rate the output was
// opened at, whatever the player played before.
TEST(AudioStream, StartPlaysTheSongFromItsStartAtTheOutputsRate) {
  const music::LoadedModule module = clockModule();
  ASSERT_NE(module, nullptr);
  music::Player player;
  audio::OfflineSoundDevice device;
  audio::Stream stream;
  EXPECT_FALSE(stream.startSong(player, *module));  // nothing open yet
  EXPECT_EQ(stream.pcmRing(), nullptr);

  music::startPlayer(player, *module, 44100);
  std::vector<float> mix(5000 * 2);
  music::render(player, mix.data(), 5000);  // part way into the song at another rate
  ASSERT_TRUE(stream.openAudio(device, 48000));
  ASSERT_TRUE(stream.startSong(player, *module));
  EXPECT_EQ(player.outputRate, 48000);
  EXPECT_EQ(player.framesPerTick, 960);  // 125 BPM
  EXPECT_EQ(player.ramp.rampLength, 139);
  // From the start: the pre-fill alone, 100 blocks of 960 frames, has been rendered.
  const int64_t ticks = int64_t{player.orderPosition} * kRows + player.row + 1;
  EXPECT_EQ(ticks * 960 - player.framesLeftInTick, 100 * 960);
  stream.stopSong();
  stream.stopSong();  // harmless twice
}

// The pre-fill is the player's render, block by block, converted into place: block 0
// starts with a tick, the second tick falls at frame 882 of block 0, so block 1 starts
// with the 880 frames left of it, and so on around the ring.
TEST(AudioStream, RingHoldsThePlayersFramesBlockAfterBlock) {
  StartedStream s(builtInSong());
  ASSERT_TRUE(s.started);
  audio::Stream& stream = s.stream;
  music::Player& player = s.player;
  audio::OfflineSoundDevice& device = s.device;
  EXPECT_EQ(device.ring(), stream.pcmRing());
  EXPECT_EQ(device.ringBytes(), 88400u * 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.mixBuffer()) % 16, 0u);
  EXPECT_EQ(stream.blockCursor(), 0);
  EXPECT_FALSE(stream.feederRunning());  // the offline device starts no thread
  EXPECT_EQ(player.framesLeftInTick, kFramesPerTick * 101 - 88400);

  music::Player reference;
  music::startPlayer(reference, *s.module, 44100);
  std::vector<float> mix(884 * 2);
  std::vector<int16_t> block(884 * 2);
  for (int32_t k = 0; k < 100; ++k) {
    music::render(reference, mix.data(), 884);
    audio::convertBlock(block.data(), mix.data(), 884);
    for (int32_t i = 0; i < 884 * 2; ++i) {
      ASSERT_EQ(stream.pcmRing()[k * 884 * 2 + i], block[i]) << "block " << k << " value " << i;
    }
  }
}

// The block the device plays at a true (never wrapping) count of bytes played.
int32_t playingBlock(uint64_t bytesPlayed) {
  return static_cast<int32_t>(bytesPlayed / 4 % 88400 / 884);
}

TEST(AudioStream, FeederRendersTheBlocksTheDeviceHasPlayed) {
  StartedStream s(clockModule());
  ASSERT_TRUE(s.started);
  audio::Stream& stream = s.stream;
  music::Player& player = s.player;
  audio::OfflineSoundDevice& device = s.device;
  EXPECT_EQ(framesRendered(player), 100 * 884);  // the pre-fill
  const uint64_t blockBytes = 884 * 4;
  const uint64_t wrap = uint64_t{1} << 32;

  // Counts of bytes played as they truly are; the device reports them in 32 bits.
  struct Step {
    uint64_t bytesPlayed;
    int32_t cursorAfter;
    int blocksRendered;
  } steps[] = {
      {5 * blockBytes + 40, 5, 5},                 // device in block 5, cursor at 0
      {5 * blockBytes + 900, 5, 0},                // still in block 5: nothing to do
      {100 * blockBytes + 3 * blockBytes, 3, 98},  // a stall of most of a ring
      {wrap - 4, 40, 37},                          // many rings on: the blocks in between
      {wrap + 16, 40, 0},                          // the counter wrapped: still in block 40
      {wrap + 16 + 3 * blockBytes, 43, 3},         // and on from there
  };
  for (const Step& step : steps) {
    const int64_t before = framesRendered(player);
    device.setPosition(static_cast<uint32_t>(step.bytesPlayed));
    stream.feedPlayedBlocks();
    EXPECT_EQ(stream.blockCursor(), playingBlock(step.bytesPlayed)) << step.bytesPlayed;
    EXPECT_EQ(stream.blockCursor(), step.cursorAfter) << step.bytesPlayed;
    EXPECT_EQ(framesRendered(player) - before, step.blocksRendered * 884) << step.bytesPlayed;
  }
  stream.stopSong();
  EXPECT_EQ(stream.mixBuffer(), nullptr);
  EXPECT_EQ(stream.currentPlayer(), nullptr);
  EXPECT_EQ(device.ring(), nullptr) << "the device let go of the ring";
  EXPECT_NE(stream.pcmRing(), nullptr);  // kept for the next song
  const int64_t stopped = framesRendered(player);
  const int32_t cursor = stream.blockCursor();
  device.setPosition(50 * blockBytes);
  stream.feedPlayedBlocks();  // nothing plays: renders nothing
  stream.fillBlock();
  EXPECT_EQ(framesRendered(player), stopped);
  EXPECT_EQ(stream.blockCursor(), cursor);
}

// An intro left running for a day: the 32-bit counter wraps every 6 h 45 min, and 2^32
// bytes is no whole number of rings. Across three wraps, polled every 5 ms (880 or 884
// bytes), the feeder stays on the block the device truly plays and renders exactly the
// blocks it has finished: a block rewritten while it plays, or a jump of the song, would
// show as a cursor past the playing block or as frames rendered that were never played.
// Between wraps the clock skips whole rings, which leaves the place in the ring as it is.
TEST(AudioStream, FeederFollowsTheRingAcrossCounterWraps) {
  StartedStream s(clockModule());
  ASSERT_TRUE(s.started);
  audio::Stream& stream = s.stream;
  music::Player& player = s.player;
  audio::OfflineSoundDevice& device = s.device;
  const uint64_t ringBytes = 88400 * 4;
  const uint64_t wrap = uint64_t{1} << 32;

  uint64_t bytesPlayed = 0;  // the true count, which never wraps
  int64_t blocksPlayed = 0;  // blocks the device has finished, counted from the truth
  int polls = 0;
  const auto poll = [&](uint64_t to) {
    const int32_t before = playingBlock(bytesPlayed);
    const int64_t framesBefore = framesRendered(player);
    bytesPlayed = to;
    device.setPosition(static_cast<uint32_t>(bytesPlayed));
    stream.feedPlayedBlocks();
    const int32_t playing = playingBlock(bytesPlayed);
    const int32_t finished = (playing - before + 100) % 100;
    blocksPlayed += finished;
    ++polls;
    ASSERT_EQ(stream.blockCursor(), playing) << "at byte " << bytesPlayed;
    ASSERT_EQ(framesRendered(player) - framesBefore, finished * 884) << "at byte " << bytesPlayed;
  };
  for (uint64_t wraps = 1; wraps <= 3; ++wraps) {
    // Whole rings up to about a ring before the wrap: nothing moves within the ring.
    const uint64_t skip = (wraps * wrap - ringBytes - bytesPlayed) / ringBytes * ringBytes;
    poll(bytesPlayed + skip);
    if (HasFatalFailure()) return;
    while (bytesPlayed < wraps * wrap + ringBytes) {
      poll(bytesPlayed + (polls % 2 == 0 ? 880 : 884));
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(bytesPlayed, 3 * wrap);
  EXPECT_GT(blocksPlayed, 3 * 2 * 100);  // two rings around each wrap, block by block
}

// An output whose clock moves only when the feeder sleeps between its polls, each of which
// then plays 5 ms; the feeder itself runs on a real thread. Output and runner in one, so
// the sleep can move the position.
class VirtualClockOutput final : public audio::SoundDevice, public audio::FeederRunner {
 public:
  bool open(int32_t framesPerSecond) override {
    bytesPerMillisecond_ = static_cast<uint32_t>(framesPerSecond) * 4 / 1000;
    return true;
  }
  void close() override {}
  void play(int16_t*, uint32_t) override { bytes_.store(0); }
  void stop() override {}
  uint32_t position() override { return bytes_.load(); }

  bool start(void (*body)(void*), void* context) override { return runner_.start(body, context); }
  void join() override { runner_.join(); }
  void sleepMilliseconds(uint32_t milliseconds) override {
    bytes_.fetch_add(milliseconds * bytesPerMillisecond_);
    std::this_thread::yield();
  }
  uint32_t bytes() const { return bytes_.load(); }

 private:
  std::atomic<uint32_t> bytes_{0};
  uint32_t bytesPerMillisecond_ = 0;
  audio::StdThreadRunner runner_;
};

// Without a runner nothing feeds the ring behind the caller's back, whatever the device.
TEST(AudioStream, OnlyARunnerStartsAFeederThread) {
  const music::LoadedModule module = clockModule();
  ASSERT_NE(module, nullptr);
  VirtualClockOutput output;
  music::Player player;
  audio::Stream stream;
  ASSERT_TRUE(stream.openAudio(output, 44100));
  ASSERT_TRUE(stream.startSong(player, *module));
  EXPECT_FALSE(stream.feederRunning());
  stream.stopSong();
  ASSERT_TRUE(stream.openAudio(output, 44100, &output));
  ASSERT_TRUE(stream.startSong(player, *module));
  EXPECT_TRUE(stream.feederRunning());
  stream.closeAudio();
  EXPECT_FALSE(stream.feederRunning());
}

TEST(AudioStream, StopAndRestartWhileTheFeederRuns) {
  const music::LoadedModule module = clockModule();
  ASSERT_NE(module, nullptr);
  VirtualClockOutput clock;
  audio::Stream stream;
  ASSERT_TRUE(stream.openAudio(clock, 44100, &clock));
  music::Player player;
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(stream.startSong(player, *module));
    EXPECT_TRUE(stream.feederRunning());
    // Let the feeder go round the ring a few times (bounded in real time).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const uint32_t target = (round == 3 ? 0u : 3u) * 88400 * 4;
    while (clock.bytes() < target && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    stream.stopSong();
    // Joined: the player is the main thread's again and no longer moves.
    EXPECT_FALSE(stream.feederRunning());
    EXPECT_EQ(stream.mixBuffer(), nullptr);
    const int64_t frames = framesRendered(player);
    EXPECT_EQ(frames % 884, 0);
    EXPECT_GE(frames, 100 * 884);
    if (round < 3) {
      EXPECT_GT(frames, 300 * 884);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(framesRendered(player), frames);
  }
  stream.closeAudio();
  EXPECT_EQ(stream.pcmRing(), nullptr);
}

// The runner starts the body with its context on a thread of its own, after the step that
// raises its priority; one thread at a time, and a join is harmless when none runs.
TEST(StdThreadRunner, RunsTheBodyOnItsOwnThreadAfterItsFirstStep) {
  static std::atomic<int> steps{0};
  static std::thread::id stepThread;
  steps.store(0);
  audio::StdThreadRunner runner([] {
    stepThread = std::this_thread::get_id();
    steps.fetch_add(1);
  });
  struct Seen {
    std::thread::id thread;
    int stepsBefore = -1;
  } seen;
  const auto body = [](void* context) {
    auto* s = static_cast<Seen*>(context);
    s->thread = std::this_thread::get_id();
    s->stepsBefore = steps.load();
  };
  ASSERT_TRUE(runner.start(body, &seen));
  EXPECT_FALSE(runner.start(body, &seen)) << "one feeder at a time";
  runner.join();
  EXPECT_EQ(seen.stepsBefore, 1);
  EXPECT_EQ(seen.thread, stepThread);
  EXPECT_NE(seen.thread, std::this_thread::get_id());
  runner.join();  // harmless when none runs
  EXPECT_FALSE(runner.start(nullptr, nullptr));
}

}  // namespace
