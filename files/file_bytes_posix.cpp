// Files by name on Linux, macOS and the browser: the UTF-8 name is the system's own.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "files/file_open.h"

namespace files {

namespace {

const char* openErrorText(int error) {
  if (error == ENOENT) return "no such file";
  if (error == EACCES || error == EPERM) return "permission denied";
  return "cannot be opened";
}

// A named pipe blocks its reader's open until a program opens it for writing, which may be
// never. Opened without waiting, it is watched for data (or a writer that has come and gone)
// for a while, and then read to its end like a file.
base::Result<std::FILE*> openPipeForReading(const std::string& path, int waitMilliseconds) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return base::refuse(openErrorText(errno));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
  pollfd watched = {fd, POLLIN, 0};
  int ready = 0;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now());
    ready = poll(&watched, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    // A signal only interrupts the wait, and a wait the clock ends early is not over yet.
    const bool waitOn = (ready < 0 && errno == EINTR) || (ready == 0 && Clock::now() < giveUp);
    if (!waitOn) break;
  }
  const int flags = ready > 0 ? fcntl(fd, F_GETFL) : -1;
  std::FILE* stream = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
  if (stream != nullptr) return stream;
  close(fd);
  if (ready == 0) {
    return base::refuse("is a named pipe, and nothing was written to it within " +
                        std::to_string((waitMilliseconds + 999) / 1000) + " s");
  }
  return base::refuse("cannot be read");
}

}  // namespace

base::Result<std::FILE*> openFileForReading(const std::string& path, int writerWaitMilliseconds) {
  // A folder opens for reading on some systems and fails only at the first read, with a
  // less telling error: say what it is before trying.
  struct stat info = {};
  const bool known = stat(path.c_str(), &info) == 0;
  if (known && S_ISDIR(info.st_mode)) return base::refuse("is a folder, not a file");
  if (known && S_ISFIFO(info.st_mode)) return openPipeForReading(path, writerWaitMilliseconds);
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return base::refuse(openErrorText(errno));
  return stream;
}

}  // namespace files
