#include "music/voice_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "music/channel.h"
#include "music/module.h"
#include "music/player.h"
#include "tests/audio/test_samples.h"

using enum music::ChannelRequest;

namespace {

class VoiceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module = music::Module{};
    player.module = &module;
    player.outputRate = 44100;
    player.globalVolume = 64;
    music::resetVoiceTable(player);
    channel = music::Channel{};
    channel.voice = 3;
    channel.volume = 64;
    channel.envelopeVolume = 64;
    channel.fadeVolume = 65536;
    channel.panning = 128;
    channel.envelopePanning = 32;
  }

  void request(music::ChannelRequests requests, const mixer::Sample* sample = &music::EmptySample) {
    channel.requests = requests;
    music::updateVoice(player, channel, sample);
  }

  uint64_t fullStep(const mixer::Voice& voice) const {
    return static_cast<uint64_t>(voice.step.units);
  }

  music::Module module{};
  music::Player player;
  mixer::Voice* voiceTable = player.voiceTable;
  music::Channel channel{};
};

TEST_F(VoiceControlTest, NewNotesAlternateBetweenHomeAndPartnerSlots) {
  TestSample first(constantFrames(100, 1), mixer::LoopMode::kNone), second(constantFrames(100, 2), mixer::LoopMode::kNone),
      third(constantFrames(100, 3), mixer::LoopMode::kNone);

  // Idle voice: the sound starts in place, fading in from silence; no partner copy.
  request(kStart | kVolume | kPanning, &first.sample);
  EXPECT_EQ(channel.voice, 3);
  EXPECT_EQ(voiceTable[3].sample, &first.sample);
  EXPECT_EQ(voiceTable[3].leftVolume, 63);
  EXPECT_EQ(voiceTable[3].rampLeft, 0);
  EXPECT_EQ(voiceTable[35].sample, nullptr);

  // Still sounding: the channel moves on and the old sound keeps playing to fade out.
  voiceTable[3].position = mixer::SamplePosition::ofParts(77, 5);
  voiceTable[3].rampLeft = 63 * 256;
  request(kStart | kVolume | kPanning, &second.sample);
  EXPECT_EQ(channel.voice, 35);
  EXPECT_EQ(voiceTable[35].index, 35);
  EXPECT_EQ(voiceTable[35].sample, &second.sample);
  EXPECT_EQ(voiceTable[35].position.whole(), 0);
  EXPECT_EQ(voiceTable[35].position.fraction(), 0u);
  EXPECT_EQ(voiceTable[35].rampLeft, 0);
  EXPECT_EQ(voiceTable[35].leftVolume, 63);
  EXPECT_EQ(voiceTable[3].index, 3);
  EXPECT_EQ(voiceTable[3].sample, &first.sample);
  EXPECT_EQ(voiceTable[3].position.whole(), 77);
  EXPECT_EQ(voiceTable[3].position.fraction(), 5u);
  EXPECT_EQ(voiceTable[3].rampLeft, 63 * 256);  // fades from where it was
  EXPECT_EQ(voiceTable[3].volume, 0);
  EXPECT_EQ(voiceTable[3].leftVolume, 0);
  EXPECT_EQ(voiceTable[3].rightVolume, 0);

  // The next note moves back and overwrites the first slot.
  request(kStart, &third.sample);
  EXPECT_EQ(channel.voice, 3);
  EXPECT_EQ(voiceTable[3].sample, &third.sample);
  EXPECT_EQ(voiceTable[3].position.whole(), 0);
  EXPECT_EQ(voiceTable[35].sample, &second.sample);
  EXPECT_EQ(voiceTable[35].leftVolume, 0);
}

TEST_F(VoiceControlTest, EmptySampleMakesTheVoiceActive) {
  request(kStart);
  EXPECT_EQ(voiceTable[3].sample, &music::EmptySample);
  EXPECT_EQ(voiceTable[3].direction, mixer::PlayDirection::kForward);
}

TEST_F(VoiceControlTest, VolumeCombinesChannelEnvelopeFadeAndGlobal) {
  struct Case {
    int32_t channelVolume, envelope, fade, global, expected;
  } cases[] = {
      {64, 64, 65536, 64, 127},   // full scale is 127.5, stored as 127
      {255, 64, 65536, 64, 508},  // the unclamped set-volume effect
      {32, 64, 65536, 64, 63},
      {64, 0, 65536, 64, 0},       // after a key-off
      {64, 64, 32768, 64, 63},
      {64, 64, 65536, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    channel.volume = c.channelVolume;
    channel.envelopeVolume = c.envelope;
    channel.fadeVolume = c.fade;
    player.globalVolume = c.global;
    request(kVolume);
    EXPECT_EQ(voiceTable[3].volume, c.expected) << c.channelVolume << " " << c.fade;
  }
}

TEST_F(VoiceControlTest, PanningAndTargetGains) {
  struct Case {
    int32_t channelPanning, envelopePanning, volume, pan, left, right;
  } cases[] = {
      {128, 32, 127, 128, 63, 63},   // centre: 128/255 left, 127/255 right
      {255, 32, 127, 255, 0, 126},   // hard right keeps 1/255 off the right side
      {0, 32, 127, 0, 127, 0},       // hard left
      {128, 0, 127, 0, 127, 0},      // the envelope swings the centre by up to 128
      {0, 0, 127, 0, 127, 0},        // at the edges the envelope has no room
      {255, 0, 127, 254, 0, 126},    // -32 x 1 / 32
      {128, 64, 127, 255, 0, 126},   // 128 + 128 = 256, clamped
      {200, 0, 508, 144, 223, 284},  // -32 x 56 / 32: the product before the division
  };
  for (const Case& c : cases) {
    SetUp();
    channel.panning = c.channelPanning;
    channel.envelopePanning = c.envelopePanning;
    voiceTable[3].volume = c.volume;
    request(kPanning);
    EXPECT_EQ(voiceTable[3].panning, c.pan) << c.channelPanning << "/" << c.envelopePanning;
    EXPECT_EQ(voiceTable[3].leftVolume, c.left) << c.channelPanning << "/" << c.envelopePanning;
    EXPECT_EQ(voiceTable[3].rightVolume, c.right) << c.channelPanning << "/" << c.envelopePanning;
  }
}

// FastTracker 2's files share by square roots: a centred voice keeps its power.
TEST_F(VoiceControlTest, SquareRootPanningForFastTrackerFiles) {
  struct Case {
    int32_t panning, volume, left, right;
  } cases[] = {
      {128, 127, 89, 89},  // 127 x sqrt(1/2) = 89.8 each side
      {0, 127, 127, 0},    // hard left
      {255, 127, 7, 126},  // 127 x sqrt(1/256) = 7.9 left, 127 x sqrt(255/256) = 126.75 right
      {64, 508, 439, 254}, // sqrt(3/4) and sqrt(1/4)
  };
  for (const Case& c : cases) {
    SetUp();
    module.rules.squareRootPanning = true;
    channel.panning = c.panning;
    voiceTable[3].volume = c.volume;
    request(kPanning);
    EXPECT_EQ(voiceTable[3].leftVolume, c.left) << c.panning;
    EXPECT_EQ(voiceTable[3].rightVolume, c.right) << c.panning;
  }
}

TEST_F(VoiceControlTest, VolumeAndPanningTogetherGiveTheFinalTargets) {
  voiceTable[3].panning = 128;
  channel.panning = 255;
  request(kVolume | kPanning);
  EXPECT_EQ(voiceTable[3].leftVolume, 0);
  EXPECT_EQ(voiceTable[3].rightVolume, 126);
}

// Voice control keeps its last results with the channel. Whatever a channel asked before,
// a request must set the voice exactly as on a channel without that past: each step below
// changes one value the step, the volume or the gains come from (or none), and the
// channel's voice is compared with a clean copy's.
TEST_F(VoiceControlTest, ARequestSetsTheVoiceAsOnAChannelWithoutAPast) {
  module.linearPeriods = true;
  module.rules.squareRootPanning = true;
  channel.period = 4608;
  channel.panning = 96;
  const struct {
    const char* change;
    std::function<void()> apply;
  } steps[] = {
      {"nothing", [] {}},
      {"the period", [&] { channel.period += 64; }},
      {"the period offset", [&] { channel.periodOffset = -12; }},
      {"the output rate", [&] { player.outputRate = 48000; }},
      {"nothing again", [] {}},
      {"the channel volume", [&] { channel.volume = 40; }},
      {"the tremolo", [&] { channel.volumeOffset = 10; }},
      {"the tremor", [&] { channel.tremorMuted = true; }},
      {"the tremor's on phase", [&] { channel.tremorMuted = false; }},
      {"the envelope volume", [&] { channel.envelopeVolume = 20; }},
      {"the fade", [&] { channel.fadeVolume = 30000; }},
      {"the global volume", [&] { player.globalVolume = 32; }},
      {"the panning", [&] { channel.panning = 40; }},
      {"the envelope panning", [&] { channel.envelopePanning = 50; }},
      {"the panning law", [&] { module.rules.squareRootPanning = false; }},
      {"the period table", [&] { module.linearPeriods = false; }},
      {"the period table back", [&] { module.linearPeriods = true; }},
      {"a period past the table", [&] { channel.period = 12000; }},
      {"the trackers' pitch limits", [&] { module.rules.pitchSlideLimits = true; }},
  };
  for (const auto& step : steps) {
    step.apply();
    music::Player clean = player;
    music::Channel cleanChannel = channel;
    cleanChannel.voiceMemo = music::VoiceMemo{};
    cleanChannel.requests = kFrequency | kVolume | kPanning;
    music::updateVoice(clean, cleanChannel, &music::EmptySample);
    request(kFrequency | kVolume | kPanning);
    const mixer::Voice& kept = voiceTable[3];
    const mixer::Voice& fresh = clean.voiceTable[3];
    EXPECT_EQ(fullStep(kept), fullStep(fresh)) << step.change;
    EXPECT_EQ(kept.volume, fresh.volume) << step.change;
    EXPECT_EQ(kept.panning, fresh.panning) << step.change;
    EXPECT_EQ(kept.leftVolume, fresh.leftVolume) << step.change;
    EXPECT_EQ(kept.rightVolume, fresh.rightVolume) << step.change;
  }
}

TEST_F(VoiceControlTest, StepFollowsTheAmigaAndLinearTables) {
  const auto stepFor = [](uint64_t frequency) { return (frequency << 32) / 44100; };
  struct Case {
    bool linearPeriods;
    int32_t period, offset;
    uint64_t expectedStep;
  } cases[] = {
      {false, 1712, 0, 814388129u},                // 14,317,056 / 1712 = 8362 Hz
      {false, 56, 0, (5ull << 32) | 3424384242u},   // 255,661 Hz
      {false, 1700, 12, 814388129u},               // the offset adds to the period
      {false, 143170, 0, stepFor(100)},            // exactly 100 Hz
      {false, 143171, 0, stepFor(99)},             // below 100 Hz, played there
      {false, 14317057, 0, stepFor(1)},            // below 1 Hz, raised
      {false, -5, 0, stepFor(1)},                  // negative quotient, raised
      {true, 4608, 0, stepFor(8363)},              // C-4 of the linear table
      {true, 4608 - 768, 0, stepFor(16726)},       // an octave up
      {true, 4608, 768, stepFor(16726)},           // the offset lowers the period
      {true, 4608 + 768 * 6, 0, stepFor(130)},     // six octaves down, below 100 Hz
      {true, 4608 + 768 * 30, 0, stepFor(1)},      // far below audible, raised
  };
  for (const Case& c : cases) {
    SetUp();
    module.linearPeriods = c.linearPeriods;
    channel.period = c.period;
    channel.periodOffset = c.offset;
    request(kFrequency);
    EXPECT_EQ(fullStep(voiceTable[3]), c.expectedStep) << c.linearPeriods << " " << c.period;
  }
}

// The trackers' linear table lives in a 16-bit word with a 5-bit octave shift: past its
// lowest period the pitch climbs again every 32 octaves instead of crawling at 1 Hz.
TEST_F(VoiceControlTest, TrackerLinearTableWrapsPastItsEnds) {
  const auto stepAt = [this](bool tracker, int32_t period) {
    SetUp();
    module.linearPeriods = true;
    module.rules.pitchSlideLimits = tracker;
    channel.period = period;
    request(kFrequency);
    return fullStep(voiceTable[3]);
  };
  const int32_t top = 9983;  // the table's last period: 13 octaves of 768, less one
  for (const int32_t period : {4608, 4608 + 768 * 6, top}) {
    EXPECT_EQ(stepAt(true, period), stepAt(false, period)) << "inside the table " << period;
  }
  // 32 octaves further down sounds where 0 octaves did; where the 5-bit shift wraps, an
  // octave lower leaps to the top of the table, and the next octave halves it again.
  const int32_t leap = top + 1 + 768 * 7;
  EXPECT_EQ(stepAt(true, top + 1 + 768 * 32 + 100), stepAt(true, top + 1 + 100));
  EXPECT_GT(stepAt(true, leap), uint64_t{1} << 32 << 4);  // above 16 samples per frame
  EXPECT_EQ(stepAt(true, leap - 768), (1ull << 32) / 44100);  // held at 1 Hz just before
  EXPECT_NEAR(static_cast<double>(stepAt(true, leap + 768)), stepAt(true, leap) / 2.0,
              stepAt(true, leap) * 1e-6);
  EXPECT_EQ(stepAt(false, leap), (1ull << 32) / 44100);  // ours: raised to 1 Hz
  // Around the word: period 65535 reads as one below 0.
  EXPECT_EQ(stepAt(true, 65535), stepAt(true, -1));
}

TEST_F(VoiceControlTest, ExtremeNotesAreHeldBelow256SamplesPerFrame) {
  const int32_t periods[][2] = {{0, 1}, {1, -100000}, {1, -2000000000}};
  for (const auto& p : periods) {
    SetUp();
    module.linearPeriods = p[0] != 0;
    channel.period = p[1];
    request(kFrequency);
    EXPECT_EQ(voiceTable[3].step.whole(), 255) << p[1];
    EXPECT_GT(voiceTable[3].step.fraction(), 4294000000u) << p[1];
  }
}

TEST_F(VoiceControlTest, ZeroEffectivePeriodKeepsTheStep) {
  voiceTable[3].step = mixer::SamplePosition::ofParts(2, 7);
  channel.period = 300;
  channel.periodOffset = -300;
  request(kFrequency | kVolume);
  EXPECT_EQ(channel.requests, kVolume);
  EXPECT_EQ(voiceTable[3].step, mixer::SamplePosition::ofParts(2, 7));
}

TEST(VoiceTable, ResetLeavesEveryVoiceIdleWithItsOwnIndex) {
  music::Player player;
  constexpr int kLast = mixer::kMixedVoiceCount - 1;
  player.voiceTable[kLast].sample = &music::EmptySample;
  player.voiceTable[kLast].rampLeft = 5;
  music::resetVoiceTable(player);
  for (int slot = 0; slot < mixer::kMixedVoiceCount; ++slot) {
    EXPECT_EQ(player.voiceTable[slot].index, slot);
    EXPECT_EQ(player.voiceTable[slot].step, mixer::SamplePosition::ofWhole(1));
    EXPECT_EQ(player.voiceTable[slot].sample, nullptr);
  }
  EXPECT_EQ(player.voiceTable[kLast].rampLeft, 0);
}

}  // namespace
