// quorrel-web-check: the browser front end's intro side run natively, for the web stage:
// the same frame and song hashes the page's test hook writes, and the same frame benchmark,
// so the page's figures have a native twin from the same code on the same machine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pack.h"
#include "audio/audio_stream.h"
#include "base/utf8.h"
#include "files/file_bytes.h"
#include "files/options.h"
#include "mixer/mixer.h"
#include "web/web_main.h"

namespace {

constexpr const char* kUsage =
    "usage: quorrel-web-check [--pack FILE] --frame N [--seed S] | --audio SECONDS [--rate HZ] |\n"
    "                         --bench [FRAMES [REPEATS]]\n"
    "  --pack FILE  the intro in the pack FILE, handed over as the page hands over the pack it carries\n"
    "  --frame N    SHA-256 of frame N's R,G,B bytes, frames from start-up with start-up tick "
    "count S\n"
    "  --audio T    SHA-256 of T seconds of the song as 16-bit stereo frames at HZ\n"
    "               frames per second, 8000..192000 (44100), as the page's ?test=audio&rate=HZ\n"
    "  --bench      the best of REPEATS (5) runs of FRAMES (1200) frames from start-up, in ms per "
    "frame: with the canvas pixels the page shows, and the picture alone\n"
    "  --help, -h   this text\n"
    "  --version    the version\n";

// A number as the page's test hook takes one from its query (strtod), low..high.
files::OptionValue readNumber(double& target, double low, double high, std::string reason) {
  return files::readWith([&target, low, high, reason = std::move(reason)](std::string_view value) -> base::Status {
    const std::string text(value);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(number >= low && number <= high)) return base::refuse(reason);
    target = number;
    return {};
  });
}

struct Request {
  std::string pack;
  std::optional<double> frame;  // --frame N
  double seed = 0;
  std::optional<double> seconds;  // --audio T
  double rate = mixer::kStandardRate;
  bool bench = false;
  double frames = 1200;  // --bench FRAMES REPEATS
  double repeats = 5;
};

files::CommandLine checkCommandLine(Request& request) {
  const auto optional = [](std::optional<double>& target, double low, double high, std::string reason) {
    return files::readWith([&target, low, high, reason, read = 0.0](std::string_view value) mutable -> base::Status {
      const base::Status status = readNumber(read, low, high, reason).take(value);
      if (status) target = read;
      return status;
    });
  };
  return {.program = "quorrel-web-check",
          .usage = kUsage,
          .options =
              {
                  {.name = "--pack", .value = files::readName(request.pack, "needs a file name")},
                  {.name = "--frame",
                   .value = optional(request.frame, 0, 99'999'999, "want a frame number 0..99999999"),
                   .excludes = {"--audio", "--bench"}},
                  {.name = "--seed",
                   .value = readNumber(request.seed, 0, 4294967295.0, "want a start-up tick count 0..4294967295"),
                   .needs = {"--frame"}},
                  {.name = "--audio",
                   .value = optional(request.seconds, 1e-6, 24347, "want seconds above 0, up to 24347"),
                   .excludes = {"--bench"}},
                  {.name = "--rate",
                   .value = files::readWith([&request](std::string_view value) -> base::Status {
                     const char* reason = "want whole frames per second, 8000..192000";
                     if (!readNumber(request.rate, 0, 1e9, reason).take(value)) return base::refuse(reason);
                     if (request.rate != std::floor(request.rate) || request.rate < audio::kLowestOutputRate ||
                         request.rate > audio::kHighestOutputRate) {
                       return base::refuse(reason);
                     }
                     return {};
                   }),
                   .needs = {"--audio"}},
                  {.name = "--bench", .value = files::setFlag(request.bench)},
              },
          // --bench FRAMES REPEATS
          .operand = [&request, count = 0](std::string_view value) mutable -> base::Status {
            ++count;
            if (count == 1) return readNumber(request.frames, 1, 100'000, "want FRAMES 1..100000").take(value);
            if (count == 2) return readNumber(request.repeats, 1, 100, "want REPEATS 1..100").take(value);
            return base::refuse("unexpected argument");
          },
          .required = {"--frame", "--audio", "--bench"},
          .check = [&request](const files::GivenOptions& given) -> base::Status {
            if (!request.bench && !given.operands.empty()) {
              return base::refuse(files::shownArgument(given.operands[0]) + ": goes with --bench");
            }
            return {};
          }};
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (const std::optional<int> status = files::readCommandLine(checkCommandLine(request), files::argumentsOf(argc, argv))) {
    return *status;
  }
  if (!request.pack.empty()) {
    const base::Result<std::vector<uint8_t>> pack = files::readFileBytes(request.pack, assets::kMaxPackBytes);
    if (!pack || !quorrel_web_use_pack(pack->data(), static_cast<int32_t>(pack->size()))) {
      std::fprintf(stderr, "quorrel-web-check: %s: %s\n", base::printableText(request.pack).c_str(),
                   pack ? quorrel_web_pack_reason() : pack.reason().c_str());
      return 1;
    }
  }
  if (request.frame) {
    if (!quorrel_web_start_picture(static_cast<uint32_t>(request.seed))) return 1;
    quorrel_web_run_frames(static_cast<int32_t>(*request.frame) + 1);
    std::printf("%s\n", quorrel_web_frame_sha256());
    return 0;
  }
  if (request.seconds) {
    const std::string digest = quorrel_web_audio_sha256(*request.seconds, static_cast<int32_t>(request.rate));
    if (digest.empty()) return 1;
    std::printf("%s\n", digest.c_str());
    return 0;
  }
  const double frames = request.frames;
  const double repeats = request.repeats;
  // Each frame as the page makes one to show (the picture, then its canvas pixels), and
  // the picture alone.
  auto timeFrames = [&](bool withCanvas) {
    const auto start = std::chrono::steady_clock::now();
    for (int32_t frame = 0; frame < static_cast<int32_t>(frames); ++frame) {
      quorrel_web_run_frames(1);
      if (withCanvas) quorrel_web_canvas_pixels();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  double best = 1e300;
  double bestPicture = 1e300;
  for (int i = 0; i < static_cast<int>(repeats); ++i) {
    if (!quorrel_web_start_picture(0)) return 1;
    best = std::min(best, timeFrames(true));
    if (!quorrel_web_start_picture(0)) return 1;
    bestPicture = std::min(bestPicture, timeFrames(false));
  }
  std::printf("ms_per_frame=%.4f picture_ms_per_frame=%.4f frames=%d\n", best / frames, bestPicture / frames,
              static_cast<int>(frames));
  return 0;
}
