#include "tools/capture/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "gfx/frame.h"

extern char** environ;

namespace {

constexpr int32_t kStepsPerSecond = 60;
// The descriptor ffmpeg reads the sound from ("pipe:3").
constexpr int kSoundDescriptorInChild = 3;

// Joins pieces of text; GCC 12 warns wrongly about `"literal" + std::string` at -O3.
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

bool closeQuietly(int& descriptor) {
  if (descriptor < 0) return true;
  const bool ok = close(descriptor) == 0;
  descriptor = -1;
  return ok;
}

}  // namespace

bool planVideoLayout(int32_t width, int32_t height, VideoPreset preset, VideoLayout* layout,
                     std::string* reason) {
  const int32_t scale = std::min(width / kFrameWidth, height / kFrameHeight);
  if (scale < 1) {
    *reason = "--size must be at least 640x480";
    return false;
  }
  if (preset == VideoPreset::Share && (width % 2 != 0 || height % 2 != 0)) {
    *reason = "--size must be even in both directions for the share preset (yuv420p)";
    return false;
  }
  if (width > 7680 || height > 4320) {
    *reason = "--size is at most 7680x4320";
    return false;
  }
  *layout = VideoLayout{width, height, scale};
  return true;
}

std::vector<std::string> ffmpegArguments(const VideoLayout& layout, VideoPreset preset,
                                         VideoContainer container, int32_t soundRate,
                                         const std::string& path) {
  std::vector<std::string> a = {
      "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
      // The picture: raw frames as the intro draws them; their fourth byte is never shown.
      "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size",
      join({std::to_string(kFrameWidth), "x", std::to_string(kFrameHeight)}), "-framerate",
      std::to_string(kStepsPerSecond), "-i", "pipe:0",
      // The sound: 16-bit little-endian stereo, exactly what quorrel-render writes.
      "-f", "s16le", "-ar", std::to_string(soundRate), "-ac", "2", "-i",
      join({"pipe:", std::to_string(kSoundDescriptorInChild)}),
      "-map", "0:v", "-map", "1:a"};
  if (layout.scale != 1 || layout.width != kFrameWidth || layout.height != kFrameHeight) {
    // Whole-pixel steps, then a black border centred around the picture.
    const int32_t w = kFrameWidth * layout.scale;
    const int32_t h = kFrameHeight * layout.scale;
    const int32_t x = (layout.width - w) / 2 & ~1;
    const int32_t y = (layout.height - h) / 2 & ~1;
    a.insert(a.end(), {"-vf", join({"scale=", std::to_string(w), ":", std::to_string(h),
                                    ":flags=neighbor,pad=", std::to_string(layout.width), ":",
                                    std::to_string(layout.height), ":", std::to_string(x), ":",
                                    std::to_string(y), ":black"})});
  }
  if (preset == VideoPreset::Lossless) {
    // H.264's lossless RGB mode keeps every pixel and is several times faster and smaller
    // than FFV1 on these pictures.
    a.insert(a.end(), {"-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast", "-pix_fmt", "bgr0",
                       "-c:a", "flac"});
  } else {
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "16", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-b:a", "256k"});
  }
  if (container == VideoContainer::Mp4) {
    a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
  } else {
    a.insert(a.end(), {"-f", "matroska"});
  }
  a.push_back(path);
  return a;
}

bool writeAll(int descriptor, const void* bytes, size_t byteCount) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  while (byteCount > 0) {
    const ssize_t written = write(descriptor, at, byteCount);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += written;
    byteCount -= static_cast<size_t>(written);
  }
  return true;
}

FfmpegEncoder::~FfmpegEncoder() { stop(); }

bool FfmpegEncoder::installed() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string_view folder = std::string_view(folders).substr(start, end - start);
    const std::string candidate = join({folder.empty() ? std::string_view(".") : folder, "/ffmpeg"});
    struct stat info = {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool FfmpegEncoder::start(const std::vector<std::string>& arguments, std::string* reason) {
  stop();
  int picture[2] = {-1, -1};
  int sound[2] = {-1, -1};
  if (pipe2(picture, O_CLOEXEC) != 0 || pipe2(sound, O_CLOEXEC) != 0) {
    *reason = join({"cannot make a pipe to ffmpeg: ", std::strerror(errno)});
    for (int d : {picture[0], picture[1], sound[0], sound[1]}) {
      if (d >= 0) close(d);
    }
    return false;
  }
  // ffmpeg's complaints go to an unlinked file, read only on failure: a pipe nobody
  // reads while frames flow could fill and stop ffmpeg.
  std::FILE* errors = std::tmpfile();
  errorPipe_ = errors ? dup(fileno(errors)) : -1;
  if (errors) std::fclose(errors);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, picture[0], 0);
  posix_spawn_file_actions_adddup2(&actions, sound[0], kSoundDescriptorInChild);
  if (errorPipe_ >= 0) posix_spawn_file_actions_adddup2(&actions, errorPipe_, 2);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int failure = posix_spawnp(&child_, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(picture[0]);
  close(sound[0]);
  if (failure != 0) {
    child_ = -1;
    close(picture[1]);
    close(sound[1]);
    *reason = join({"cannot start ffmpeg: ", std::strerror(failure)});
    return false;
  }
  picturePipe_ = picture[1];
  soundPipe_ = sound[1];
  return true;
}

bool FfmpegEncoder::writeFrame(const uint8_t* pixels, size_t byteCount) {
  return picturePipe_ >= 0 && writeAll(picturePipe_, pixels, byteCount);
}

void FfmpegEncoder::closeSound() { closeQuietly(soundPipe_); }

void FfmpegEncoder::closePicture() { closeQuietly(picturePipe_); }

bool FfmpegEncoder::finish(std::string* reason) {
  closeQuietly(picturePipe_);
  closeQuietly(soundPipe_);
  if (child_ < 0) {
    *reason = "ffmpeg is not running";
    return false;
  }
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    closeQuietly(errorPipe_);
    return true;
  }
  // The last line ffmpeg wrote says what went wrong.
  std::string said;
  if (errorPipe_ >= 0 && lseek(errorPipe_, 0, SEEK_SET) == 0) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(errorPipe_, buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(got));
  }
  closeQuietly(errorPipe_);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  const size_t lastLine = said.rfind('\n');
  if (lastLine != std::string::npos) said = said.substr(lastLine + 1);
  *reason = said.empty() ? std::string("ffmpeg failed") : join({"ffmpeg failed: ", said});
  return false;
}

void FfmpegEncoder::stop() {
  closeQuietly(picturePipe_);
  closeQuietly(soundPipe_);
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  closeQuietly(errorPipe_);
}
