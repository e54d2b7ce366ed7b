// quorrel-capture: runs the intro's frame loop headless from start-up and writes the
// chosen frames as 640x480 PNG files, or a span of them with the song as a video.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/built_in_content.h"
#include "audio/audio_stream.h"
#include "base/utf8.h"
#include "files/options.h"
#include "files/pack_file.h"
#include "gfx/frame.h"
#include "intro/intro.h"
#include "mixer/mixer.h"
#include "tools/capture/png_writer.h"
#include "tools/common/progress.h"
#include "tools/import/show_file.h"
#include "tools/video/video_export.h"
#include "tools/video/video_options.h"

namespace {

constexpr const char* kUsage =
    "usage: quorrel-capture --frames LIST [--seed N] [--out DIR] [--pack FILE] [--show FILE.toml]\n"
    "       quorrel-capture --video OUT.mkv|OUT.mp4 [--seconds S | --frames A-B] [--seed N]\n"
    "                       [--preset lossless|share] [--size WxH] [--rate HZ] [--pack FILE]\n"
    "                       [--show FILE.toml] [--quiet]\n"
    "  Runs the intro's picture from start-up without a display and writes the chosen\n"
    "  frames as DIR/frame-NNNNN.png (RGB, frames counted from 0), or a 60 fps video with\n"
    "  the intro's song as its sound track.\n"
    "  --pack FILE    the intro in the pack FILE (quorrel-make writes one): its picture and\n"
    "                 its song instead of the built-in ones\n"
    "  --show FILE    a show file (docs/show-format.md): its scenes, scrollers and logo drawn\n"
    "                 over the content (the built-in one or the pack's), the files it names\n"
    "                 read from its folder\n"
    "  --frames LIST  frame numbers and ranges, e.g. 0,419,1200-1210 (one range A-B for a video)\n"
    "  --seed N       start-up tick count (0..4294967295); the random cursor starts at N mod 500 (default 0)\n"
    "  --out DIR      output folder, created if missing (default .)\n"
    "  --video OUT    the video file, encoded by ffmpeg; written beside OUT and renamed when\n"
    "                 complete. Frame n is shown at n/60 s and the sound under it starts at\n"
    "                 sample 735 n of the song (44,100 Hz), the very samples quorrel-render\n"
    "                 writes; a span A-B starts at frame A and sample 735 A.\n"
    "  --rate HZ      the sound track's frames per second, 8000..192000 (44100), the samples\n"
    "                 of quorrel-render --rate HZ; frame n's sound starts at sample n HZ / 60\n"
    "                 (the share preset's AAC holds at most 96000: ffmpeg converts above)\n"
    "  --seconds S    the first S seconds (60 S frames; default 10)\n"
    "  --preset P     lossless: H.264 RGB with the exact pixels and FLAC, .mkv only (default\n"
    "                 for .mkv); share: H.264 yuv420p and AAC for browsers and video sites\n"
    "                 (default for .mp4)\n"
    "  --size WxH     the video's size, 640x480 to 7680x4320: the picture is enlarged by\n"
    "                 the largest whole factor that fits and centred on black (1920x1080:\n"
    "                 2x, 1280x960, with a border); default 640x480 for lossless and\n"
    "                 1920x1080 for share\n"
    "  --quiet        only refusals: no progress line (shown on a terminal while a video is\n"
    "                 made, and for frames that take over 10 s) and no line for the video written\n"
    "  --help, -h     this text\n"
    "  --version      the version\n"
    "  Each file is written beside its name and renamed into place when complete.\n"
    "Exit status: 0 done, 1 the pack or the show was refused or a file could not be written (or ffmpeg is\n"
    "missing), 2 bad arguments.\n";

struct FrameRange {
  uint32_t first;
  uint32_t last;
};

struct Options {
  std::vector<FrameRange> frames;
  std::string out = ".";
  std::string video;          // empty: PNG frames
  VideoOptions videoOptions;  // the seed also starts the PNG frames' run
  std::string pack;           // empty: the built-in intro
  std::string show;           // empty: the built-in choreography
  std::vector<std::string> inputs;  // the files read (pack, show and what it names), never replaced
  VideoRequest request{};     // the video, once the options are read
  bool quiet = false;         // --quiet
};

// One item of a frame list: N or A-B, both ends included.
std::optional<FrameRange> frameRange(std::string_view item) {
  const size_t dash = item.find('-');
  FrameRange range{};
  if (dash == std::string_view::npos) {
    if (!files::parseWholeNumber(item, range.first)) return std::nullopt;
    range.last = range.first;
  } else if (!files::parseWholeNumber(item.substr(0, dash), range.first) ||
             !files::parseWholeNumber(item.substr(dash + 1), range.last) || range.last < range.first) {
    return std::nullopt;
  }
  if (range.last > kMaxFrameNumber) return std::nullopt;
  return range;
}

base::Status takeVideoName(std::string_view value, std::string& video) {
  if (value.empty()) return base::refuse("needs a name");
  const std::string extension = std::filesystem::path(value).extension().string();
  if (extension != ".mkv" && extension != ".mp4") return base::refuse("the name must end in .mkv or .mp4");
  video = value;
  return {};
}

// A video takes one span of the frame list, and makes its request from the options.
base::Status planVideo(const files::GivenOptions& given, Options& options) {
  if (options.video.empty()) return {};
  VideoOptions& video = options.videoOptions;
  if (options.frames.size() > 1) {
    return files::refuseValue("--frames", given.valueOf("--frames"), "a video takes one span of frames, A-B");
  }
  if (!options.frames.empty()) {
    video.haveSpan = true;
    video.firstFrame = options.frames[0].first;
    video.lastFrame = options.frames[0].last;
  }
  const bool mp4 = std::filesystem::path(options.video).extension() == ".mp4";
  const base::Status planned =
      planVideoRequest(video, mp4 ? VideoContainer::kMp4 : VideoContainer::kMatroska, options.request);
  options.request.path = options.video;
  options.request.quiet = options.quiet;
  return planned;
}

files::CommandLine captureCommandLine(Options& options) {
  std::vector<files::Option> entries = videoOptionEntries(options.videoOptions);
  for (files::Option& entry : entries) {
    // The list of PNG frames is also the span of a video.
    if (entry.name == "--frames") {
      entry.value = files::readList<FrameRange>(options.frames, frameRange,
                                         "want frame numbers and ranges, e.g. 0,419,1200-1210, up to " +
                                             std::to_string(kMaxFrameNumber));
    } else if (entry.name != "--seed") {
      entry.needs = {"--video"};
    }
  }
  entries.push_back({.name = "--out", .value = files::readName(options.out, "needs a name")});
  entries.push_back(
      {.name = "--video",
       .value = files::readWith([&options](std::string_view value) { return takeVideoName(value, options.video); })});
  entries.push_back({.name = "--pack", .value = files::readName(options.pack, "needs a name")});
  entries.push_back({.name = "--quiet", .value = files::setFlag(options.quiet)});
  entries.push_back({.name = "--show", .value = files::readName(options.show, "needs a name")});
  return {.program = "quorrel-capture",
          .usage = kUsage,
          .options = std::move(entries),
          .required = {"--frames", "--video"},
          .check = [&options](const files::GivenOptions& given) { return planVideo(given, options); }};
}

bool wanted(const std::vector<FrameRange>& ranges, uint32_t frame) {
  for (const FrameRange& range : ranges) {
    if (frame >= range.first && frame <= range.last) return true;
  }
  return false;
}

// Empty text when frame is not wanted or was written, else why it could not be.
std::string writeWantedFrame(const Options& options, uint32_t frame, const uint8_t* pixels) {
  if (pixels == nullptr || !wanted(options.frames, frame)) return {};
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05u.png", frame);
  const std::string path = (std::filesystem::path(options.out) / name).string();
  const base::Status written = writeFramePng(path, pixels, gfx::kFrameWidth, gfx::kFrameHeight, options.inputs);
  if (!written) return written.reason();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = files::readCommandLine(captureCommandLine(options), files::argumentsOf(argc, argv))) {
    return *status;
  }
  base::Result<assets::PackContent> pack =
      options.pack.empty() ? assets::PackContent{assets::builtInContent(), std::nullopt} : files::readPackFile(options.pack);
  if (!pack) {
    std::fprintf(stderr, "quorrel-capture: %s: %s\n", base::printableText(options.pack).c_str(),
                 base::printableText(pack.reason()).c_str());
    return 1;
  }
  if (!options.pack.empty()) options.inputs.push_back(options.pack);
  const assets::IntroContent& content = pack->content;
  // A show file's show; else the pack's when it carries one; else the built-in choreography.
  assets::ShowContent show = pack->show ? *pack->show : assets::builtInShow(content);
  if (!options.show.empty()) {
    // The show's reasons start with its file, the line and the column.
    base::Result<ShowFile> read = readShowFile(options.show, content);
    if (!read) {
      std::fprintf(stderr, "quorrel-capture: %s\n", base::printableText(read.reason()).c_str());
      return 1;
    }
    show = std::move(read->show);
    options.inputs.insert(options.inputs.end(), read->inputs.begin(), read->inputs.end());
  }
  if (!options.video.empty()) {
    options.request.inputs = options.inputs;
    return exportVideo(options.request, content, &show);
  }

  std::error_code error;
  std::filesystem::create_directories(options.out, error);
  if (error || !std::filesystem::is_directory(options.out)) {
    std::fprintf(stderr, "quorrel-capture: cannot create folder '%s'\n", base::printableText(options.out).c_str());
    return 1;
  }
  // The picture runs exactly as in the program, from the same start-up; only the frames
  // go to files instead of the screen.
  intro::Intro intro;
  if (!intro::startIntroPicture(intro, content, show, options.videoOptions.seed)) {
    std::fprintf(stderr, "quorrel-capture: out of memory for the picture surfaces\n");
    return 1;
  }

  uint32_t lastFrame = 0;
  for (const FrameRange& range : options.frames) lastFrame = std::max(lastFrame, range.last);
  // A line only for runs long enough to wait for, and only when someone is watching.
  ProgressLine progress({.unit = ProgressUnit::kFrames,
                         .total = int64_t{lastFrame} + 1,
                         .unitsPerSecond = 60,
                         .delayMs = progressDelayMs(10'000),
                         .shown = progressWanted(options.quiet)});
  for (uint32_t frame = 0; frame <= lastFrame; ++frame) {
    const std::string failure = writeWantedFrame(options, frame, intro::runFramePass(intro));
    progress.update(int64_t{frame} + 1);
    if (!failure.empty()) {
      progress.finish();
      std::fprintf(stderr, "quorrel-capture: %s\n", base::printableText(failure).c_str());
      return 1;
    }
  }
  progress.finish();
  return 0;
}
