// Converter speed beside memcpy of the same source bytes, measured in the same run:
// one 640-pixel row (cache-hot) and one whole 640x480 frame. Prints each converter's
// time as a ratio to memcpy's at the end. Goal: the 32-bit copy at memcpy speed, every
// 16- and 24-bit converter within 2x.
//   display_bench [--paths=sse2|ssse3] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display/pixel_convert.h"

namespace {

constexpr uint32_t frameWidth = 640;
constexpr uint32_t frameHeight = 480;

struct Named {
  const char* name;
  display::PixelConverter converter;
  uint32_t bytesPerPixel;
};

// The reference: a plain copy of the source row's bytes.
void copyRow(const uint8_t* source, uint8_t* destination, uint32_t pixelCount) {
  std::memcpy(destination, source, static_cast<size_t>(pixelCount) * 4);
}

const Named converters[] = {
    {"memcpy", copyRow, 4},
    {"X8R8G8B8", display::convertToX8R8G8B8, 4},
    {"X8B8G8R8", display::convertToX8B8G8R8, 4},
    {"A8B8G8R8", display::convertToA8B8G8R8, 4},
    {"R8G8B8", display::convertToR8G8B8, 3},
    {"B8G8R8", display::convertToB8G8R8, 3},
    {"R5G6B5", display::convertToR5G6B5, 2},
    {"B5G6R5", display::convertToB5G6R5, 2},
    {"X1R5G5B5", display::convertToX1R5G5B5, 2},
    {"X1B5G5R5", display::convertToX1B5G5R5, 2},
};

std::vector<uint8_t> framePixels() {
  std::vector<uint8_t> pixels(frameWidth * frameHeight * 4);
  uint32_t seed = 1;
  for (uint8_t& byte : pixels) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return pixels;
}

void benchmarkRow(benchmark::State& state, const Named* c) {
  const std::vector<uint8_t> source = framePixels();
  std::vector<uint8_t> destination(frameWidth * 4);
  for (auto _ : state) {
    c->converter(source.data(), destination.data(), frameWidth);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frameWidth * 4);
}

// Rows at a screen-like pitch: the row's bytes rounded up to 64.
void benchmarkFrame(benchmark::State& state, const Named* c) {
  const std::vector<uint8_t> source = framePixels();
  const size_t pitch = (frameWidth * c->bytesPerPixel + 63) / 64 * 64;
  std::vector<uint8_t> destination(pitch * frameHeight);
  for (auto _ : state) {
    for (uint32_t y = 0; y < frameHeight; ++y) {
      c->converter(source.data() + y * frameWidth * 4, destination.data() + y * pitch, frameWidth);
    }
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frameWidth * frameHeight * 4);
}

// Keeps each benchmark's fastest run and prints the ratios to memcpy after the usual table.
// Run with --benchmark_repetitions=N on a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      // The fastest repetition: the machine's other work only ever adds time.
      const std::string name = run.run_name.function_name;
      const double time = run.GetAdjustedRealTime();
      if (times_.count(name) == 0 || time < times_[name]) times_[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* shape : {"row", "frame"}) {
      const std::string base = std::string(shape) + "/memcpy";
      if (times_.count(base) == 0) continue;
      std::printf("\n%s: time relative to memcpy of the same source bytes (goal: 32-bit copy ~1.0, 16/24-bit <= 2.0)\n",
                  shape);
      for (const Named& c : converters) {
        const std::string name = std::string(shape) + "/" + c.name;
        if (times_.count(name) != 0) std::printf("  %-10s %6.2f\n", c.name, times_[name] / times_[base]);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

// --paths=sse2|ssse3 measures the narrower paths (the Windows builds have no AVX2 paths).
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--paths=sse2") display::limitPixelConverterPaths(display::PixelConverterPaths::kSse2);
    if (arg == "--paths=ssse3") display::limitPixelConverterPaths(display::PixelConverterPaths::kSsse3);
  }
  for (const Named& c : converters) {
    benchmark::RegisterBenchmark((std::string("row/") + c.name).c_str(), benchmarkRow, &c);
  }
  for (const Named& c : converters) {
    benchmark::RegisterBenchmark((std::string("frame/") + c.name).c_str(), benchmarkFrame, &c);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
