// The video options quorrel-capture --video and quorrel-make OUT.mkv take alike: their
// entries in the tools' option tables, and the request they make for one container.
// A refusal is one line that names the option and the value given: "--size 0x0: below 640x480".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/options.h"
#include "tools/video/video_export.h"

// The largest frame number a span or list may name (about 19 days at 60 frames a second).
constexpr uint32_t kMaxFrameNumber = 99'999'999;
// A video's size: at least the picture's own, at most 8K UHD.
constexpr int32_t kMinVideoWidth = 640;
constexpr int32_t kMinVideoHeight = 480;
constexpr int32_t kMaxVideoWidth = 7680;
constexpr int32_t kMaxVideoHeight = 4320;
// A video's length by --seconds: at least one frame, at most a day.
constexpr double kMaxVideoSeconds = 86400;

// What the video options ask for; zero or empty where an option was not given.
struct VideoOptions {
  bool haveSpan = false;
  uint32_t firstFrame = 0;  // --frames A-B, both ends included
  uint32_t lastFrame = 0;
  double seconds = 0;       // --seconds; 0: not given
  uint32_t seed = 0;        // --seed: start-up tick count
  std::string preset;       // --preset lossless|share; empty: from the container
  int32_t width = 0;        // --size; 0: the preset's default size
  int32_t height = 0;
  int32_t rate = 0;         // --rate, frames per second of the sound; 0: not given
};

// The entries of --frames (one span A-B), --seconds, --seed, --preset, --size and --rate,
// reading into options; --seconds and --frames exclude each other.
std::vector<files::Option> videoOptionEntries(VideoOptions& options);

// The request for a video in container: preset, size, span or length, seed and sound rate
// from options (path and program are the caller's). Refused with the line that names the
// option that cannot be met.
base::Status planVideoRequest(const VideoOptions& options, VideoContainer container, VideoRequest& request);
