#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/voice.h"
#include "music/channel.h"
#include "music/module.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/voice_control.h"
#include "music/xm_loader.h"
#include "test_samples.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr uint32_t kHalf = 0x80000000u;

class MixerTest : public ::testing::Test {
 protected:
  // The voices live in a player, so that voice control can drive them where a test
  // needs it; the mixer itself sees only the voice table and the ramp length.
  void SetUp() override {
    player.module = &module;
    player.outputRate = 44100;
    player.globalVolume = 64;
    player.ramp = mixer::rampLengthFor(44100);
    music::resetVoiceTable(player);
  }

  // Voice 0 playing `sample` forward at 1.0 with settled gains (no ramp pending).
  mixer::Voice& play(const mixer::Sample& sample, int32_t left = 255, int32_t right = 255) {
    mixer::Voice& voice = voiceTable[0];
    voice.sample = &sample;
    voice.direction = mixer::PlayDirection::kForward;
    voice.step = mixer::SamplePosition::ofWhole(1);
    voice.leftVolume = voice.seenLeftVolume = left;
    voice.rightVolume = voice.seenRightVolume = right;
    voice.rampLeft = left * 256;
    voice.rampRight = right * 256;
    return voice;
  }

  mixer::Voice& play(const TestSample& sample, int32_t left = 255, int32_t right = 255) {
    return play(sample.sample, left, right);
  }

  std::vector<float> mix(int32_t frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    mixer::mixVoices(player.voiceTable, player.ramp, out.data(), frames);
    return out;
  }

  music::Module module{};
  music::Player player;
  mixer::Voice* voiceTable = player.voiceTable;
};

TEST_F(MixerTest, RampLengthFollowsTheOutputRate) {
  const int32_t cases[][2] = {{44100, 128}, {48000, 139}, {22050, 64}, {100, 1}};
  for (const auto& c : cases) {
    const mixer::RampLength ramp = mixer::rampLengthFor(c[0]);
    EXPECT_EQ(ramp.rampLength, c[1]);
    EXPECT_EQ(ramp.rampLengthReciprocal, 1.0f / static_cast<float>(c[1]));
  }
}

TEST_F(MixerTest, NewNoteRampsFromSilenceToItsTargetsIn128Frames) {
  TestSample sample(constantFrames(1000, 10000), mixer::LoopMode::kNone);
  mixer::Voice& voice = play(sample, 100, 100);
  voice.rampLeft = voice.rampRight = 0;
  voice.seenLeftVolume = voice.seenRightVolume = 0;

  const std::vector<float> out = mix(200);
  EXPECT_EQ(out[0], 0.0f);  // the first frame uses the start gain
  for (int k = 0; k < 128; ++k) {
    const double gain = k * 100.0 / (255.0 * 128.0);
    EXPECT_NEAR(out[2 * k], 10000.0 * gain, 1e-3) << k;
    EXPECT_EQ(out[2 * k], out[2 * k + 1]) << k;
  }
  const float settled = static_cast<float>(10000.0 * static_cast<double>(100 * (1.0f / 255.0f)));
  for (int k = 128; k < 200; ++k) EXPECT_EQ(out[2 * k], settled) << k;
  EXPECT_EQ(voice.rampLeft, 25600);
  EXPECT_EQ(voice.rampRight, 25600);
  EXPECT_EQ(voice.rampFramesLeft, 0);
  EXPECT_EQ(voice.rampLeftStep, 0.0f);
}

// 100 frames into the 128-frame ramp from 0 to 100 the gain stands at 100 x 100 / 128 =
// 78.125, 20000 in 1/(255 x 256) units; the next run plays the last 28 frames as one
// uninterrupted run of 128 frames does.
TEST_F(MixerTest, RampCarriesOverIntoTheNextRun) {
  TestSample sample(constantFrames(1000, 10000), mixer::LoopMode::kNone);
  mixer::Voice& voice = play(sample, 100, 100);
  voice.rampLeft = voice.rampRight = 0;
  mix(100);
  EXPECT_EQ(voice.rampFramesLeft, 28);
  EXPECT_EQ(voice.rampLeft, 20000);
  EXPECT_EQ(voice.rampRight, 20000);

  const std::vector<float> carried = mix(28);
  EXPECT_NEAR(carried[0], 10000.0 * 78.125 / 255.0, 0.01);
  EXPECT_EQ(voice.rampFramesLeft, 0);
  EXPECT_EQ(voice.rampLeft, 25600);

  SetUp();
  mixer::Voice& whole = play(sample, 100, 100);
  whole.rampLeft = whole.rampRight = 0;
  const std::vector<float> once = mix(128);
  for (int k = 0; k < 28; ++k) EXPECT_NEAR(carried[2 * k], once[2 * (100 + k)], 0.01) << k;
}

TEST_F(MixerTest, ChangedTargetRestartsAFullRampFromTheCurrentGains) {
  TestSample sample(constantFrames(1000, 10000), mixer::LoopMode::kNone);
  mixer::Voice& voice = play(sample, 100, 100);
  voice.rampLeft = voice.rampRight = 0;
  mix(50);  // 50 of the 128 frames toward 100: both gains at 39.0625
  voice.leftVolume = 200;
  mix(1);
  EXPECT_EQ(voice.rampFramesLeft, 127);
  EXPECT_EQ(voice.seenLeftVolume, 200);
  // Both sides start over from the whole part of their gain, 39, over a full 128 frames:
  // left to 200, right still to 100.
  EXPECT_FLOAT_EQ(voice.rampLeftStep, 161.0f / (255.0f * 128.0f));
  EXPECT_FLOAT_EQ(voice.rampRightStep, 61.0f / (255.0f * 128.0f));
  mix(127);
  EXPECT_EQ(voice.rampFramesLeft, 0);
  EXPECT_EQ(voice.rampLeft, 200 * 256);
  EXPECT_EQ(voice.rampRight, 100 * 256);

  // A side already at its target (in whole 1/255 steps) gets no step.
  SetUp();
  mixer::Voice& settled = play(sample, 100, 100);
  settled.rightVolume = 50;
  mix(1);
  EXPECT_EQ(settled.rampFramesLeft, 127);
  EXPECT_EQ(settled.rampLeftStep, 0.0f);
  EXPECT_LT(settled.rampRightStep, 0.0f);
}

// A new note on a sounding channel: the old sound fades out while the new one fades in,
// both over one ramp, so the sum of two equal sounds moves without a step.
TEST_F(MixerTest, HandOverCrossFadesWithoutAStep) {
  TestSample sample(constantFrames(4000, 8000), mixer::LoopMode::kForward, 0, 4000);
  mixer::Voice& old = play(sample, 63, 63);
  old.volume = 127;
  old.panning = 128;
  music::Channel channel{};
  channel.voice = 0;
  channel.volume = 64;
  channel.envelopeVolume = 64;
  channel.fadeVolume = 65536;
  channel.panning = 128;
  channel.envelopePanning = 32;
  channel.period = 1712;
  channel.requests = music::ChannelRequest::kStart | music::ChannelRequest::kVolume | music::ChannelRequest::kPanning |
                     music::ChannelRequest::kFrequency;
  music::updateVoice(player, channel, &sample.sample);
  ASSERT_EQ(channel.voice, 32);

  const std::vector<float> out = mix(200);
  const double settled = 8000.0 * static_cast<double>(63 * (1.0f / 255.0f));
  EXPECT_NEAR(out[0], settled, 1e-3);  // the old sound alone, the new one at gain 0
  for (int k = 1; k < 200; ++k) {
    EXPECT_NEAR(out[2 * k], settled, 0.05) << k;  // equal sounds: the fades add up
    EXPECT_LT(std::fabs(out[2 * k] - out[2 * k - 2]), 0.05f) << k;
  }
  EXPECT_EQ(voiceTable[0].rampLeft, 0);
  EXPECT_EQ(voiceTable[0].sample, &sample.sample);  // faded out within this run
  EXPECT_EQ(voiceTable[32].rampLeft, 63 * 256);
  // Handed over and silent, nothing raises the old voice again: the next run ends it.
  mix(1);
  EXPECT_EQ(voiceTable[0].sample, nullptr);
  EXPECT_EQ(voiceTable[32].sample, &sample.sample);
}

TEST_F(MixerTest, SilentVoiceAddsZerosWithoutARamp) {
  TestSample sample(constantFrames(100, 20000), mixer::LoopMode::kForward, 0, 100);
  mixer::Voice& voice = play(sample, 0, 0);
  const std::vector<float> out = mix(300);
  for (float value : out) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(voice.rampFramesLeft, 0);
  // Still its channel's voice, which a volume slide may raise again: it plays on.
  mix(10);
  EXPECT_EQ(voice.sample, &sample.sample);
  EXPECT_EQ(voice.position.whole(), 10);
}

TEST_F(MixerTest, NonLoopingSampleEndsAfterItsLastFrame) {
  std::vector<int16_t> frames;
  for (int k = 0; k < 10; ++k) frames.push_back(static_cast<int16_t>(1000 * (k + 1)));
  TestSample sample(frames, mixer::LoopMode::kNone);
  mixer::Voice& voice = play(sample);
  voice.step = mixer::SamplePosition::ofParts(1, kHalf);  // 1.5 samples per frame: the last frame reads the zero guard

  const std::vector<float> out = mix(20);
  // Positions 0, 1.5, ... 9.0 (7 frames); 10.5 would be past the end.
  for (int k = 0; k < 7; ++k) {
    const double at = 1.5 * k;
    const auto i = static_cast<size_t>(at);
    const double expected = sample.values[i] + (at - i) * (sample.values[i + 1] - sample.values[i]);
    EXPECT_FLOAT_EQ(out[2 * k], static_cast<float>(expected)) << k;
  }
  for (int k = 7; k < 20; ++k) EXPECT_EQ(out[2 * k], 0.0f) << k;
  EXPECT_EQ(voice.sample, nullptr);
  EXPECT_EQ(voice.position.whole(), 0);
}

TEST_F(MixerTest, NonLoopingSampleAtStepOneCoversItsLength) {
  TestSample sample(constantFrames(37, 300), mixer::LoopMode::kNone);
  play(sample);
  const std::vector<float> out = mix(50);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(out[2 * k], k < 37 ? 300.0f : 0.0f) << k;
}

TEST_F(MixerTest, EmptySampleEndsWithoutReadingData) {
  mixer::Voice& voice = play(music::EmptySample);
  const std::vector<float> out = mix(10);
  for (float value : out) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(voice.sample, nullptr);
}

TEST_F(MixerTest, ForwardLoopWrapsKeepingTheFraction) {
  std::vector<int16_t> frames(44);
  for (int k = 0; k < 44; ++k) frames[k] = static_cast<int16_t>(100 * k);
  TestSample sample(frames, mixer::LoopMode::kForward, 2, 40);
  mixer::Voice& voice = play(sample);
  voice.position = mixer::SamplePosition::ofParts(41, kHalf);
  voice.step = mixer::SamplePosition::ofParts(1, kHalf);

  // The guard after the loop repeats the loop's first value, so the wrap is seamless.
  const std::vector<float> out = mix(1);
  EXPECT_EQ(out[0], 2150.0f);
  EXPECT_EQ(voice.position.whole(), 3);
  EXPECT_EQ(voice.position.fraction(), 0u);
  EXPECT_EQ(voice.direction, mixer::PlayDirection::kForward);
}

TEST_F(MixerTest, PingPongReflectsOneUnitBelowTheMirror) {
  TestSample sample(constantFrames(30, 500), mixer::LoopMode::kPingPong, 10, 10);
  mixer::Voice& voice = play(sample);
  voice.position = mixer::SamplePosition::ofParts(19, kHalf);
  mix(1);
  EXPECT_EQ(voice.position.whole(), 19);
  EXPECT_EQ(voice.position.fraction(), kHalf - 1);
  EXPECT_EQ(voice.direction, mixer::PlayDirection::kBackward);

  // Moving back it reaches the loop start and turns forward again.
  mix(10);
  EXPECT_EQ(voice.direction, mixer::PlayDirection::kForward);
  EXPECT_EQ(voice.position.whole(), 10);
  EXPECT_EQ(voice.position.fraction(), kHalf);
}

TEST_F(MixerTest, PingPongTurningAtSampleZeroStaysInsideTheData) {
  // Landing exactly on a loop start of 0 leaves the position just before the data; the
  // next frame weighs that missing value by 2^-32 only.
  TestSample sample({4000, 8000, 12000, 16000}, mixer::LoopMode::kPingPong, 0, 4);
  mixer::Voice& voice = play(sample);
  voice.position = mixer::SamplePosition::ofWhole(2);
  voice.direction = mixer::PlayDirection::kBackward;
  const std::vector<float> out = mix(4);
  EXPECT_EQ(out[0], 12000.0f);
  EXPECT_EQ(out[2], 8000.0f);
  EXPECT_NEAR(out[4], 4000.0, 1e-3);
  EXPECT_NEAR(out[6], 8000.0, 1e-3);
  EXPECT_EQ(voice.direction, mixer::PlayDirection::kForward);
}

TEST_F(MixerTest, ShortPingPongLoopReflectsSeveralTimesPerFrame) {
  TestSample sample({0, 1000, 2000, 3000, 4000, 5000}, mixer::LoopMode::kPingPong, 2, 1);
  mixer::Voice& voice = play(sample);
  voice.position = mixer::SamplePosition::ofWhole(2);
  voice.step = mixer::SamplePosition::ofWhole(7);
  const std::vector<float> out = mix(100);
  for (int k = 0; k < 100; ++k) EXPECT_NEAR(out[2 * k], 2000.0, 1e-3) << k;
  EXPECT_EQ(voice.position.whole(), 2);
}

// The loop wrap played one loop length or one mirror at a time; the mixer now takes it in
// one step. This is the old way, frame by frame, with the mixer's interpolation and
// settled gains: the reference the mixer must match bit for bit.
struct SteppedVoice {
  int64_t position;  // 32.32, in SamplePosition units
  mixer::PlayDirection direction;
};

constexpr int64_t kOne = mixer::SamplePosition::kOneSample;

bool pastBoundary(const SteppedVoice& v, int64_t loopStart, int64_t loopEnd) {
  return v.direction == mixer::PlayDirection::kBackward ? v.position <= loopStart : v.position >= loopEnd;
}

void wrapOneAtATime(SteppedVoice& v, int64_t loopStart, int64_t loopEnd, mixer::LoopMode mode) {
  constexpr int kShift = mixer::SamplePosition::kFractionBits;
  if (mode == mixer::LoopMode::kForward) {
    do {
      v.position -= loopEnd - loopStart;
    } while ((v.position >> kShift) >= (loopEnd >> kShift));
    return;
  }
  bool atEnd = v.direction != mixer::PlayDirection::kBackward;
  for (;;) {
    if (atEnd) {
      v.position = loopEnd - (v.position - loopEnd) - 1;
      v.direction = mixer::PlayDirection::kBackward;
      if ((v.position >> kShift) >= (loopStart >> kShift)) return;
    } else {
      v.position = loopStart + (loopStart - v.position) - 1;
      v.direction = mixer::PlayDirection::kForward;
      if ((v.position >> kShift) < (loopEnd >> kShift)) return;
    }
    atEnd = !atEnd;
  }
}

// One run of `frames` frames: a frame at a boundary waits for the wrap (as often as it
// takes), and a run that ends on a boundary wraps once, as the chunked mixer does.
void mixStepped(SteppedVoice& v, const mixer::Sample& sample, int64_t step, float leftGain,
                float rightGain, float* out, int32_t frames) {
  const int64_t loopStart = int64_t{sample.loopStart} * kOne;
  const int64_t loopEnd = loopStart + int64_t{sample.loopLength} * kOne;
  for (int32_t k = 0; k < frames; ++k) {
    while (pastBoundary(v, loopStart, loopEnd)) {
      wrapOneAtATime(v, loopStart, loopEnd, sample.loopMode);
    }
    const int32_t index = mixer::SamplePosition::wholeOf(v.position);
    const double weight = static_cast<double>(mixer::SamplePosition::fractionOf(v.position)) / static_cast<double>(kOne);
    const double s0 = index >= 0 ? sample.data[index] : 0.0;
    const double s1 = index + 1 >= 0 ? sample.data[index + 1] : 0.0;
    const double value = s0 + weight * (s1 - s0);
    out[2 * k] = static_cast<float>(static_cast<double>(out[2 * k]) + value * leftGain);
    out[2 * k + 1] = static_cast<float>(static_cast<double>(out[2 * k + 1]) + value * rightGain);
    v.position += v.direction == mixer::PlayDirection::kBackward ? -step : step;
  }
  if (pastBoundary(v, loopStart, loopEnd)) wrapOneAtATime(v, loopStart, loopEnd, sample.loopMode);
}

// Every loop the mixer plays in real time, short and long, forward and ping-pong, from
// either direction and from before the loop, at steps from a sliver to the fastest a
// voice can go: output, position and direction match the old wrap exactly after every run.
TEST_F(MixerTest, LoopWrapInOneStepMatchesTheWrapOneLengthAtATime) {
  const uint32_t loopLengths[] = {1, 2, 3, 4, 7, 64};
  const uint32_t loopStarts[] = {0, 5};
  const int64_t one = kOne;
  const int64_t steps[] = {0x10000000, 0x80000001,           one,
                           one + 1,    one + one / 2,        2 * one - 1,
                           2 * one,    3 * one + 0x9E3779B9, 7 * one + 0x40000000,
                           64 * one,   100 * one + 12345,    256 * one - 1};
  const int32_t runs[] = {1, 2, 37, 128, 132};
  const int32_t left = 255;
  const int32_t right = 100;
  const float leftGain = static_cast<float>(left * (1.0f / 255.0f));
  const float rightGain = static_cast<float>(right * (1.0f / 255.0f));

  for (const mixer::LoopMode mode : {mixer::LoopMode::kForward, mixer::LoopMode::kPingPong}) {
    for (const uint32_t loopLength : loopLengths) {
      for (const uint32_t loopStart : loopStarts) {
        std::vector<int16_t> frames(loopStart + loopLength + 3);
        uint32_t noise = 2463534242u + loopLength * 7 + loopStart;
        for (int16_t& value : frames) {
          noise ^= noise << 13;
          noise ^= noise >> 17;
          noise ^= noise << 5;
          value = static_cast<int16_t>(noise);
        }
        const TestSample sample(frames, mode, loopStart, loopLength);
        const int64_t start = int64_t{loopStart} * kOne;
        const int64_t end = start + int64_t{loopLength} * kOne;
        constexpr mixer::PlayDirection kForward = mixer::PlayDirection::kForward;
        constexpr mixer::PlayDirection kBackward = mixer::PlayDirection::kBackward;
        struct Start {
          int64_t position;
          mixer::PlayDirection direction;
        };
        std::vector<Start> starts = {{0, kForward}, {start + 0x9E3779B9, kForward}, {end - 1, kForward}};
        if (mode == mixer::LoopMode::kPingPong) {
          starts.push_back({end - 1, kBackward});
          starts.push_back({start + 0x12345678, kBackward});
          starts.push_back({start - 1, kForward});  // just turned at the start
        }
        for (const Start& from : starts) {
          for (const int64_t step : steps) {
            SCOPED_TRACE(testing::Message()
                         << (mode == mixer::LoopMode::kForward ? "forward" : "ping-pong") << " loop "
                         << loopStart << "+" << loopLength << ", step " << step << ", from "
                         << from.position << " direction " << static_cast<int>(from.direction));
            SetUp();
            mixer::Voice& voice = play(sample, left, right);
            voice.position = mixer::SamplePosition{from.position};
            voice.direction = from.direction;
            voice.step = mixer::SamplePosition{step};
            SteppedVoice stepped{from.position, from.direction};
            for (const int32_t run : runs) {
              const std::vector<float> out = mix(run);
              std::vector<float> want(static_cast<size_t>(run) * 2, 0.0f);
              mixStepped(stepped, sample.sample, step, leftGain, rightGain, want.data(), run);
              for (size_t k = 0; k < want.size(); ++k) {
                ASSERT_EQ(out[k], want[k]) << "value " << k << " of a run of " << run;
              }
              ASSERT_EQ(voice.sample, &sample.sample);
              ASSERT_EQ(voice.position.units, stepped.position);
              ASSERT_EQ(voice.direction, stepped.direction);
            }
          }
        }
      }
    }
  }
}

// Every path the mixer can take on this machine, narrowest last; the widest is restored
// when the test ends.
constexpr mixer::MixerPaths kEveryPath[] = {mixer::MixerPaths::kBest, mixer::MixerPaths::kAvx2, mixer::MixerPaths::kPlain};

struct PathLimit {
  explicit PathLimit(mixer::MixerPaths widest) { mixer::limitMixerPaths(widest); }
  ~PathLimit() { mixer::limitMixerPaths(mixer::MixerPaths::kBest); }
  PathLimit(const PathLimit&) = delete;
  PathLimit& operator=(const PathLimit&) = delete;
};

const char* pathName(mixer::MixerPaths paths) {
  return paths == mixer::MixerPaths::kBest ? "widest paths" : paths == mixer::MixerPaths::kAvx2 ? "up to AVX2" : "plain";
}

// Long runs at settled gains, the mixer's bulk: full-scale values (the widest sample
// differences), fractions that fill all 32 bits, steps from a sliver to past the widest
// group of frames one load can serve, both directions, and several voices summed onto one
// another, at run lengths around the mixer's groups of frames, on every path. Output and
// positions match the one-frame formula bit for bit.
TEST_F(MixerTest, LongSettledRunsMatchTheOneFrameFormula) {
  std::vector<int16_t> frames(6000);
  uint32_t noise = 88172645u;
  for (size_t k = 0; k < frames.size(); ++k) {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    // Stretches that jump between the extremes, and noise in between.
    frames[k] = (k / 50) % 3 == 0 ? (k % 2 == 0 ? int16_t{-32768} : int16_t{32767}) : static_cast<int16_t>(noise);
  }
  // A ping-pong loop over nearly all of it, so that a voice can play backward too.
  const TestSample sample(frames, mixer::LoopMode::kPingPong, 1, 5990);
  const int64_t one = kOne;
  struct VoiceCase {
    int64_t position;  // 32.32
    mixer::PlayDirection direction;
    int64_t step;  // 32.32
    int32_t left;
    int32_t right;
  };
  constexpr mixer::PlayDirection kForward = mixer::PlayDirection::kForward;
  constexpr mixer::PlayDirection kBackward = mixer::PlayDirection::kBackward;
  const VoiceCase voices[] = {{100 * one + 0xFFFFFFFF, kForward, one / 3 + 7, 255, 17},
                              {4000 * one + 0x9E3779B9, kBackward, one + 0x87654321, 64, 255},
                              {2 * one + 1, kForward, 3 * one + 0x0F0F0F0F, 508, 1},
                              {3000 * one + 5, kForward, 1, 200, 200},  // a sliver
                              {5000 * one, kBackward, 30 * one / 7, 90, 31},  // eight frames in 32 words
                              {1000 * one + 0x12345678, kForward, 30 * one / 7 + 1, 31, 90},  // one more unit
                              {2500 * one, kBackward, 9 * one + 0xFEDCBA98, 7, 250}};
  const int32_t runs[] = {1, 3, 4, 5, 7, 8, 9, 127, 128, 129, 131, 257, 700};

  for (const mixer::MixerPaths paths : kEveryPath) {
    SCOPED_TRACE(pathName(paths));
    const PathLimit limit(paths);
    SetUp();
    std::vector<SteppedVoice> stepped;
    for (size_t slot = 0; slot < std::size(voices); ++slot) {
      const VoiceCase& c = voices[slot];
      mixer::Voice& voice = voiceTable[slot];
      voice.sample = &sample.sample;
      voice.leftVolume = voice.seenLeftVolume = c.left;
      voice.rightVolume = voice.seenRightVolume = c.right;
      voice.rampLeft = c.left * 256;
      voice.rampRight = c.right * 256;
      voice.position = mixer::SamplePosition{c.position};
      voice.direction = c.direction;
      voice.step = mixer::SamplePosition{c.step};
      stepped.push_back({c.position, c.direction});
    }
    for (const int32_t run : runs) {
      SCOPED_TRACE(testing::Message() << "run of " << run);
      const std::vector<float> out = mix(run);
      std::vector<float> want(static_cast<size_t>(run) * 2, 0.0f);
      for (size_t slot = 0; slot < std::size(voices); ++slot) {
        const VoiceCase& c = voices[slot];
        mixStepped(stepped[slot], sample.sample, c.step, static_cast<float>(c.left * (1.0f / 255.0f)),
                   static_cast<float>(c.right * (1.0f / 255.0f)), want.data(), run);
      }
      for (size_t k = 0; k < want.size(); ++k) ASSERT_EQ(out[k], want[k]) << "value " << k;
      for (size_t slot = 0; slot < std::size(voices); ++slot) {
        ASSERT_EQ(voiceTable[slot].position.units, stepped[slot].position) << slot;
        ASSERT_EQ(voiceTable[slot].direction, stepped[slot].direction) << slot;
      }
    }
  }
}

// Ramps on every path reach the same gains frame by frame: the widest path works each
// frame's gain out from the start instead of adding the step after every frame, which must
// come to the same numbers. Steps of one unit and of the whole range, up and down, from
// gains that are not whole units, at the shortest and the longest ramps the output rates
// give, over runs that end inside and after the ramp.
TEST_F(MixerTest, RampsReachTheSameGainsOnEveryPath) {
  std::vector<int16_t> frames(4000);
  for (size_t k = 0; k < frames.size(); ++k) frames[k] = static_cast<int16_t>((k * 7919) % 65536 - 32768);
  const TestSample sample(frames, mixer::LoopMode::kForward, 10, 3980);
  struct RampCase {
    int32_t rampLeft;  // starting gains x 256
    int32_t rampRight;
    int32_t left;  // targets
    int32_t right;
  };
  const RampCase ramps[] = {{0, 0, 255, 1}, {255 * 256, 256, 0, 0}, {100 * 256 + 77, 3, 101, 508},
                            {508 * 256, 129, 507, 1}, {12345, 54321, 37, 200}};
  const int32_t rates[] = {8000, 44100, 192000};
  const int32_t runs[] = {1, 7, 8, 9, 100, 600};
  for (const int32_t rate : rates) {
    for (const RampCase& r : ramps) {
      std::vector<std::vector<float>> outputs;
      for (const mixer::MixerPaths paths : kEveryPath) {
        const PathLimit limit(paths);
        SetUp();
        player.ramp = mixer::rampLengthFor(rate);
        mixer::Voice& voice = play(sample, r.left, r.right);
        voice.seenLeftVolume = voice.seenRightVolume = -1;  // new targets: a ramp starts
        voice.rampLeft = r.rampLeft;
        voice.rampRight = r.rampRight;
        voice.step = mixer::SamplePosition::ofParts(1, 0x6A09E667);
        std::vector<float> all;
        for (const int32_t run : runs) {
          const std::vector<float> out = mix(run);
          all.insert(all.end(), out.begin(), out.end());
        }
        outputs.push_back(std::move(all));
      }
      for (size_t path = 1; path < outputs.size(); ++path) {
        for (size_t k = 0; k < outputs[0].size(); ++k) {
          ASSERT_EQ(outputs[path][k], outputs[0][k])
              << pathName(kEveryPath[path]) << " at " << rate << " Hz, ramp from " << r.rampLeft << ", value " << k;
        }
      }
    }
  }
}

#if defined(__linux__)
// The wide paths load the words a group of frames spans in one go. Here the sample's data
// ends where readable memory ends: the word after the last frame (which the interpolation
// of the last frame reads) is the last one before a page that cannot be read. Voices play
// to the very end, forward to the sample's end and backward from a ping-pong loop's end, at
// steps small and large, on every path, with the one-frame formula's output. A load past
// the word after the data would end the test with a fault.
TEST_F(MixerTest, GroupLoadsStopAtTheWordAfterTheData) {
  const auto pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* pages = mmap(nullptr, 2 * pageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(pages) + pageBytes, pageBytes, PROT_NONE), 0);
  constexpr uint32_t kLength = 300;
  auto* data = reinterpret_cast<int16_t*>(static_cast<char*>(pages) + pageBytes) - (kLength + 1);
  for (uint32_t k = 0; k <= kLength; ++k) data[k] = static_cast<int16_t>(k * 997 % 4001 - 2000);
  const int64_t one = kOne;
  const int64_t steps[] = {one / 7, one + 0x10000, 3 * one + 0x55555555, 30 * one / 7, 5 * one + 1};
  for (const mixer::LoopMode mode : {mixer::LoopMode::kNone, mixer::LoopMode::kPingPong}) {
    mixer::Sample sample{};
    sample.data = data;
    sample.length = kLength;
    sample.loopStart = mode == mixer::LoopMode::kPingPong ? 100 : 0;
    sample.loopLength = kLength - sample.loopStart;
    sample.loopMode = mode;
    sample.bitsPerSample = 16;
    for (const mixer::MixerPaths paths : kEveryPath) {
      const PathLimit limit(paths);
      for (const int64_t step : steps) {
        SCOPED_TRACE(testing::Message() << pathName(paths) << ", step " << step << ", mode "
                                        << static_cast<int>(mode));
        SetUp();
        mixer::Voice& voice = play(sample, 200, 100);
        voice.position = mixer::SamplePosition::ofWhole(kLength - 40);
        voice.step = mixer::SamplePosition{step};
        SteppedVoice stepped{mixer::SamplePosition::ofWhole(kLength - 40).units, mixer::PlayDirection::kForward};
        const int32_t run = 400;
        const std::vector<float> out = mix(run);
        std::vector<float> want(static_cast<size_t>(run) * 2, 0.0f);
        if (mode == mixer::LoopMode::kPingPong) {
          mixStepped(stepped, sample, step, 200 * (1.0f / 255.0f), 100 * (1.0f / 255.0f), want.data(), run);
        } else {
          // Without a loop the voice sounds until it reaches the sample's end.
          const auto sounding = static_cast<int32_t>(((int64_t{40} << 32) + step - 1) / step);
          mixStepped(stepped, sample, step, 200 * (1.0f / 255.0f), 100 * (1.0f / 255.0f), want.data(), sounding);
        }
        for (size_t k = 0; k < want.size(); ++k) ASSERT_EQ(out[k], want[k]) << "value " << k;
      }
    }
  }
  munmap(pages, 2 * pageBytes);
}
#endif

// The corpus songs, whose voices take every kind of run, loop and ramp, sound the same
// on every path: the first seconds of each, through the player as the intro plays them.
TEST(MixerPathsTest, EveryPathRendersTheCorpusSongsAlike) {
  const std::filesystem::path songs = std::filesystem::path(QUORREL_SHARED_DIR) / "xm-corpus" / "songs";
  if (!std::filesystem::is_directory(songs)) {
    GTEST_SKIP() << "no corpus songs: " << songs.string() << " is absent, so the paths were not compared";
  }
  constexpr int32_t kBlock = 884;
  constexpr int32_t kBlocks = 50 * 6;  // six seconds
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(songs)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const music::LoadedModule module = music::moduleOrNull(music::loadSongBytes(bytes));
    if (module == nullptr) continue;
    std::vector<float> widest;
    for (const mixer::MixerPaths paths : kEveryPath) {
      const PathLimit limit(paths);
      auto player = std::make_unique<music::Player>();
      music::startPlayer(*player, *module, 44100);
      std::vector<float> out(static_cast<size_t>(kBlock) * 2 * kBlocks);
      for (int32_t block = 0; block < kBlocks; ++block) {
        music::render(*player, out.data() + static_cast<size_t>(block) * kBlock * 2, kBlock);
      }
      if (paths == mixer::MixerPaths::kBest) {
        widest = std::move(out);
        continue;
      }
      const auto differs = std::mismatch(out.begin(), out.end(), widest.begin());
      EXPECT_TRUE(differs.first == out.end())
          << entry.path().filename().string() << " " << pathName(paths) << ": value "
          << (differs.first - out.begin()) << " is " << *differs.first << ", not " << *differs.second;
    }
    ++compared;
  }
  EXPECT_GT(compared, 30) << "songs of the corpus that loaded";
}

// Voice control never sends a voice backward through a forward loop, but a voice handed
// to the mixer that way must not stall it: it plays on forward inside the loop.
TEST_F(MixerTest, ForwardLoopEnteredBackwardGoesOnForward) {
  TestSample sample(constantFrames(20, 500), mixer::LoopMode::kForward, 4, 3);
  mixer::Voice& voice = play(sample);
  voice.position = mixer::SamplePosition::ofWhole(6);
  voice.direction = mixer::PlayDirection::kBackward;
  voice.step = mixer::SamplePosition::ofWhole(2);
  const std::vector<float> out = mix(50);
  EXPECT_EQ(out[98], 500.0f);
  EXPECT_EQ(voice.direction, mixer::PlayDirection::kForward);
  EXPECT_GE(voice.position.whole(), 4);
  EXPECT_LT(voice.position.whole(), 7);
}

// Loop boundaries and ramp ends cut a run into many chunks; every frame must still be
// mixed exactly once.
TEST_F(MixerTest, LoopsAndRampsTogetherLoseNoFrames) {
  struct Case {
    mixer::LoopMode loopMode;
    uint32_t loopLength;
    uint32_t stepFraction;
  } cases[] = {{mixer::LoopMode::kForward, 3, 0xB3333333u},
               {mixer::LoopMode::kPingPong, 3, 0xB3333333u},
               {mixer::LoopMode::kForward, 1, 0x10000000u},
               {mixer::LoopMode::kPingPong, 5, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    SetUp();
    TestSample sample(constantFrames(8, 1000), c.loopMode, 2, c.loopLength);
    mixer::Voice& voice = play(sample, 100, 50);
    voice.rampLeft = voice.rampRight = 0;
    voice.step = mixer::SamplePosition::ofParts(0, c.stepFraction);

    std::vector<float> out;
    for (int run = 0; run < 4; ++run) {
      if (run == 1) voice.leftVolume = 30;  // re-plan inside the first ramp's run
      const std::vector<float> part = mix(221);
      out.insert(out.end(), part.begin(), part.end());
    }
    const float left = static_cast<float>(1000.0 * static_cast<double>(30 * (1.0f / 255.0f)));
    const float right = static_cast<float>(1000.0 * static_cast<double>(50 * (1.0f / 255.0f)));
    for (size_t k = 1; k < 350; ++k) EXPECT_GT(out[2 * k + 1], 0.0f) << k;
    for (size_t k = 350; k < out.size() / 2; ++k) {
      ASSERT_EQ(out[2 * k], left) << static_cast<int>(c.loopMode) << " frame " << k;
      ASSERT_EQ(out[2 * k + 1], right) << static_cast<int>(c.loopMode) << " frame " << k;
    }
    EXPECT_EQ(voice.sample, &sample.sample);
  }
}

TEST_F(MixerTest, VoicesAddInSlotOrderAndOnlyTheMixedOnesSound) {
  TestSample sample(constantFrames(100, 1000), mixer::LoopMode::kNone);
  // A table one voice longer than the mixed ones: the mixer must leave the extra one alone.
  std::vector<mixer::Voice> table(mixer::kMixedVoiceCount + 1);
  for (int slot : {0, 40, mixer::kMixedVoiceCount - 1, mixer::kMixedVoiceCount}) {
    mixer::Voice& voice = table[slot];
    voice.index = slot;
    voice.sample = &sample.sample;
    voice.step = mixer::SamplePosition::ofWhole(1);
    voice.leftVolume = voice.seenLeftVolume = 255;
    voice.rampLeft = 255 * 256;
  }
  std::vector<float> out(20, 0.0f);
  mixer::mixVoices(table.data(), player.ramp, out.data(), 10);
  EXPECT_EQ(out[0], 3000.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(table[mixer::kMixedVoiceCount].position.whole(), 0);
  EXPECT_EQ(table[mixer::kMixedVoiceCount - 1].position.whole(), 10);
}

TEST_F(MixerTest, LongRunStopsAtTheEndOfAHugeSample) {
  // 2^24 samples and more lie beyond what one block can reach; a caller's run far longer
  // than a block must still end the voice at its last sample.
  TestSample sample(constantFrames((1u << 24) + 1000, 100), mixer::LoopMode::kNone);
  mixer::Voice& voice = play(sample);
  voice.step = mixer::SamplePosition::ofWhole(255);
  const std::vector<float> out = mix(70000);
  const int32_t sounding = static_cast<int32_t>(((1u << 24) + 1000 + 254) / 255);
  EXPECT_EQ(out[2 * (sounding - 1)], 100.0f);
  EXPECT_EQ(out[2 * sounding], 0.0f);
  EXPECT_EQ(voice.sample, nullptr);
}

TEST_F(MixerTest, LoopBeyondTheDataIsNotPlayed) {
  TestSample sample(constantFrames(10, 1000), mixer::LoopMode::kForward, 4, 4);
  sample.sample.loopLength = 100;  // would read far past the data
  mixer::Voice& voice = play(sample);
  const std::vector<float> out = mix(10);
  for (float value : out) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(voice.sample, nullptr);
}

TEST_F(MixerTest, NothingHappensForEmptyRuns) {
  TestSample sample(constantFrames(10, 1000), mixer::LoopMode::kNone);
  mixer::Voice& voice = play(sample);
  float out[2] = {1.0f, 2.0f};
  mixer::mixVoices(voiceTable, player.ramp, out, 0);
  mixer::mixVoices(voiceTable, player.ramp, out, -5);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(voice.position.whole(), 0);
}

}  // namespace
