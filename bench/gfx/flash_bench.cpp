// What the flash check costs: the meter over one frame, and the whole check of the built-in
// show's round of 1,200 frames (drawing them included), beside the frame passes alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/show.h"
#include "gfx/flash_meter.h"
#include "intro/intro.h"
#include "intro/show_flashes.h"

namespace {

const assets::IntroContent& builtIn() {
  static const assets::IntroContent content = assets::builtInContent();
  return content;
}

void BM_FlashMeterFrame(benchmark::State& state) {
  // Frames that change every time, so no window stays still.
  std::vector<std::vector<uint8_t>> frames;
  intro::Intro picture;
  intro::startIntroPicture(picture, builtIn(), 0);
  for (int i = 0; i < 64; ++i) {
    const uint8_t* pixels = intro::runFramePass(picture);
    frames.emplace_back(pixels, pixels + 640 * 480 * 4);
  }
  gfx::FlashMeter meter;
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(meter.addFrame(frames[next].data()));
    next = (next + 1) % frames.size();
  }
}

void BM_BuiltInShowFramePasses(benchmark::State& state) {
  const assets::ShowContent show = assets::builtInShow(builtIn());
  const int64_t frames = intro::flashCheckFrames(show);
  for (auto _ : state) {
    intro::Intro picture;
    intro::startIntroPicture(picture, builtIn(), show, 0);
    for (int64_t frame = 0; frame < frames; ++frame)
      benchmark::DoNotOptimize(intro::runFramePass(picture));
  }
}

void BM_BuiltInShowFlashCheck(benchmark::State& state) {
  const assets::ShowContent show = assets::builtInShow(builtIn());
  for (auto _ : state) {
    const base::Result<int64_t> checked = intro::checkShowFlashes(builtIn(), show);
    if (!checked) state.SkipWithError(checked.reason().c_str());
    benchmark::DoNotOptimize(checked.ok());
  }
}

}  // namespace

BENCHMARK(BM_FlashMeterFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuiltInShowFramePasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltInShowFlashCheck)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
