// The command-line values the tools share: the number rules every tool follows, and the
// video options quorrel-capture --video and quorrel-make OUT.mkv take alike.
//
// Numbers are written in decimal digits only: no sign, no spaces, no 0x, no exponent, so
// the value a tool takes is the one the user read on the command line. A refusal is one
// line that names the option and the value given: "--size 0x0: below 640x480".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// A whole number 0..4294967295 in decimal digits and nothing else.
bool parseWholeNumber(std::string_view text, uint32_t& value);
// Decimal digits with at most one point among them ("10", "2.5", ".5", "3."), nothing else.
bool parseDecimalNumber(std::string_view text, double& value);

// An argument as one line shows it: control characters become '?', a long one is cut,
// an empty one is ''.
std::string shownArgument(std::string_view text);
// "OPTION VALUE: reason", the value shown as above.
std::string optionComplaint(std::string_view option, std::string_view value, std::string_view reason);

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

// True for the options takeVideoOption reads.
bool isVideoOption(std::string_view option);

// One of --frames (one span A-B), --seconds, --seed, --preset, --size, --rate; empty text
// when it was taken, else the complaint, naming the option and value.
std::string takeVideoOption(std::string_view option, std::string_view value, VideoOptions& options);

// The request for a video in container: preset, size, span or length, seed and sound rate
// from options (path and program are the caller's). Empty text when it makes one, else the
// complaint, naming the option that cannot be met.
std::string planVideoRequest(const VideoOptions& options, VideoContainer container, VideoRequest& request);
