// The video export's encoder: ffmpeg as a child process, started without a shell, fed raw
// frames on its standard input and raw 16-bit stereo PCM on a second pipe (descriptor 3 on
// Linux and macOS, a named pipe on Windows, whose children inherit no numbered descriptors).
//
// A child and two pipes rather than linked libav*: the tool needs no development
// packages and no codec code in its own address space, ffmpeg's options are the ones
// users already know from the command line, and a missing ffmpeg is a plain message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "tools/common/output_file.h"

enum class VideoPreset {
  kLossless,  // lossless H.264 RGB with the pixels exactly, FLAC sound, Matroska
  kShare,     // H.264 yuv420p at high quality, AAC sound, MP4 for browsers and video sites
};

struct VideoLayout {
  int32_t width;   // the video's size in pixels
  int32_t height;
  int32_t scale;   // whole-pixel factor of the 640x480 picture inside it
};

// The largest whole factor of a 640x480 picture that fits width x height; the rest is a
// black border. Refused, with a reason, when not even 1x fits or the size does not suit
// the preset (yuv420p needs even sizes).
base::Result<VideoLayout> planVideoLayout(int32_t width, int32_t height, VideoPreset preset);

enum class VideoContainer {
  kMatroska,  // .mkv: either preset
  kMp4,       // .mp4: the share preset only (MP4 has no FFV1)
};

// The ffmpeg arguments for one export into `path` (argv[0] is "ffmpeg"), with sound at
// soundRate frames per second read from soundInput (FfmpegEncoder::soundInput()).
std::vector<std::string> ffmpegArguments(const VideoLayout& layout, VideoPreset preset,
                                         VideoContainer container, int32_t soundRate,
                                         const std::string& soundInput, const std::string& path);

class FfmpegEncoder {
 public:
  FfmpegEncoder();
  ~FfmpegEncoder();  // a running encoder is stopped and its output abandoned
  FfmpegEncoder(const FfmpegEncoder&) = delete;
  FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

  // Whether an ffmpeg program is on the PATH.
  static bool installed();
  // One line saying that ffmpeg is missing and how this system gets it.
  static const char* missingAdvice();

  // Where ffmpeg reads the sound from, for its arguments.
  std::string soundInput() const;
  // Starts ffmpeg; refused, with a reason, when it cannot be started.
  base::Status start(const std::vector<std::string>& arguments);
  // One 640x480 frame of B, G, R, A pixels; false once ffmpeg has stopped reading.
  bool writeFrame(const uint8_t* pixels, size_t byteCount);
  // Sound bytes, from the thread that renders the music; false once ffmpeg has stopped reading.
  bool writeSound(const uint8_t* bytes, size_t byteCount);
  // Closes the sound pipe (the sound thread is done with it).
  void closeSound();
  // Closes the picture pipe after the last frame: ffmpeg keeps the sound waiting until it
  // sees the picture end, so this must come before waiting for the sound thread.
  void closePicture();
  // Closes the picture pipe and waits for ffmpeg; refused, with its last words, when it
  // failed (or the signal that ended it). On success the value is a cause ffmpeg complained
  // of while still exiting 0 (it does so on a full disk), else it is empty.
  base::Result<std::string> finish();
  // The running ffmpeg, for the output's interrupt handler; 0 when none runs.
  ChildProcess process() const;

 private:
  struct Child;  // the running ffmpeg and its pipes, as the platform holds them
  void stop();

  std::unique_ptr<Child> child_;
};

// The thread that renders the sound track beside the picture: std::thread where the C++
// runtime has it, a Windows thread in the MinGW builds, whose runtime has none.
class EncoderThread {
 public:
  explicit EncoderThread(std::function<void()> work);
  ~EncoderThread();  // waits for the work to end
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;
  void join();

 private:
  struct Running;
  std::function<void()> work_;
  std::unique_ptr<Running> running_;
};

// "the disk is full" or "the file-size limit was reached" when ffmpeg's complaints say so,
// in the words the other outputs use; else empty.
std::string ffmpegCause(const std::string& said);

// The last line of what ffmpeg said on its standard error, as the reason of a failure, unless
// ffmpegCause() names the cause.
std::string ffmpegFailure(std::string said);

// Checks the file an encoder reported success on: it exists, is not empty and, where ffprobe
// is on the PATH to count them, holds `frames` video frames. Refused, with a reason, otherwise.
base::Status checkEncodedVideo(const std::string& path, uint32_t frames);
// The number of video packets (one per frame) in a file, as ffprobe counts them; -1 when
// ffprobe is missing, -2 when it cannot read the file.
int64_t countVideoFrames(const std::string& path);
// The size of a file in bytes; -1 when it is missing.
int64_t encodedFileBytes(const std::string& path);
