// quorrel-audio-compare: does a captured run of the intro sound like the reference rendering?
//
//   quorrel-audio-compare [options] CAPTURE REFERENCE.wav
//   quorrel-audio-compare [options] --silence CAPTURE
//
// CAPTURE is a WAV file or headerless signed 16-bit little-endian stereo (SDL's disk audio).
// Exit status: 0 pass, 1 fail (too unlike, too short or silent), 2 bad arguments or files.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "files/options.h"
#include "tools/check/audio_compare.h"
#include "tools/check/pcm_file.h"

namespace {

struct Options {
  double threshold = 0.99;      // least normalised correlation that passes
  double maxOffsetSeconds = 10;  // how far apart the two starts may be
  double minRms = 16;           // at or below this (16-bit units) a capture counts as silent
  double minSeconds = 1;        // least shared stretch that makes a comparison
  int32_t rawRate = 44100;      // frames per second of a headerless capture
  bool silenceOnly = false;
  std::string capture;
  std::string reference;
};

constexpr const char* kUsage =
    "usage: quorrel-audio-compare [options] CAPTURE REFERENCE.wav\n"
    "       quorrel-audio-compare [options] --silence CAPTURE\n"
    "  --threshold X    least normalised correlation that passes (0.99)\n"
    "  --max-offset S   seconds the two starts may differ by (10)\n"
    "  --min-rms X      RMS in 16-bit units at or below which sound is silence (16)\n"
    "  --min-seconds S  least aligned stretch that counts as a comparison (1)\n"
    "  --rate HZ        frames per second of a headerless capture (44100)\n"
    "  --silence        only check that CAPTURE is not silent\n"
    "  --help, -h       this text\n"
    "  --version        the version\n";

base::Status checkFiles(const Options& options) {
  if (options.capture.empty()) return base::refuse("CAPTURE: is missing");
  if (options.silenceOnly && !options.reference.empty()) {
    return base::refuse(files::shownArgument(options.reference) + ": not together with --silence, which takes CAPTURE alone");
  }
  if (!options.silenceOnly && options.reference.empty()) return base::refuse("REFERENCE.wav: is missing");
  return {};
}

files::CommandLine compareCommandLine(Options& options) {
  const std::string decimal = "not a decimal number";
  return {.program = "quorrel-audio-compare",
          .usage = kUsage,
          .options =
              {
                  {.name = "--threshold", .value = files::readDecimalNumber(options.threshold, decimal)},
                  {.name = "--max-offset", .value = files::readDecimalNumber(options.maxOffsetSeconds, decimal)},
                  {.name = "--min-rms", .value = files::readDecimalNumber(options.minRms, decimal)},
                  {.name = "--min-seconds", .value = files::readDecimalNumber(options.minSeconds, decimal)},
                  {.name = "--rate",
                   .value = files::readWholeNumber(options.rawRate, 1, 1000000, "want whole frames per second, 1..1000000")},
                  {.name = "--silence", .value = files::setFlag(options.silenceOnly)},
              },
          .operand = [&options](std::string_view file) -> base::Status {
            std::string& slot = options.capture.empty() ? options.capture : options.reference;
            if (!slot.empty()) return base::refuse("one capture and one reference at most");
            slot = file;
            return {};
          },
          .check = [&options](const files::GivenOptions&) { return checkFiles(options); }};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = files::readCommandLine(compareCommandLine(options), files::argumentsOf(argc, argv))) {
    return *status;
  }
  base::Result<PcmClip> captured = readPcmFile(options.capture, options.rawRate);
  if (!captured) {
    std::fprintf(stderr, "quorrel-audio-compare: %s\n", captured.reason().c_str());
    return 2;
  }
  const PcmClip& capture = *captured;

  if (options.silenceOnly) {
    const double rms = clipRms(capture);
    const bool silent = rms <= options.minRms;
    std::printf("capture: %zu frames (%.2f s), rms %.1f: %s\n", capture.frameCount(),
                double(capture.frameCount()) / capture.framesPerSecond, rms,
                silent ? "silent" : "not silent");
    return silent ? 1 : 0;
  }

  base::Result<PcmClip> referenced = readPcmFile(options.reference, options.rawRate);
  if (!referenced) {
    std::fprintf(stderr, "quorrel-audio-compare: %s\n", referenced.reason().c_str());
    return 2;
  }
  const PcmClip& reference = *referenced;
  if (capture.framesPerSecond != reference.framesPerSecond) {
    std::fprintf(stderr, "quorrel-audio-compare: the capture runs at %d Hz, the reference at %d Hz\n",
                 capture.framesPerSecond, reference.framesPerSecond);
    return 2;
  }

  const double rate = reference.framesPerSecond;
  const size_t maxOffset = size_t(options.maxOffsetSeconds * rate);
  const size_t window = size_t(1.5 * rate);
  const AudioMatch match = matchClips(capture, reference, maxOffset, window);
  const double seconds = double(match.comparedFrames) / rate;
  std::printf("offset %lld frames (%.3f s), compared %zu frames (%.2f s)\n",
              static_cast<long long>(match.offsetFrames), double(match.offsetFrames) / rate,
              match.comparedFrames, seconds);
  std::printf("rms capture %.1f, reference %.1f\n", match.captureRms, match.referenceRms);
  std::printf("correlation %.6f (threshold %.4f)\n", match.correlation, options.threshold);

  if (match.captureRms <= options.minRms) {
    std::printf("FAIL: the capture is silent where it lines up with the reference\n");
    return 1;
  }
  if (seconds < options.minSeconds) {
    std::printf("FAIL: only %.2f s line up, %.2f s needed\n", seconds, options.minSeconds);
    return 1;
  }
  if (!(match.correlation >= options.threshold)) {
    std::printf("FAIL: correlation below the threshold\n");
    return 1;
  }
  std::printf("PASS\n");
  return 0;
}
