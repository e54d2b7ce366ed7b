#include "tools/video/video_options.h"

#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "audio/audio_stream.h"
#include "gfx/frame.h"
#include "mixer/mixer.h"

namespace {

// Picture frames per second: a video's frame n is the intro's step n.
constexpr double kVideoFramesPerSecond = 60;

std::string sizeText(int32_t width, int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

base::Status takeSpan(std::string_view value, VideoOptions& options) {
  const size_t dash = value.find('-');
  uint32_t first = 0, last = 0;
  if (dash == std::string_view::npos || !files::parseWholeNumber(value.substr(0, dash), first) ||
      !files::parseWholeNumber(value.substr(dash + 1), last)) {
    return base::refuse("want one span A-B of frame numbers, e.g. 0-599");
  }
  if (last < first) return base::refuse("the span ends before it starts");
  if (last > kMaxFrameNumber) return base::refuse("frames go up to " + std::to_string(kMaxFrameNumber));
  options.haveSpan = true;
  options.firstFrame = first;
  options.lastFrame = last;
  return {};
}

base::Status takeSeconds(std::string_view value, VideoOptions& options) {
  double seconds = 0;
  if (!files::parseDecimalNumber(value, seconds)) return base::refuse("not a decimal number of seconds");
  if (!(seconds * kVideoFramesPerSecond >= 1)) return base::refuse("shorter than one frame (1/60 s)");
  if (seconds > kMaxVideoSeconds) return base::refuse("longer than a day (86400 s)");
  options.seconds = seconds;
  return {};
}

base::Status takeSize(std::string_view value, VideoOptions& options) {
  const size_t x = value.find('x');
  uint32_t width = 0, height = 0;
  if (x == std::string_view::npos || !files::parseWholeNumber(value.substr(0, x), width) ||
      !files::parseWholeNumber(value.substr(x + 1), height)) {
    return base::refuse("want WIDTHxHEIGHT, e.g. 1920x1080");
  }
  if (width < uint32_t{kMinVideoWidth} || height < uint32_t{kMinVideoHeight}) {
    return base::refuse("below " + sizeText(kMinVideoWidth, kMinVideoHeight));
  }
  if (width > uint32_t{kMaxVideoWidth} || height > uint32_t{kMaxVideoHeight}) {
    return base::refuse("above " + sizeText(kMaxVideoWidth, kMaxVideoHeight));
  }
  options.width = static_cast<int32_t>(width);
  options.height = static_cast<int32_t>(height);
  return {};
}

}  // namespace

std::vector<files::Option> videoOptionEntries(VideoOptions& options) {
  const auto with = [&options](base::Status (*take)(std::string_view, VideoOptions&)) {
    return files::readWith([&options, take](std::string_view value) { return take(value, options); });
  };
  return {
      {.name = "--frames", .value = with(&takeSpan), .excludes = {"--seconds"}},
      {.name = "--seconds", .value = with(&takeSeconds)},
      {.name = "--seed", .value = files::readWholeNumber(options.seed, 0, UINT32_MAX, "want a whole number 0..4294967295")},
      {.name = "--preset",
       .value = files::readChoice<std::string>(options.preset, {{"lossless", "lossless"}, {"share", "share"}},
                                        "want lossless or share")},
      {.name = "--size", .value = with(&takeSize)},
      {.name = "--rate",
       .value = files::readWholeNumber(options.rate, audio::kLowestOutputRate, audio::kHighestOutputRate,
                                "want whole frames per second, 8000..192000")},
  };
}

base::Status planVideoRequest(const VideoOptions& options, VideoContainer container, VideoRequest& request) {
  // 1. The preset: asked for, or the container's own.
  const bool lossless = options.preset.empty() ? container == VideoContainer::kMatroska : options.preset == "lossless";
  if (lossless && container == VideoContainer::kMp4) return files::refuseValue("--preset", "lossless", "needs a .mkv file");
  request.container = container;
  request.preset = lossless ? VideoPreset::kLossless : VideoPreset::kShare;

  // 2. The size: asked for, or the preset's own; yuv420p halves the colour both ways.
  const int32_t width = options.width > 0 ? options.width : lossless ? gfx::kFrameWidth : 1920;
  const int32_t height = options.width > 0 ? options.height : lossless ? gfx::kFrameHeight : 1080;
  if (!lossless && (width % 2 != 0 || height % 2 != 0)) {
    return files::refuseValue("--size", sizeText(width, height), "the share preset needs even sides");
  }
  const base::Result<VideoLayout> layout = planVideoLayout(width, height, request.preset);
  if (!layout) return base::refuse(layout.reason());
  request.layout = *layout;

  // 3. The frames: a span, or the first seconds (10 unless asked).
  if (options.haveSpan) {
    request.firstFrame = options.firstFrame;
    request.lastFrame = options.lastFrame;
  } else {
    const double seconds = options.seconds > 0 ? options.seconds : 10.0;
    request.firstFrame = 0;
    request.lastFrame = static_cast<uint32_t>(std::llround(seconds * kVideoFramesPerSecond)) - 1;
  }
  request.seed = options.seed;
  request.soundRate = options.rate > 0 ? options.rate : mixer::kStandardRate;
  return {};
}
