// OutputFile's system steps on Linux and macOS.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "tools/common/output_system.h"

namespace output_system {

namespace {

// Temporaries an interrupt must remove, with the process writing each. Kept in plain
// arrays: the handler may only call async-signal-safe functions, so it cannot touch a
// std::string.
constexpr int kMaximumPending = 8;
char pendingPaths[kMaximumPending][PATH_MAX];
volatile sig_atomic_t pendingUsed[kMaximumPending];
volatile pid_t pendingWriters[kMaximumPending];

// The signals that end a tool with its temporaries removed.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};

void removePendingAndEnd(int signalNumber) {
  for (int i = 0; i < kMaximumPending; ++i) {
    if (!pendingUsed[i]) continue;
    // The writer goes first and is waited for: alive, it could create the file again.
    const pid_t writer = pendingWriters[i];
    if (writer > 0) {
      kill(writer, SIGKILL);
      while (waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    unlink(pendingPaths[i]);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // delivered with the default action once the handler returns
}

// Signals are held while the table changes, so the handler never sees half a path.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : kEndingSignals) sigaddset(&held, signalNumber);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

std::string errorText(int error) {
  switch (error) {
    case ENOENT: return "its folder does not exist";
    case EACCES:
    case EPERM: return "its folder may not be written (permission denied)";
    case EROFS: return "its folder is on a read-only file system";
    case ENOSPC: return "the disk is full";
    case ENAMETOOLONG: return "the name is too long";
    default: return std::strerror(error);
  }
}

}  // namespace

void prepareInterrupts() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_handler = removePendingAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kEndingSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kEndingSignals) {
      // A hangup ignored by whoever started the tool (nohup) stays ignored. The others are
      // caught even when ignored: a shell starts background jobs with SIGINT ignored, and
      // an interrupt must still not leave a temporary behind.
      struct sigaction previous = {};
      if (signalNumber == SIGHUP && sigaction(SIGHUP, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
        continue;
      }
      sigaction(signalNumber, &action, nullptr);
    }
    // Past the file-size limit a write fails with EFBIG and is reported, instead of the
    // signal ending the tool silently with its temporary left behind.
    signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

bool rememberPending(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  prepareInterrupts();
  HeldSignals held;
  for (int i = 0; i < kMaximumPending; ++i) {
    if (!pendingUsed[i]) {
      std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
      pendingWriters[i] = 0;
      pendingUsed[i] = 1;
      return true;
    }
  }
  return false;
}

void setPendingWriter(const std::string& path, ChildProcess writer) {
  HeldSignals held;
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i] && path == pendingPaths[i]) pendingWriters[i] = static_cast<pid_t>(writer);
  }
}

void forgetPending(const std::string& path) {
  HeldSignals held;
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i] && path == pendingPaths[i]) pendingUsed[i] = 0;
  }
}

namespace {
thread_local int holdDepth = 0;
thread_local sigset_t heldFrom;
}  // namespace

void holdInterrupts() {
  if (holdDepth++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  for (int signalNumber : kEndingSignals) sigaddset(&held, signalNumber);
  pthread_sigmask(SIG_BLOCK, &held, &heldFrom);
}

void releaseInterrupts() {
  if (holdDepth == 0 || --holdDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &heldFrom, nullptr);
}

base::Result<TargetFacts> inspectTarget(const std::string& target) {
  // Follows a chain of symlinks to the path they finally name, existing or not.
  namespace fs = std::filesystem;
  fs::path path(target);
  bool resolved = false;
  for (int hops = 0; hops < 40 && !resolved; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
      resolved = true;
      break;
    }
    fs::path next = fs::read_symlink(path, error);
    if (error) return base::refuse(target + ": cannot read the symbolic link");
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  if (!resolved) return base::refuse(target + ": too many levels of symbolic links");
  TargetFacts facts;
  facts.resolved = path.string();
  struct stat info = {};
  if (stat(facts.resolved.c_str(), &info) != 0) {
    facts.kind = TargetKind::kMissing;
    return facts;
  }
  facts.identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  if (S_ISREG(info.st_mode)) facts.kind = TargetKind::kFile;
  else if (S_ISDIR(info.st_mode)) facts.kind = TargetKind::kFolder;
  else if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) facts.kind = TargetKind::kStream;
  else facts.kind = TargetKind::kOther;
  return facts;
}

bool identityOf(const std::string& path, FileIdentity* identity) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) return false;
  *identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

base::Status checkReplace(const std::string& resolved) {
  struct stat info = {};
  if (stat(resolved.c_str(), &info) != 0) return {};
  // As cp: a file the user may not write is not overwritten, whatever the folder allows.
  if (access(resolved.c_str(), W_OK) != 0) {
    return base::refuse(errno == EROFS ? "is on a read-only file system" : "you may not write this file; not replaced");
  }
  // Replacing another user's file would make it the user's own: refused unless root.
  const uid_t user = geteuid();
  if (user != 0 && info.st_uid != user) return base::refuse("belongs to another user; not replaced");
  return {};
}

base::Result<std::FILE*> createNew(const std::string& path, const std::string& replaced) {
  struct stat old = {};
  const bool replacing = !replaced.empty() && stat(replaced.c_str(), &old) == 0;
  // O_EXCL and O_NOFOLLOW: the file written is a new one of ours, not one planted there.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                replacing ? (old.st_mode & 07777) : 0666);
  if (descriptor < 0) {
    if (errno == EEXIST) return nullptr;  // the name is taken
    return base::refuse(errorText(errno));
  }
  if (replacing) {
    // The replaced file's owner and mode, where the user may set them; the umask must not
    // narrow a replaced file. Failing here only means the new file is the user's own.
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
      const bool ownerKept = fchown(descriptor, old.st_uid, old.st_gid) == 0 ||
                             fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0;
      (void)ownerKept;
    }
    fchmod(descriptor, old.st_mode & 07777);
  }
  std::FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    std::string problem = std::strerror(errno);
    close(descriptor);
    unlink(path.c_str());
    return base::refuse(std::move(problem));
  }
  return stream;
}

base::Result<std::FILE*> openInPlace(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) {
    return base::refuse(errno == EACCES ? "you may not write to it (permission denied)" : std::strerror(errno));
  }
  return stream;
}

bool canSeek(std::FILE* stream) {
  struct stat info = {};
  return fstat(fileno(stream), &info) == 0 && S_ISCHR(info.st_mode) && std::fseek(stream, 0, SEEK_SET) == 0 &&
         !isatty(fileno(stream));
}

bool flushToDisk(std::FILE* stream) { return fsync(fileno(stream)) == 0; }

base::Status moveIntoPlace(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return base::refuse(std::strerror(errno));
}

void removeFile(const std::string& path) { unlink(path.c_str()); }

std::string randomTag() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(getpid())};
    return std::mt19937_64(seed);
  }();
  std::string tag;
  for (int i = 0; i < 6; ++i) tag.push_back(kLetters[generator() % (sizeof kLetters - 1)]);
  return tag;
}

size_t longestName() { return NAME_MAX; }

StandardOutput standardOutput() {
  struct stat info = {};
  if (fstat(STDOUT_FILENO, &info) != 0) return StandardOutput::kClosed;
  if (isatty(STDOUT_FILENO)) return StandardOutput::kTerminal;
  return S_ISREG(info.st_mode) ? StandardOutput::kFile : StandardOutput::kStream;
}

}  // namespace output_system
