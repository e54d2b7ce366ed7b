// Mixer throughput with every mixed voice sounding, and the built-in song rendered
// in-process through the ring as the device would play it, as a multiple of real time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "assets/built_in_content.h"
#include "audio/audio_stream.h"
#include "mixer/mixer.h"
#include "audio/offline_render.h"
#include "audio/offline_sound_device.h"
#include "mixer/voice.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"

namespace {

constexpr int32_t kBlockFrames = 884;

struct LoopingSamples {
  std::vector<std::vector<int16_t>> data;
  std::vector<mixer::Sample> samples;

  LoopingSamples() {
    data.resize(8);
    samples.resize(8);
    for (size_t s = 0; s < samples.size(); ++s) {
      const auto length = static_cast<uint32_t>(500 + 300 * s);
      data[s].resize(length + 8);
      uint32_t noise = 12345u + static_cast<uint32_t>(s);
      for (uint32_t i = 0; i < length; ++i) {
        noise = noise * 1664525u + 1013904223u;
        data[s][i] = static_cast<int16_t>(noise >> 16);
      }
      mixer::Sample& sample = samples[s];
      sample.data = data[s].data();
      sample.length = length;
      sample.loopStart = length / 4;
      sample.loopLength = length - length / 4;
      sample.loopMode = s % 3 == 2 ? mixer::LoopMode::kPingPong : mixer::LoopMode::kForward;
      const uint32_t loopEnd = sample.loopStart + sample.loopLength;
      data[s][loopEnd] =
          sample.loopMode == mixer::LoopMode::kForward ? data[s][sample.loopStart] : data[s][loopEnd - 1];
    }
  }
};

// A playing voice with settled gains that differ from slot to slot, stepping `step` whole
// samples and a slot-dependent fraction per frame.
void startVoice(mixer::Voice& voice, int slot, const mixer::Sample* sample, int32_t step) {
  voice.index = slot;
  voice.sample = sample;
  voice.direction = mixer::PlayDirection::kForward;
  voice.step = mixer::SamplePosition::ofParts(step, 0x9E3779B9u * static_cast<uint32_t>(slot + 1));
  voice.leftVolume = voice.seenLeftVolume = 20 + slot;
  voice.rightVolume = voice.seenRightVolume = 90 - slot;
  voice.rampLeft = voice.leftVolume * 256;
  voice.rampRight = voice.rightVolume * 256;
}

// 64 voices with settled gains (rampRetargetEvery 0) or with a new target every few
// runs, so that part of the frames are mixed through a ramp.
void mixSixtyFourVoices(benchmark::State& state) {
  const auto retargetEvery = static_cast<int>(state.range(0));
  static LoopingSamples samples;
  std::vector<mixer::Voice> voiceTable(mixer::kMixedVoiceCount);
  const mixer::RampLength ramp = mixer::rampLengthFor(44100);
  for (int slot = 0; slot < mixer::kMixedVoiceCount; ++slot) {
    startVoice(voiceTable[slot], slot, &samples.samples[slot % samples.samples.size()],
               slot % 5 == 0 ? 1 : 0);
  }
  std::vector<float> out(kBlockFrames * 2);
  int run = 0;
  for (auto _ : state) {
    if (retargetEvery > 0 && ++run % retargetEvery == 0) {
      for (int slot = 0; slot < mixer::kMixedVoiceCount; ++slot) voiceTable[slot].leftVolume = (run + slot) % 120;
    }
    mixer::mixVoices(voiceTable.data(), ramp, out.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockFrames, benchmark::Counter::kIsRate);
  state.counters["voice-frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockFrames * mixer::kMixedVoiceCount, benchmark::Counter::kIsRate);
}
BENCHMARK(mixSixtyFourVoices)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// 64 voices on loops of 1 or 2 frames (half forward, half ping-pong) at high pitches:
// the loop is passed many times per frame, so the cost is the wrap's. "x realtime" is
// seconds of sound mixed per second of CPU.
void mixTinyLoops(benchmark::State& state) {
  const auto loopFrames = static_cast<uint32_t>(state.range(0));
  std::vector<std::vector<int16_t>> data(2);
  std::vector<mixer::Sample> samples(2);
  for (size_t s = 0; s < samples.size(); ++s) {
    data[s] = {1200, -800, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    mixer::Sample& sample = samples[s];
    sample.data = data[s].data();
    sample.length = 4;
    sample.loopStart = 1;
    sample.loopLength = loopFrames;
    sample.loopMode = s == 0 ? mixer::LoopMode::kForward : mixer::LoopMode::kPingPong;
    const uint32_t loopEnd = sample.loopStart + loopFrames;
    data[s][loopEnd] = s == 0 ? data[s][sample.loopStart] : data[s][loopEnd - 1];
  }
  std::vector<mixer::Voice> voiceTable(mixer::kMixedVoiceCount);
  const mixer::RampLength ramp = mixer::rampLengthFor(44100);
  for (int slot = 0; slot < mixer::kMixedVoiceCount; ++slot) {
    startVoice(voiceTable[slot], slot, &samples[static_cast<size_t>(slot % 2)],
               128 + 2 * slot - slot / 32);  // 128 .. 253 samples per frame
    voiceTable[slot].position = mixer::SamplePosition::ofWhole(1);
  }
  std::vector<float> out(kBlockFrames * 2);
  for (auto _ : state) {
    mixer::mixVoices(voiceTable.data(), ramp, out.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["x realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockFrames / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(mixTinyLoops)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The built-in song through startSong's pre-fill and fillBlock, 60 s of music per pass.
void renderBuiltInSong(benchmark::State& state) {
  const std::vector<uint8_t> songBytes = assets::builtInContent().song;
  const music::LoadedModule song = music::moduleOrNull(music::loadSongBytes(songBytes));
  if (song == nullptr) {
    state.SkipWithError("the built-in song did not load");
    return;
  }
  audio::OfflineSoundDevice device;
  std::vector<music::Player> player(1);
  audio::Stream stream;
  if (!stream.openAudio(device, 44100)) {
    state.SkipWithError("the offline output did not open");
    return;
  }
  constexpr int64_t kFrames = 60 * 44100;
  for (auto _ : state) {
    int64_t frames = 0;
    audio::renderSongBlocks(stream, player[0], *song, [&](const int16_t* block, int32_t count) {
      benchmark::DoNotOptimize(block);
      frames += count;
      return frames < kFrames;
    });
  }
  state.counters["x realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(renderBuiltInSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
