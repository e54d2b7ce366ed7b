#include "tools/video/video_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "audio/audio_stream.h"
#include "gfx/frame.h"
#include "mixer/mixer.h"

namespace {

// How much of a value a complaint shows: enough to recognise it, never a screenful.
constexpr size_t kLongestShownValue = 80;
// Picture frames per second: a video's frame n is the intro's step n.
constexpr double kVideoFramesPerSecond = 60;

std::string sizeText(int32_t width, int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string takeSpan(std::string_view value, VideoOptions& options) {
  const size_t dash = value.find('-');
  uint32_t first = 0, last = 0;
  if (dash == std::string_view::npos || !parseWholeNumber(value.substr(0, dash), first) ||
      !parseWholeNumber(value.substr(dash + 1), last)) {
    return optionComplaint("--frames", value, "want one span A-B of frame numbers, e.g. 0-599");
  }
  if (last < first) return optionComplaint("--frames", value, "the span ends before it starts");
  if (last > kMaxFrameNumber) {
    return optionComplaint("--frames", value, "frames go up to " + std::to_string(kMaxFrameNumber));
  }
  options.haveSpan = true;
  options.firstFrame = first;
  options.lastFrame = last;
  return {};
}

std::string takeSeconds(std::string_view value, VideoOptions& options) {
  double seconds = 0;
  if (!parseDecimalNumber(value, seconds)) return optionComplaint("--seconds", value, "not a decimal number of seconds");
  if (!(seconds * kVideoFramesPerSecond >= 1)) return optionComplaint("--seconds", value, "shorter than one frame (1/60 s)");
  if (seconds > kMaxVideoSeconds) return optionComplaint("--seconds", value, "longer than a day (86400 s)");
  options.seconds = seconds;
  return {};
}

std::string takeSize(std::string_view value, VideoOptions& options) {
  const size_t x = value.find('x');
  uint32_t width = 0, height = 0;
  if (x == std::string_view::npos || !parseWholeNumber(value.substr(0, x), width) ||
      !parseWholeNumber(value.substr(x + 1), height)) {
    return optionComplaint("--size", value, "want WIDTHxHEIGHT, e.g. 1920x1080");
  }
  if (width < uint32_t{kMinVideoWidth} || height < uint32_t{kMinVideoHeight}) {
    return optionComplaint("--size", value, "below " + sizeText(kMinVideoWidth, kMinVideoHeight));
  }
  if (width > uint32_t{kMaxVideoWidth} || height > uint32_t{kMaxVideoHeight}) {
    return optionComplaint("--size", value, "above " + sizeText(kMaxVideoWidth, kMaxVideoHeight));
  }
  options.width = static_cast<int32_t>(width);
  options.height = static_cast<int32_t>(height);
  return {};
}

std::string takeRate(std::string_view value, VideoOptions& options) {
  uint32_t rate = 0;
  if (!parseWholeNumber(value, rate) || rate < uint32_t{kLowestOutputRate} || rate > uint32_t{kHighestOutputRate}) {
    return optionComplaint("--rate", value, "want whole frames per second, 8000..192000");
  }
  options.rate = static_cast<int32_t>(rate);
  return {};
}

}  // namespace

bool parseWholeNumber(std::string_view text, uint32_t& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool parseDecimalNumber(std::string_view text, double& value) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  // Only digits and one point are left, which strtod reads the same in every C locale the
  // tools run in (they never change it).
  const std::string copy(text);
  value = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(value);
}

std::string shownArgument(std::string_view text) {
  std::string shown(text.substr(0, kLongestShownValue));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (text.size() > kLongestShownValue) shown += "...";
  return shown.empty() ? std::string("''") : shown;
}

std::string optionComplaint(std::string_view option, std::string_view value, std::string_view reason) {
  std::string line(option);
  line += ' ';
  line += shownArgument(value);
  line += ": ";
  line += reason;
  return line;
}

bool isVideoOption(std::string_view option) {
  return option == "--frames" || option == "--seconds" || option == "--seed" || option == "--preset" ||
         option == "--size" || option == "--rate";
}

std::string takeVideoOption(std::string_view option, std::string_view value, VideoOptions& options) {
  if (option == "--frames") return takeSpan(value, options);
  if (option == "--seconds") return takeSeconds(value, options);
  if (option == "--size") return takeSize(value, options);
  if (option == "--rate") return takeRate(value, options);
  if (option == "--seed") {
    if (!parseWholeNumber(value, options.seed)) return optionComplaint(option, value, "want a whole number 0..4294967295");
    return {};
  }
  if (option == "--preset") {
    if (value != "lossless" && value != "share") return optionComplaint(option, value, "want lossless or share");
    options.preset = value;
    return {};
  }
  return std::string(option) + ": not a video option";
}

std::string planVideoRequest(const VideoOptions& options, VideoContainer container, VideoRequest& request) {
  // 1. The preset: asked for, or the container's own.
  const bool lossless = options.preset.empty() ? container == VideoContainer::Matroska : options.preset == "lossless";
  if (lossless && container == VideoContainer::Mp4) return optionComplaint("--preset", "lossless", "needs a .mkv file");
  request.container = container;
  request.preset = lossless ? VideoPreset::Lossless : VideoPreset::Share;

  // 2. The size: asked for, or the preset's own; yuv420p halves the colour both ways.
  const int32_t width = options.width > 0 ? options.width : lossless ? kFrameWidth : 1920;
  const int32_t height = options.width > 0 ? options.height : lossless ? kFrameHeight : 1080;
  if (!lossless && (width % 2 != 0 || height % 2 != 0)) {
    return optionComplaint("--size", sizeText(width, height), "the share preset needs even sides");
  }
  const base::Result<VideoLayout> layout = planVideoLayout(width, height, request.preset);
  if (!layout) return layout.reason();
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
  request.soundRate = options.rate > 0 ? options.rate : kStandardRate;
  return {};
}
