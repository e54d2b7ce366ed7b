#include "tools/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Temporaries an interrupt must remove. Kept in plain arrays: the handler may only call
// async-signal-safe functions, so it cannot touch a std::string.
constexpr int kMaximumPending = 8;
char pendingPaths[kMaximumPending][PATH_MAX];
volatile sig_atomic_t pendingUsed[kMaximumPending];

void removePendingAndDie(int signalNumber) {
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i]) unlink(pendingPaths[i]);
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// Signals are held while the table changes, so the handler never sees half a path.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

void installHandlersOnce() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_handler = removePendingAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
  }();
  (void)installed;
}

bool rememberPending(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  installHandlersOnce();
  HeldSignals held;
  for (int i = 0; i < kMaximumPending; ++i) {
    if (!pendingUsed[i]) {
      std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
      pendingUsed[i] = 1;
      return true;
    }
  }
  return false;
}

void forgetPending(const std::string& path) {
  HeldSignals held;
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i] && path == pendingPaths[i]) pendingUsed[i] = 0;
  }
}

std::string describe(const std::string& target, const char* problem) {
  return target + ": " + problem;
}

// Follows a chain of symlinks to the path they finally name, existing or not.
bool followLinks(const std::string& target, std::string* resolved, std::string* reason) {
  namespace fs = std::filesystem;
  fs::path path(target);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
      *resolved = path.string();
      return true;
    }
    fs::path next = fs::read_symlink(path, error);
    if (error) {
      *reason = describe(target, "cannot read the symbolic link");
      return false;
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  *reason = describe(target, "too many levels of symbolic links");
  return false;
}

}  // namespace

std::string temporaryNameFor(const std::string& target) {
  const std::filesystem::path path(target);
  std::string name(".");
  name.append(path.filename().string());
  name.append(".partial");
  return (path.parent_path() / name).string();
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& target, std::string* reason) {
  discard();
  if (target == "-") {
    if (isatty(STDOUT_FILENO)) {
      *reason = "standard output is a terminal; redirect it to a file or a pipe";
      return false;
    }
    stream_ = stdout;
    ownsStream_ = false;
    struct stat info = {};
    seekable_ = fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode);
    return true;
  }
  std::string resolved;
  if (!followLinks(target, &resolved, reason)) return false;

  struct stat info = {};
  const bool exists = stat(resolved.c_str(), &info) == 0;
  if (exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    // A device or a pipe is written through; replacing it would destroy it.
    stream_ = std::fopen(resolved.c_str(), "wb");
    if (stream_ == nullptr) {
      *reason = describe(target, std::strerror(errno));
      return false;
    }
    ownsStream_ = true;
    seekable_ = S_ISCHR(info.st_mode) && std::fseek(stream_, 0, SEEK_SET) == 0 && !isatty(fileno(stream_));
    return true;
  }
  if (exists && S_ISDIR(info.st_mode)) {
    *reason = describe(target, "is a folder; give a file name");
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    *reason = describe(target, "is neither a file, a character device nor a pipe; not written");
    return false;
  }

  const std::string temporary = temporaryNameFor(resolved);
  // A leftover of an interrupted run goes first; O_EXCL and O_NOFOLLOW then make sure
  // the file written is a new one of ours and not something planted under that name.
  unlink(temporary.c_str());
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                exists ? (info.st_mode & 07777) : 0666);
  if (descriptor < 0) {
    *reason = describe(target, errno == ENOENT ? "its folder does not exist" : std::strerror(errno));
    return false;
  }
  if (exists) fchmod(descriptor, info.st_mode & 07777);  // the umask must not narrow a replaced file
  stream_ = fdopen(descriptor, "wb");
  if (stream_ == nullptr) {
    *reason = describe(target, std::strerror(errno));
    close(descriptor);
    unlink(temporary.c_str());
    return false;
  }
  if (!rememberPending(temporary)) {
    std::fclose(stream_);
    stream_ = nullptr;
    unlink(temporary.c_str());
    *reason = describe(target, "path too long");
    return false;
  }
  ownsStream_ = true;
  seekable_ = true;
  target_ = resolved;
  temporary_ = temporary;
  return true;
}

bool OutputFile::reserve(const std::string& target, std::string* reason) {
  std::string resolved;
  if (target == "-") {
    *reason = "standard output cannot take this file; give a file name";
    return false;
  }
  if (!followLinks(target, &resolved, reason)) return false;
  struct stat info = {};
  if (stat(resolved.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    *reason = describe(target, S_ISDIR(info.st_mode) ? "is a folder; give a file name"
                                                      : "is not a regular file; not written");
    return false;
  }
  if (!open(target, reason)) return false;
  std::fclose(stream_);
  stream_ = nullptr;
  handedOver_ = true;
  return true;
}

bool OutputFile::renameIntoPlace(std::string* reason) {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *reason = describe(target_, std::strerror(errno));
    discard();
    return false;
  }
  forgetPending(temporary_);
  temporary_.clear();
  target_.clear();
  handedOver_ = false;
  return true;
}

bool OutputFile::commit(std::string* reason) {
  if (handedOver_ && stream_ == nullptr && !temporary_.empty()) return renameIntoPlace(reason);
  if (stream_ == nullptr) {
    *reason = "no output is open";
    return false;
  }
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  if (ownsStream_) {
    // The data must be on the disk before the rename makes it the target.
    if (written && !temporary_.empty()) written = fsync(fileno(stream_)) == 0;
    if (std::fclose(stream_) != 0) written = false;
  }
  stream_ = nullptr;
  if (!written) {
    *reason = describe(target_.empty() ? std::string("the output") : target_,
                       "could not be written completely (disk full?)");
    discard();
    return false;
  }
  if (temporary_.empty()) return true;
  return renameIntoPlace(reason);
}

void OutputFile::discard() {
  if (stream_ != nullptr && ownsStream_) std::fclose(stream_);
  stream_ = nullptr;
  handedOver_ = false;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    forgetPending(temporary_);
    temporary_.clear();
  }
  target_.clear();
}
