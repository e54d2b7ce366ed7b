// quorrel-render: renders a module to a 16-bit stereo WAV file (44,100 Hz unless --rate
// says otherwise) through the same block filler and conversion the sound device plays,
// so the file holds exactly the frames the ring would hold.
//
//   quorrel-render --out song.wav                      the built-in song, one pass
//   quorrel-render --out x.wav --seconds 30 some.xm    a module file, 30 seconds
//   quorrel-render --out x.wav --rate 48000            the built-in song at 48,000 Hz
//   quorrel-render --info [some.xm]                    the module's shape
//   quorrel-render --out x.wav --pack intro.qpack      the song of a pack
//
// Exit codes: 0 done, 1 the module or the output failed, 2 bad arguments.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/built_in_content.h"
#include "audio/audio_stream.h"
#include "audio/offline_render.h"
#include "base/utf8.h"
#include "files/file_bytes.h"
#include "files/options.h"
#include "files/pack_file.h"
#include "mixer/mixer.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"
#include "tools/common/progress.h"
#include "tools/render/module_info.h"
#include "tools/render/wav_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// A pass that never returns to the restart position is cut here.
constexpr int64_t kMaximumPassSeconds = 30 * 60;
// Modules are small; a larger file is not read into memory.
constexpr size_t kMaximumModuleBytes = 64 << 20;

struct Options {
  std::string out;
  std::string module;  // empty: the built-in song or the pack's
  std::string pack;    // empty: no pack
  double seconds = 0;  // 0: one pass through the order list
  int32_t rate = mixer::kStandardRate;  // frames per second, kLowestOutputRate..kHighestOutputRate
  bool info = false;
  bool quiet = false;
};

constexpr const char* kUsage =
    "usage: quorrel-render --out FILE.wav [--seconds S] [--rate HZ] [--quiet] [MODULE.xm | --pack FILE]\n"
    "       quorrel-render --info [MODULE.xm | --pack FILE]\n"
    "  Renders a module to a 16-bit stereo WAV file through the same block filler the\n"
    "  intro's sound device plays, so the file holds exactly what the intro plays.\n"
    "  Without MODULE the built-in song is used; - reads the module from standard input.\n"
    "  --pack FILE     the song of the pack FILE (quorrel-make writes one), as the intro\n"
    "                  plays it from that pack; not together with MODULE\n"
    "  --out FILE.wav  the output; written beside the target and renamed into place when\n"
    "                  complete; a device or pipe is written in place; - is standard output\n"
    "  --seconds S     length in seconds, above 0 and at most what a WAV file holds (24347\n"
    "                  at 44100 Hz); without it, one pass through the order list (up to the\n"
    "                  first jump back to an order already played, at most 30 minutes)\n"
    "  --rate HZ       frames per second, 8000..192000 (44100, the intro's own rate)\n"
    "  --info          prints the module's shape\n"
    "  --quiet         only refusals: no progress line (shown on a terminal once a render\n"
    "                  has taken 10 s) and no line for the file written\n"
    "  --help, -h      this text\n"
    "  --version       the version\n"
    "Exit status: 0 done, 1 the module or the output failed, 2 bad arguments.\n";

base::Status takeSeconds(std::string_view value, double& seconds) {
  if (!files::parseDecimalNumber(value, seconds)) return base::refuse("not a decimal number of seconds");
  if (!(seconds > 0)) return base::refuse("want a length above 0");
  return {};
}

// The length in frames depends on the rate, which may come after it.
base::Status checkAcross(const files::GivenOptions& given, const Options& options) {
  if (!options.pack.empty() && !options.module.empty()) {
    return files::refuseValue("--pack", options.pack, "give a module or --pack, not both");
  }
  if (options.seconds > 0) {
    const auto maximumSeconds = static_cast<double>(WavFile::kMaximumFrames / options.rate);
    if (options.seconds > maximumSeconds) {
      return files::refuseValue("--seconds", given.valueOf("--seconds"),
                         "longer than a WAV file holds (24347 s at 44100 Hz, 5592 s at 192000 Hz)");
    }
    if (std::llround(options.seconds * options.rate) < 1) {
      return files::refuseValue("--seconds", given.valueOf("--seconds"), "shorter than one frame of sound at this rate");
    }
  }
  if (options.info && options.out == "-") {
    return files::refuseValue("--out", "-", "not together with --info (both would write to standard output)");
  }
  return {};
}

files::CommandLine renderCommandLine(Options& options) {
  return {.program = "quorrel-render",
          .usage = kUsage,
          .options =
              {
                  {.name = "--out", .value = files::readName(options.out, "needs a file name")},
                  {.name = "--pack", .value = files::readName(options.pack, "needs a file name")},
                  {.name = "--seconds",
                   .value = files::readWith(
                       [&options](std::string_view value) { return takeSeconds(value, options.seconds); })},
                  {.name = "--rate",
                   .value = files::readWholeNumber(options.rate, audio::kLowestOutputRate, audio::kHighestOutputRate,
                                            "want whole frames per second, 8000..192000")},
                  {.name = "--info", .value = files::setFlag(options.info)},
                  {.name = "--quiet", .value = files::setFlag(options.quiet)},
              },
          .operand = [&options](std::string_view module) -> base::Status {
            if (!options.module.empty()) return base::refuse("only one module can be rendered at a time");
            options.module = module;
            return {};
          },
          .required = {"--out", "--info"},
          .check = [&options](const files::GivenOptions& given) { return checkAcross(given, options); }};
}

// The module file, or standard input for "-", read whole into memory (a pipe to its end);
// the loader reads it through a memory file.
base::Result<std::vector<uint8_t>> readModuleFile(const std::string& path) {
  if (path != "-") return files::readFileBytes(path, kMaximumModuleBytes);
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return files::readStreamBytes(stdin, kMaximumModuleBytes);
}

// The files this run reads, which its output must not be.
std::vector<std::string> inputFiles(const Options& options) {
  std::vector<std::string> inputs;
  // A module on standard input is no file the output could overwrite.
  if (!options.module.empty() && options.module != "-") inputs.push_back(options.module);
  if (!options.pack.empty()) inputs.push_back(options.pack);
  return inputs;
}

int render(const music::Module& module, const Options& options) {
  WavFile wav;
  const bool fixedLength = options.seconds > 0;
  int64_t limit = static_cast<int64_t>(std::llround(options.seconds * options.rate));
  bool cut = false;
  if (!fixedLength) {
    const int64_t maximumPassFrames = kMaximumPassSeconds * options.rate;
    limit = music::onePassFrames(module, options.rate, maximumPassFrames);
    cut = limit < 0;
    if (cut) limit = maximumPassFrames;
  }
  // The length is known before the first frame, so even a pipe gets a complete header.
  if (const base::Status created = wav.create(options.out, inputFiles(options), options.rate, limit); !created) {
    std::fprintf(stderr, "quorrel-render: %s\n", base::printableText(created.reason()).c_str());
    return 1;
  }
  // Most renders are over in moments; the line shows for one that takes a while.
  ProgressLine progress({.unit = ProgressUnit::kSoundSeconds,
                         .total = limit,
                         .unitsPerSecond = options.rate,
                         .delayMs = progressDelayMs(10'000),
                         .shown = progressWanted(options.quiet)});
  const auto sink = [&](const int16_t* frames, int32_t frameCount) {
    const int64_t wanted = limit - wav.framesWritten();
    const auto count = static_cast<int32_t>(wanted < frameCount ? wanted : frameCount);
    if (count > 0 && !wav.write(frames, count)) return false;
    progress.update(wav.framesWritten());
    return wav.framesWritten() < limit;
  };
  const bool started = audio::renderModuleBlocks(module, options.rate, sink);
  progress.finish();
  if (!started) {
    std::fprintf(stderr, "quorrel-render: the song could not be started\n");
    return 1;
  }
  if (const base::Status finished = wav.finish(); !finished) {
    std::fprintf(stderr, "quorrel-render: %s\n", base::printableText(finished.reason()).c_str());
    return 1;
  }
  if (options.quiet) return 0;
  if (cut) std::fprintf(stderr, "quorrel-render: the song did not go back to an order it had played; cut after 30 minutes\n");
  std::fprintf(stderr, "quorrel-render: wrote %s (%lld frames, %.2f s)\n",
               options.out == "-" ? "standard output" : base::printableText(options.out).c_str(),
               static_cast<long long>(wav.framesWritten()),
               static_cast<double>(wav.framesWritten()) / options.rate);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = files::readCommandLine(renderCommandLine(options), files::argumentsOf(argc, argv))) {
    return *status;
  }

  // The output is judged before any work: a refused target costs no rendering.
  if (!options.out.empty()) {
    OutputFile output;
    output.setInputs(inputFiles(options));
    if (const base::Status checked = output.check(options.out); !checked) {
      std::fprintf(stderr, "quorrel-render: %s\n", base::printableText(checked.reason()).c_str());
      return 1;
    }
  }

  const std::string shownName = options.module == "-"     ? "standard input"
                                : !options.module.empty() ? options.module
                                : !options.pack.empty()  ? options.pack
                                                         : "the built-in song";
  std::vector<uint8_t> moduleBytes;
  if (!options.pack.empty()) {
    base::Result<assets::PackContent> content = files::readPackFile(options.pack);
    if (!content) {
      std::fprintf(stderr, "quorrel-render: %s: %s\n", base::printableText(shownName).c_str(),
                   base::printableText(content.reason()).c_str());
      return 1;
    }
    moduleBytes = std::move(content->content.song);
  } else if (options.module.empty()) {
    moduleBytes = assets::builtInContent().song;
  } else {
    base::Result<std::vector<uint8_t>> read = readModuleFile(options.module);
    if (!read) {
      std::fprintf(stderr, "quorrel-render: %s: %s\n", base::printableText(shownName).c_str(),
                   base::printableText(read.reason()).c_str());
      return 1;
    }
    moduleBytes = std::move(*read);
  }
  base::Result<music::LoadedModule> loaded = music::loadSongBytes(moduleBytes);
  if (!loaded) {
    std::fprintf(stderr, "quorrel-render: %s: %s\n", base::printableText(shownName).c_str(),
                 base::printableText(loaded.reason()).c_str());
    return 1;
  }
  const music::LoadedModule module = std::move(loaded).value();
  int result = 0;
  if (options.info) {
    printModuleInfo(stdout, *module);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "quorrel-render: %s\n", writeFailureText("standard output", errno).c_str());
      return 1;
    }
  }
  if (!options.out.empty()) result = render(*module, options);
  return result;
}
