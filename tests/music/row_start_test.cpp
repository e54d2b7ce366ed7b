#include "music/row_start.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/music/replay_fixture.h"

using namespace xmtest;
using enum music::ChannelRequest;

TEST(RowStart, PlainNoteWithSetVolume) {
  SamplePlan sample = plainSample();
  sample.panning = 100;
  Replay replay(oneChannelModule({{0, 0, cell(49, 1, 0xC, 0x20)}}, 4, 6, sample));
  const TickState s = replay.step();
  const music::Channel& c = replay.channel();
  EXPECT_EQ(c.instrument, 0);
  EXPECT_EQ(c.note, 48);
  EXPECT_EQ(c.effectiveNote, 48);
  EXPECT_EQ(c.notePeriod, 1712);
  EXPECT_EQ(s.period, 1712);
  EXPECT_EQ(s.volume, 32);
  EXPECT_EQ(c.panning, 100);
  EXPECT_EQ(c.envelopeVolume, 64);
  EXPECT_EQ(c.envelopePanning, 32);
  EXPECT_EQ(c.fadeVolume, 65536);
  EXPECT_EQ(s.requests, kStart | kFrequency | kVolume | kPanning);
}

TEST(RowStart, TonePortamentoTakesTheNoteAsTargetOnly) {
  ModulePlan plan = oneChannelModule({
      {0, 0, cell(49, 1, 0xC, 0x10)},
      {1, 0, cell(61, 2, 0x3, 0x10)},  // instrument 2 is not latched under tone portamento
      {2, 0, cell(0, 0, 0x3, 0x00)},
  });
  plan.instruments.push_back(instrumentWith(plainSample(20)));
  Replay replay(plan);
  replay.run(6);
  const TickState s = replay.step();
  const music::Channel& c = replay.channel();
  EXPECT_EQ(c.note, 48);
  EXPECT_EQ(c.instrument, 0);
  EXPECT_EQ(s.period, 1712);
  EXPECT_EQ(c.effectiveNote, 60);
  EXPECT_EQ(c.notePeriod, 856);
  EXPECT_EQ(c.tonePortaTarget, 856);
  EXPECT_EQ(c.tonePortaSpeed, 0x10);
  EXPECT_EQ(s.volume, 64);  // the trigger used the latched instrument's sample
  EXPECT_EQ(s.requests, kVolume | kPanning);

  replay.run(5);
  replay.channel().notePeriod = 1000;  // what the last note left, as 300 sees it
  replay.step();
  EXPECT_EQ(c.tonePortaTarget, 1000);
  EXPECT_EQ(c.tonePortaSpeed, 0x10);
}

TEST(RowStart, KeyOffSilencesOrReleasesTheEnvelope) {
  struct Case {
    const char* name;
    music::Cell second;
    bool envelope;
    int volume, envelopeVolume, fadeVolume;
    music::ChannelRequests requests;
  };
  const Case cases[] = {
      {"key-off note without envelope: volume 0", cell(255), false, 0, 0, 65536,
       kFrequency | kVolume},
      {"key-off with instrument: trigger, then release", cell(255, 1), false, 0, 0, 65536,
       kFrequency | kVolume | kPanning},
      {"K00 with a note starts it silent", cell(49, 0, 0x14, 0x00), false, 0, 0, 65536,
       kStart | kFrequency | kVolume},
      {"key-off with envelope: sustain left, fade starts", cell(255), true, 64, 64,
       65536 - 0x200, kFrequency | kVolume},
      {"K00 with envelope: the same", cell(0, 0, 0x14, 0x00), true, 64, 64, 65536 - 0x200,
       kFrequency | kVolume},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstrumentPlan ins =
        c.envelope ? sustainedInstrument(0x100) : instrumentWith(plainSample(), 0x100);
    Replay replay(oneChannelModule({{0, 0, cell(49, 1)}, {1, 0, c.second}}, 4, 1, ins));
    replay.step();
    const TickState s = replay.step();
    EXPECT_TRUE(replay.channel().keyOff);
    EXPECT_EQ(s.volume, c.volume);
    EXPECT_EQ(replay.channel().envelopeVolume, c.envelopeVolume);
    EXPECT_EQ(replay.channel().fadeVolume, c.fadeVolume);
    EXPECT_EQ(s.requests, c.requests);
  }
}

// Note 1 with relative note -12 wraps to 244 as a byte: past the Amiga table's last note,
// while the linear table goes on (7680 - 64 x 244).
TEST(RowStart, EffectiveNoteWrapsBelowTheLowestNote) {
  struct Case { const char* name; bool linearPeriods; int period; };
  const Case cases[] = {{"Amiga table: silent", false, 0}, {"linear table: goes on below 0", true, -7936}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModulePlan plan = oneChannelModule({{0, 0, cell(1, 1)}}, 4, 6, plainSample(64, 0, -12));
    plan.flags = c.linearPeriods ? 1 : 0;
    Replay replay(plan);
    replay.step();
    EXPECT_EQ(replay.channel().effectiveNote, 244);
    EXPECT_EQ(replay.channel().period, c.period);
  }
}

TEST(RowStart, MissingInstrumentIsSilent) {
  Replay missing(oneChannelModule({{0, 0, cell(49, 5)}, {1, 0, cell(255)}}, 4, 1));
  const TickState first = missing.step();
  EXPECT_EQ(first.volume, 0);
  EXPECT_EQ(missing.channel().panning, 0);
  EXPECT_TRUE(first.requests.has(kStart));
  missing.step();
  EXPECT_EQ(missing.channel().fadeVolume, 65536);  // EmptyInstrument fades by 0
  EXPECT_EQ(music::EmptyInstrument.fadeout, 0);
  EXPECT_EQ(music::EmptyInstrument.sampleCount, 0);
}

TEST(RowStart, FindSampleFollowsTheKeymap) {
  ModulePlan plan = oneChannelModule({});
  InstrumentPlan two;
  two.samples = {plainSample(10), plainSample(20)};
  two.keymap[0] = 1;
  two.keymap[1] = 2;   // a slot the instrument does not fill
  two.keymap[2] = 16;  // beyond the slots
  plan.instruments.push_back(two);
  Replay replay(plan);
  const music::Module& module = *replay.module();
  music::Channel channel{};
  channel.instrument = 1;
  struct Case { uint8_t note; int volume; };
  const Case cases[] = {{0, 20}, {1, -1}, {2, -1}, {3, 10}, {200, -1}};
  for (const Case& c : cases) {
    channel.note = c.note;
    const music::SampleChoice choice = music::findSample(module, channel);
    EXPECT_EQ(choice.instrument, &module.instruments[1]);
    if (c.volume < 0) {
      EXPECT_EQ(choice.sample, &music::EmptySample) << int(c.note);
    } else {
      EXPECT_EQ(choice.sample->volume, c.volume) << int(c.note);
    }
  }
  channel.instrument = 2;
  EXPECT_EQ(music::findSample(module, channel).instrument, &music::EmptyInstrument);
}

TEST(RowStart, EffectMemoriesSurviveZeroParametersAndTriggers) {
  Replay replay(oneChannelModule({
                    {0, 0, cell(49, 1, 0x1, 0x05)},
                    {1, 0, cell(49, 1, 0x1, 0x00)},
                    {2, 0, cell(0, 1, 0x4, 0x8F)},
                    {3, 0, cell(0, 0, 0x4, 0x30)},
                },
                4, 2));
  const std::vector<TickState> ticks = replay.run(8);
  EXPECT_EQ(ticks[1].period, 1712 - 20);
  EXPECT_EQ(ticks[3].period, 1712 - 20);  // the note restarted, the speed stayed 5
  EXPECT_EQ(replay.channel().portaUpSpeed, 5);
  EXPECT_EQ(replay.channel().vibratoSpeed, 3);
  EXPECT_EQ(replay.channel().vibratoDepth, 15);
}

TEST(RowStart, SetVolumeAndSlidesAreHeldAt64) {
  Replay replay(oneChannelModule({{0, 0, cell(49, 1, 0xC, 0x50)}, {1, 0, cell(0, 0, 0xA, 0x10)}}, 4, 2));
  const std::vector<TickState> ticks = replay.run(4);
  EXPECT_EQ(ticks[0].volume, 64);
  EXPECT_EQ(ticks[2].volume, 64);
  EXPECT_EQ(ticks[3].volume, 64);
}
