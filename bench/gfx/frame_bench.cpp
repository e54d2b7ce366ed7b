// Cost of one frame of each scene and of each of its stages (clear, scene, text, logo),
// beside a plain copy of one 640x480 frame measured in the same run. The summary at the
// end gives every figure as a multiple of that copy; a whole frame should stay within 1.6,
// and a whole frame pass of the raster bars, plasma, vector balls or rotozoom (the scene,
// the built-in scroller and the logo, through intro::runFramePass) within 2.
// BM_LogoRectangle blends the logo's whole rectangle, as drawing it without its runs would,
// so that what the runs save shows in every run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/show.h"
#include "gfx/plasma.h"
#include "gfx/random.h"
#include "gfx/raster_bars.h"
#include "gfx/rotozoom.h"
#include "gfx/scroller.h"
#include "gfx/starfield.h"
#include "gfx/surface.h"
#include "gfx/tables.h"
#include "gfx/trails.h"
#include "gfx/vector_balls.h"
#include "intro/intro.h"

namespace {

constexpr int kFrameBytes = 640 * 480 * 4;
constexpr double kWholeFrameTarget = 1.6;  // frame copies per whole frame
constexpr double kEffectFrameTarget = 2.0;  // frame copies per frame pass of the later effects

// The picture as the driver holds it, set up once for all benchmarks.
struct Picture {
  gfx::Surface frame;
  gfx::LogoImage logo;
  std::vector<gfx::Surface> glyphs;
  std::array<gfx::TrailEmitter, gfx::kEmitterCount> emitters;
  std::array<gfx::Star, gfx::kStarCount> stars;
  gfx::Scroller scroller;
  gfx::TableRandom random;
  gfx::RuntimeRandom starRandom;
  gfx::ScrollLine line;
  int32_t textLength = 0;

  Picture() {
    frame.create(640, 480, 0);
    frame.fill(0, 0, 0, 0);
    const assets::IntroContent content = assets::builtInContent();
    gfx::loadLogoImage(content.logo, logo);
    gfx::loadGlyphImages(content.font, glyphs);
    gfx::buildStarfield(stars, starRandom);
    line = gfx::layOutScrollText(content.scrollText, content.font, glyphs);
    textLength = gfx::drawScrollText(frame, line, glyphs, scroller).length;
  }

  void startScene(int mode) {
    for (gfx::TrailEmitter& e : emitters) e.init(mode, random);
  }

  void drawScene(int mode) {
    if (mode == 3) {
      gfx::projectStars(stars);
      gfx::drawStars(stars, frame, 0, 0, 640, 480);
      gfx::moveStars(stars);
      return;
    }
    for (gfx::TrailEmitter& e : emitters) e.advance(mode, 320, 240);
    gfx::drawTrails(frame, emitters);
  }

  // The text moves on every call, so the measured mix of visible glyphs is the run's.
  int32_t drawText() {
    gfx::ScrollLayout layout = gfx::drawScrollText(frame, line, glyphs, scroller);
    gfx::advanceScroll(scroller, layout.length);
    gfx::advanceWavePhase(scroller);
    return layout.phase;
  }
};

Picture& picture() {
  static Picture* p = new Picture();
  return *p;
}

void BM_FrameCopy(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void BM_Clear(benchmark::State& state) {
  Picture& p = picture();
  for (auto _ : state) {
    p.frame.fill(0, 0, 0, 0);
    benchmark::ClobberMemory();
  }
}

void BM_Scene(benchmark::State& state) {
  Picture& p = picture();
  int mode = static_cast<int>(state.range(0));
  p.startScene(mode);
  for (auto _ : state) {
    p.drawScene(mode);
    benchmark::ClobberMemory();
  }
}

void BM_Text(benchmark::State& state) {
  Picture& p = picture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.drawText());
    benchmark::ClobberMemory();
  }
}

// The logo alone, over what a frame pass has drawn by then (the clear, scene 1 and the
// text), which is set up with the clock stopped: drawing over itself instead would light
// everything under it, which no frame does.
template <bool kWholeRectangle>
void logoOverScene(benchmark::State& state) {
  Picture& p = picture();
  p.startScene(1);
  for (auto _ : state) {
    state.PauseTiming();
    p.frame.fill(0, 0, 0, 0);
    p.drawScene(1);
    const int32_t phase = p.drawText();
    state.ResumeTiming();
    if (kWholeRectangle) {
      const gfx::Surface& logo = p.logo.image;
      const int32_t top = 480 - logo.height - (200 + gfx::sineAt(phase) * 25 / 1000);
      p.frame.blendFrom(0, top, logo, 0, 0, logo.width, logo.height);
    } else {
      gfx::drawLogo(p.frame, p.logo, phase);
    }
    benchmark::ClobberMemory();
  }
}

void BM_Logo(benchmark::State& state) { logoOverScene<false>(state); }
void BM_LogoRectangle(benchmark::State& state) { logoOverScene<true>(state); }

void BM_WholeFrame(benchmark::State& state) {
  Picture& p = picture();
  int mode = static_cast<int>(state.range(0));
  p.startScene(mode);
  for (auto _ : state) {
    p.frame.fill(0, 0, 0, 0);
    p.drawScene(mode);
    int32_t phase = p.drawText();
    gfx::drawLogo(p.frame, p.logo, phase);
    benchmark::ClobberMemory();
  }
}

// The frame pass of a show of one scene of the effect, with its own keys, the built-in
// scroller and the logo; the effect is well under way before the clock starts.
void BM_EffectFrame(benchmark::State& state, assets::SceneEffect effect) {
  const assets::IntroContent content = assets::builtInContent();
  assets::ShowContent show = assets::builtInShow(content);
  assets::SceneContent scene;
  scene.effect = effect;
  scene.fade = assets::SceneFade::kCut;
  scene.frames = assets::kMaxSceneFrames;
  show.scenes = {scene};
  intro::Intro intro;
  if (!intro::startIntroPicture(intro, content, show, 0)) {
    state.SkipWithError("the show was refused");
    return;
  }
  for (int n = 0; n < 100; ++n) intro::runFramePass(intro);
  for (auto _ : state) {
    benchmark::DoNotOptimize(intro::runFramePass(intro));
    benchmark::ClobberMemory();
  }
}

// Each later effect's own drawing of a frame with the scene's own keys at pace 1, nothing
// else: what its share of the frame pass above is.
void BM_EffectDraw(benchmark::State& state, assets::SceneEffect effect) {
  const assets::IntroContent content = assets::builtInContent();
  gfx::Surface frame;
  frame.create(640, 480, 0);
  frame.fill(0, 0, 0, 0);
  gfx::RasterBars bars;
  gfx::Plasma plasma;
  gfx::VectorBalls balls;
  gfx::Rotozoom rotozoom;
  const auto size = assets::sizeRangeOf(effect)->fallback;
  const auto count = assets::countRangeOf(effect).value_or(assets::EffectKeyRange{0, 0, 0}).fallback;
  const std::vector<gfx::BallSprite> sprites = gfx::makeBallSprites(effect == assets::SceneEffect::kVectorBalls ? size : 1);
  const gfx::RotozoomTile tile = gfx::makeRotozoomTile(content.logo);
  gfx::startRasterBars(bars, {}, count, size, gfx::kPhaseOne);
  gfx::startPlasma(plasma, {}, size, gfx::kPhaseOne);
  gfx::startVectorBalls(balls, {}, count, size, gfx::kPhaseOne);
  gfx::startRotozoom(rotozoom, size, gfx::kPhaseOne);
  for (auto _ : state) {
    switch (effect) {
      case assets::SceneEffect::kRasterBars:
        frame.fill(0, 0, 0, 0);
        gfx::drawRasterBars(bars, frame);
        gfx::advanceRasterBars(bars);
        break;
      case assets::SceneEffect::kPlasma:
        gfx::drawPlasma(plasma, frame);
        gfx::advancePlasma(plasma);
        break;
      case assets::SceneEffect::kVectorBalls:
        frame.fill(0, 0, 0, 0);
        gfx::drawVectorBalls(balls, sprites, frame);
        gfx::advanceVectorBalls(balls);
        break;
      default:
        gfx::drawRotozoom(rotozoom, tile, frame);
        gfx::advanceRotozoom(rotozoom);
        break;
    }
    benchmark::DoNotOptimize(frame.pixels);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_EffectDraw, rasterbars, assets::SceneEffect::kRasterBars)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EffectDraw, plasma, assets::SceneEffect::kPlasma)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EffectDraw, vectorballs, assets::SceneEffect::kVectorBalls)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EffectDraw, rotozoom, assets::SceneEffect::kRotozoom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EffectFrame, rasterbars, assets::SceneEffect::kRasterBars)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EffectFrame, plasma, assets::SceneEffect::kPlasma)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EffectFrame, vectorballs, assets::SceneEffect::kVectorBalls)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EffectFrame, rotozoom, assets::SceneEffect::kRotozoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scene)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Logo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogoRectangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's CPU time for the summary: CPU time, because
// on a shared machine wall time also counts the time other programs ran.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the benchmark; otherwise its one run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) times_[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
  }
  // False when a whole frame of some scene takes more frame copies than its target.
  bool printSummary() const {
    auto copy = times_.find("BM_FrameCopy");
    if (copy == times_.end() || copy->second <= 0) return true;
    std::printf("\nCPU time per frame, as a multiple of copying one 640x480 frame (%.1f us):\n", copy->second);
    bool withinTarget = true;
    for (const auto& [name, time] : times_) {
      double ratio = time / copy->second;
      bool effect = name.rfind("BM_EffectFrame", 0) == 0;
      bool whole = effect || name.rfind("BM_WholeFrame", 0) == 0;
      double target = effect ? kEffectFrameTarget : kWholeFrameTarget;
      bool met = ratio <= target;
      if (whole && !met) withinTarget = false;
      std::printf("  %-26s %9.1f us  %5.2fx", name.c_str(), time, ratio);
      if (whole) std::printf("  (target %.1fx: %s)", target, met ? "met" : "MISSED");
      std::printf("\n");
    }
    return withinTarget;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  picture();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool withinTarget = reporter.printSummary();
  benchmark::Shutdown();
  // Timing on a shared machine is noisy: a missed target fails the run only on request.
  const char* strict = std::getenv("QUORREL_BENCH_STRICT");
  return withinTarget || strict == nullptr || *strict == '\0' || *strict == '0' ? 0 : 1;
}
