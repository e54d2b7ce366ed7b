// quorrel-web-check: the browser front end's intro side run natively, for the web stage:
// the same frame and song hashes the page's test hook writes, and the same frame benchmark,
// so the page's figures have a native twin from the same code on the same machine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <vector>

#include "files/file_bytes.h"
#include "assets/pack.h"
#include "audio/audio_stream.h"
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
    "frame: with the canvas pixels the page shows, and the picture alone\n";

bool number(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && value >= low && value <= high;
}

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--pack") {
    const base::Result<std::vector<uint8_t>> pack = readFileBytes(argv[2], kMaxPackBytes);
    if (!pack || !quorrel_web_use_pack(pack->data(), static_cast<int32_t>(pack->size()))) {
      std::fprintf(stderr, "quorrel-web-check: %s: %s\n", argv[2],
                   pack ? quorrel_web_pack_reason() : pack.reason().c_str());
      return 1;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  double a = 0;
  double b = 0;
  if (mode == "--frame" && (argc == 3 || argc == 5) && number(argv[2], 0, 99'999'999, a)) {
    if (argc == 5 && (std::string(argv[3]) != "--seed" || !number(argv[4], 0, 4294967295.0, b)))
      return usage();
    if (!quorrel_web_start_picture(static_cast<uint32_t>(b))) return 1;
    quorrel_web_run_frames(static_cast<int32_t>(a) + 1);
    std::printf("%s\n", quorrel_web_frame_sha256());
    return 0;
  }
  if (mode == "--audio" && (argc == 3 || argc == 5) && number(argv[2], 1e-6, 24347, a)) {
    b = kStandardRate;
    if (argc == 5 && (std::string(argv[3]) != "--rate" || !number(argv[4], 0, 1e9, b))) return usage();
    if (b != std::floor(b) || b < kLowestOutputRate || b > kHighestOutputRate) {
      std::fputs("quorrel-web-check: --rate needs whole frames per second, 8000..192000\n", stderr);
      return 2;
    }
    const std::string digest = quorrel_web_audio_sha256(a, static_cast<int32_t>(b));
    if (digest.empty()) return 1;
    std::printf("%s\n", digest.c_str());
    return 0;
  }
  if (mode == "--bench" && argc <= 4) {
    double frames = 1200;
    double repeats = 5;
    if (argc >= 3 && !number(argv[2], 1, 100'000, frames)) return usage();
    if (argc == 4 && !number(argv[3], 1, 100, repeats)) return usage();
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
  return usage();
}
