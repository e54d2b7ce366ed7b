#include "music/periods.h"

#include <gtest/gtest.h>

namespace {

TEST(NotePeriods, AmigaTable) {
  const int octave[] = {1712, 1615, 1525, 1439, 1358, 1282, 1210, 1142, 1078, 1017, 960, 906, 856};
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(music::amigaPeriod(48 + k, 0), octave[k]) << 48 + k;
  EXPECT_EQ(music::amigaPeriod(0, 0), 27392);
  EXPECT_EQ(music::amigaPeriod(132, 0), 13);
  EXPECT_GT(music::amigaPeriod(176, 0), 0);
  for (int k = 177; k <= 270; ++k) ASSERT_EQ(music::amigaPeriod(k, 0), 0) << k;

  struct Case { int note, finetune, period; };
  const Case finetuned[] = {
      {48, 64, 1664}, {48, 127, 1616}, {48, -64, 1762}, {48, -128, 1813}, {48, -1, 1712},
      // Below the lowest note the step to the note above (27392 - 25854, note 1 being
      // 13.375 x 2^(131/12) = 25854.6) stands in for the missing one.
      {0, -128, 28930},
  };
  for (const Case& c : finetuned) {
    EXPECT_EQ(music::amigaPeriod(c.note, c.finetune), c.period) << c.note << " " << c.finetune;
  }
}

TEST(NotePeriods, LinearTable) {
  struct Case { int note, finetune, period; };
  const Case cases[] = {
      {0, 0, 7680}, {48, 0, 4608}, {49, 0, 4544}, {48, -1, 4608}, {48, -3, 4609}, {48, 127, 4545},
  };
  for (const Case& c : cases) EXPECT_EQ(music::linearPeriod(c.note, c.finetune), c.period);
}

TEST(Vibrato, SineTable) {
  const int quarter[] = {0,   25,  49,  74,  97,  120, 142, 162, 181,
                         197, 212, 225, 236, 244, 251, 254, 255};
  for (int p = 0; p <= 16; ++p) EXPECT_EQ(music::vibratoSine(p), quarter[p]) << p;
  for (int p = 17; p <= 31; ++p) EXPECT_EQ(music::vibratoSine(p), music::vibratoSine(32 - p)) << p;
  for (int p = 1; p <= 31; ++p) EXPECT_EQ(music::vibratoSine(-p), music::vibratoSine(p)) << p;
  EXPECT_EQ(music::vibratoSine(-32), 0);
}

// The E4x / E7x waveforms by their low two bits; the bit above them only keeps the
// position on a new note and does not change the shape.
TEST(Vibrato, WaveformsByControlValue) {
  struct Case { const char* name; uint8_t waveform; int position, value; };
  const Case cases[] = {
      {"ramp starts at 0", 1, 0, 0},
      {"ramp rises by 8 a position", 1, 31, 248},
      {"ramp falls from 255 in the second half", 1, -32, 255},
      {"ramp ends just above 0", 1, -1, 7},
      {"square is 255 in both halves", 2, -20, 255},
      {"random plays as the sine", 3, 8, 181},
      {"the position-keeping bit leaves the square", 6, 3, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(music::waveformAt(music::waveControlOf(c.waveform).waveform, c.position), c.value) << c.name;
  }
  EXPECT_TRUE(music::waveControlOf(6).keepsPosition);
  EXPECT_FALSE(music::waveControlOf(3).keepsPosition);
}

// Our own song tool's songs hold the swing to a multiple of 4 periods below it; the
// trackers swing by the exact value.
TEST(Vibrato, OffsetFollowsWaveformPositionAndDepth) {
  struct Case { uint8_t waveform; int position, depth, offset, trackerOffset; };
  const Case cases[] = {
      {0, 16, 15, -116, -119}, {0, -16, 15, 116, 119}, {0, 16, 1, -4, -7}, {0, 1, 1, 0, 0},
      {0, 0, 15, 0, 0},
      {1, 16, 8, -32, -32},  // ramp 128 x 8 / 32
      {2, -3, 4, 28, 31},    // square 255 x 4 / 32 = 31
  };
  for (const Case& c : cases) {
    for (const bool tracker : {false, true}) {
      music::Channel channel{};
      channel.vibratoWaveform = music::waveControlOf(c.waveform).waveform;
      channel.vibratoPosition = static_cast<int8_t>(c.position);
      channel.vibratoDepth = static_cast<uint8_t>(c.depth);
      music::PlayRules rules{};
      rules.exactVibratoDepth = tracker;
      music::applyVibrato(channel, rules);
      EXPECT_EQ(channel.periodOffset, tracker ? c.trackerOffset : c.offset)
          << "waveform " << int(c.waveform) << " position " << c.position << " depth " << c.depth
          << (tracker ? " (tracker)" : "");
      EXPECT_EQ(channel.requests, music::ChannelRequest::kFrequency);
      EXPECT_EQ(channel.vibratoPosition, c.position);
    }
  }
}

}  // namespace
