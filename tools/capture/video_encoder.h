// The video export's encoder: Debian's ffmpeg as a child process, started without a
// shell, fed raw frames on its standard input and raw 16-bit stereo PCM on a second pipe.
//
// A child and two pipes rather than linked libav*: the tool needs no development
// packages and no codec code in its own address space, ffmpeg's options are the ones
// users already know from the command line, and a missing ffmpeg is a plain message.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

enum class VideoPreset {
  Lossless,  // lossless H.264 RGB with the pixels exactly, FLAC sound, Matroska
  Share,     // H.264 yuv420p at high quality, AAC sound, MP4 for browsers and video sites
};

struct VideoLayout {
  int32_t width;   // the video's size in pixels
  int32_t height;
  int32_t scale;   // whole-pixel factor of the 640x480 picture inside it
};

// The largest whole factor of a 640x480 picture that fits width x height; the rest is a
// black border. False, with a reason, when not even 1x fits or the size does not suit
// the preset (yuv420p needs even sizes).
bool planVideoLayout(int32_t width, int32_t height, VideoPreset preset, VideoLayout* layout,
                     std::string* reason);

enum class VideoContainer {
  Matroska,  // .mkv: either preset
  Mp4,       // .mp4: the share preset only (MP4 has no FFV1)
};

// The ffmpeg arguments for one export into `path` (argv[0] is "ffmpeg"), with sound at
// soundRate frames per second.
std::vector<std::string> ffmpegArguments(const VideoLayout& layout, VideoPreset preset,
                                         VideoContainer container, int32_t soundRate,
                                         const std::string& path);

class FfmpegEncoder {
 public:
  FfmpegEncoder() = default;
  ~FfmpegEncoder();  // a running encoder is stopped and its output abandoned
  FfmpegEncoder(const FfmpegEncoder&) = delete;
  FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

  // Whether an ffmpeg program is on the PATH.
  static bool installed();

  // Starts ffmpeg; false, with a reason, when it cannot be started.
  bool start(const std::vector<std::string>& arguments, std::string* reason);
  // One 640x480 frame of B, G, R, A pixels; false once ffmpeg has stopped reading.
  bool writeFrame(const uint8_t* pixels, size_t byteCount);
  // The write end of the sound pipe, for the thread that renders the music.
  int soundDescriptor() const { return soundPipe_; }
  // Closes the sound pipe (the sound thread is done with it).
  void closeSound();
  // Closes the picture pipe after the last frame: ffmpeg keeps the sound waiting until it
  // sees the picture end, so this must come before waiting for the sound thread.
  void closePicture();
  // Closes the picture pipe and waits for ffmpeg; false, with its last words, when it failed.
  bool finish(std::string* reason);

 private:
  void stop();

  pid_t child_ = -1;
  int picturePipe_ = -1;
  int soundPipe_ = -1;
  int errorPipe_ = -1;  // ffmpeg's standard error, read at the end for the reason of a failure
};

// Writes all of `bytes` to `descriptor`, retrying short writes; false on an error.
bool writeAll(int descriptor, const void* bytes, size_t byteCount);
