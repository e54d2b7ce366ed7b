// The encoder's child process on Linux and macOS: posix_spawn with the sound on descriptor 3.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "tools/video/video_encoder.h"

extern char** environ;

namespace {

// The descriptor ffmpeg reads the sound from ("pipe:3").
constexpr int kSoundDescriptorInChild = 3;

bool closeQuietly(int& descriptor) {
  if (descriptor < 0) return true;
  const bool ok = close(descriptor) == 0;
  descriptor = -1;
  return ok;
}

// Writes all of `bytes` to `descriptor`, retrying short writes; false on an error.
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

}  // namespace

struct FfmpegEncoder::Child {
  pid_t pid = -1;
  int picturePipe = -1;
  int soundPipe = -1;
  int errors = -1;  // ffmpeg's standard error, read at the end for the reason of a failure
};

FfmpegEncoder::FfmpegEncoder() : child_(std::make_unique<Child>()) {}

FfmpegEncoder::~FfmpegEncoder() { stop(); }

namespace {

// Whether an executable of that name is in a folder of the PATH.
bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string_view folder = std::string_view(folders).substr(start, end - start);
    std::string candidate;
    candidate.append(folder.empty() ? std::string_view(".") : folder);
    candidate.append("/");
    candidate.append(program);
    struct stat info = {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

bool FfmpegEncoder::installed() { return onPath("ffmpeg"); }

const char* FfmpegEncoder::missingAdvice() {
  return "ffmpeg is needed for a video and is not on the PATH; install the package 'ffmpeg'";
}

std::string FfmpegEncoder::soundInput() const {
  std::string input("pipe:");
  input.append(std::to_string(kSoundDescriptorInChild));
  return input;
}

base::Status FfmpegEncoder::start(const std::vector<std::string>& arguments) {
  stop();
  // A dead ffmpeg shows as a failed write, not as a signal that ends the tool uncleaned.
  signal(SIGPIPE, SIG_IGN);
  int picture[2] = {-1, -1};
  int sound[2] = {-1, -1};
  if (pipe2(picture, O_CLOEXEC) != 0 || pipe2(sound, O_CLOEXEC) != 0) {
    std::string reason = "cannot make a pipe to ffmpeg: ";
    reason.append(std::strerror(errno));
    for (int d : {picture[0], picture[1], sound[0], sound[1]}) {
      if (d >= 0) close(d);
    }
    return base::refuse(std::move(reason));
  }
  // ffmpeg's complaints go to an unlinked file, read only on failure: a pipe nobody
  // reads while frames flow could fill and stop ffmpeg.
  std::FILE* errors = std::tmpfile();
  child_->errors = errors ? dup(fileno(errors)) : -1;
  if (errors) std::fclose(errors);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, picture[0], 0);
  posix_spawn_file_actions_adddup2(&actions, sound[0], kSoundDescriptorInChild);
  if (child_->errors >= 0) posix_spawn_file_actions_adddup2(&actions, child_->errors, 2);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // ffmpeg starts with every signal open, whatever the tool holds back while starting it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  const int failure = posix_spawnp(&child_->pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(picture[0]);
  close(sound[0]);
  if (failure != 0) {
    child_->pid = -1;
    close(picture[1]);
    close(sound[1]);
    std::string reason = "cannot start ffmpeg: ";
    reason.append(std::strerror(failure));
    return base::refuse(std::move(reason));
  }
  child_->picturePipe = picture[1];
  child_->soundPipe = sound[1];
  return {};
}

bool FfmpegEncoder::writeFrame(const uint8_t* pixels, size_t byteCount) {
  return child_->picturePipe >= 0 && writeAll(child_->picturePipe, pixels, byteCount);
}

bool FfmpegEncoder::writeSound(const uint8_t* bytes, size_t byteCount) {
  return child_->soundPipe >= 0 && writeAll(child_->soundPipe, bytes, byteCount);
}

void FfmpegEncoder::closeSound() { closeQuietly(child_->soundPipe); }

void FfmpegEncoder::closePicture() { closeQuietly(child_->picturePipe); }

base::Result<std::string> FfmpegEncoder::finish() {
  closeQuietly(child_->picturePipe);
  closeQuietly(child_->soundPipe);
  if (child_->pid < 0) return base::refuse("ffmpeg is not running");
  int status = 0;
  while (waitpid(child_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  child_->pid = -1;
  std::string said;
  if (child_->errors >= 0 && lseek(child_->errors, 0, SEEK_SET) == 0) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(child_->errors, buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(got));
  }
  closeQuietly(child_->errors);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ffmpegCause(said);
  if (WIFSIGNALED(status)) {
    std::string reason = "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status));
    const char* name = strsignal(WTERMSIG(status));
    if (name != nullptr) reason += std::string(" (") + name + ")";
    return base::refuse(std::move(reason));
  }
  return base::refuse(ffmpegFailure(said));
}

void FfmpegEncoder::stop() {
  closeQuietly(child_->picturePipe);
  closeQuietly(child_->soundPipe);
  if (child_->pid > 0) {
    kill(child_->pid, SIGTERM);
    int status = 0;
    while (waitpid(child_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    child_->pid = -1;
  }
  closeQuietly(child_->errors);
}

ChildProcess FfmpegEncoder::process() const { return child_->pid > 0 ? child_->pid : 0; }

int64_t encodedFileBytes(const std::string& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

int64_t countVideoFrames(const std::string& path) {
  if (!onPath("ffprobe")) return -1;
  int out[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Counting packets reads the container only, no decoding: a second for a long video.
  std::vector<std::string> arguments = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                                        "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failure = posix_spawnp(&pid, "ffprobe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string said;
  if (failure == 0) {
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) != 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      said.append(buffer, static_cast<size_t>(got));
    }
  }
  close(out[0]);
  if (failure != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -2;
  char* end = nullptr;
  const long long count = std::strtoll(said.c_str(), &end, 10);
  return end != said.c_str() ? count : -2;
}

struct EncoderThread::Running {
  std::thread thread;
};

EncoderThread::EncoderThread(std::function<void()> work)
    : work_(std::move(work)), running_(std::make_unique<Running>()) {
  running_->thread = std::thread(work_);
}

EncoderThread::~EncoderThread() { join(); }

void EncoderThread::join() {
  if (running_->thread.joinable()) running_->thread.join();
}
