#include "tools/common/output_file.h"

#include <cerrno>
#include <cstring>

#include "tools/common/output_system.h"

namespace os = output_system;

namespace {

constexpr const char* kStandardOutputName = "standard output";
// Names tried before giving up on a folder full of other runs' temporaries.
constexpr int kTemporaryAttempts = 64;

std::string describe(const std::string& target, const std::string& problem) {
  std::string line = target;
  line.append(": ");
  line.append(problem);
  return line;
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string writeFailureText(const std::string& shown, int error) {
  switch (error) {
    case ENOSPC: return describe(shown, "the disk is full");
#ifdef EDQUOT
    case EDQUOT: return describe(shown, "the disk quota is used up");
#endif
    case EFBIG: return describe(shown, "the file-size limit was reached");
    case EPIPE: return describe(shown, "the reader went away before the end");
    case EBADF: return describe(shown, "closed; nothing could be written");
    case 0: return describe(shown, "could not be written completely");
    default: return describe(shown, std::strerror(error));
  }
}

std::string temporaryNameFor(const std::string& target, const std::string& tag, size_t longestName) {
  const size_t slash = target.find_last_of(
#ifdef _WIN32
      "/\\"
#else
      "/"
#endif
  );
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string name = target.substr(nameAt);
  const std::string suffix = "." + tag + ".partial";
  // A name near the limit is cut, never at a character's inner byte.
  const size_t room = longestName > suffix.size() + 1 ? longestName - suffix.size() - 1 : 0;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && isUtf8Continuation(name[cut])) --cut;
    name.resize(cut);
  }
  return target.substr(0, nameAt) + "." + name + suffix;
}

InterruptsHeld::InterruptsHeld() { os::holdInterrupts(); }
InterruptsHeld::~InterruptsHeld() { os::releaseInterrupts(); }

OutputFile::~OutputFile() { discard(); }

base::Status OutputFile::check(const std::string& target) const {
  if (target == "-") {
    switch (os::standardOutput()) {
      case os::StandardOutput::kTerminal:
        return base::refuse("standard output is a terminal; redirect it to a file or a pipe");
      case os::StandardOutput::kClosed: return base::refuse("standard output is closed; nothing can be written to it");
      case os::StandardOutput::kFile:
      case os::StandardOutput::kStream: return {};
    }
  }
  if (target.empty()) return base::refuse("an empty name is no output file");
  const base::Result<os::TargetFacts> facts = os::inspectTarget(target);
  if (!facts) return base::refuse(facts.reason());
  switch (facts->kind) {
    case os::TargetKind::kFolder: return base::refuse(describe(target, "is a folder; give a file name"));
    case os::TargetKind::kOther:
      return base::refuse(describe(target, "is neither a file, a character device nor a pipe; not written"));
    case os::TargetKind::kMissing:
    case os::TargetKind::kStream: return {};
    case os::TargetKind::kFile: break;
  }
  for (const std::string& input : inputs_) {
    os::FileIdentity identity;
    if (os::identityOf(input, &identity) && identity == facts->identity) {
      return base::refuse(
          describe(target, "is the same file as " + input + ", which this run reads; name another output"));
    }
  }
  const base::Status replaceable = os::checkReplace(facts->resolved);
  if (!replaceable) return base::refuse(describe(target, replaceable.reason()));
  return {};
}

base::Status OutputFile::open(const std::string& target) {
  discard();
  os::prepareInterrupts();
  if (base::Status checked = check(target); !checked) return checked;
  writeError_ = 0;
  if (target == "-") {
    stream_ = stdout;
    ownsStream_ = false;
    seekable_ = os::standardOutput() == os::StandardOutput::kFile;
    shown_ = kStandardOutputName;
    return {};
  }
  const base::Result<os::TargetFacts> facts = os::inspectTarget(target);
  if (!facts) return base::refuse(facts.reason());
  shown_ = target;
  if (facts->kind == os::TargetKind::kStream) {
    // A device or a pipe is written through; replacing it would destroy it.
    const base::Result<std::FILE*> stream = os::openInPlace(facts->resolved);
    if (!stream) return base::refuse(describe(target, stream.reason()));
    stream_ = *stream;
    ownsStream_ = true;
    seekable_ = os::canSeek(stream_);
    return {};
  }
  // A name of this run's own, created new: two runs writing one target never share a
  // temporary, and another run's leftover is never opened or removed.
  const std::string replaced = facts->kind == os::TargetKind::kFile ? facts->resolved : std::string();
  // Held from its creation until the table names it, so an interrupt never misses it.
  InterruptsHeld held;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string temporary = temporaryNameFor(facts->resolved, os::randomTag(), os::longestName());
    const base::Result<std::FILE*> stream = os::createNew(temporary, replaced);
    if (!stream) return base::refuse(describe(target, stream.reason()));
    if (*stream == nullptr) continue;  // the name is taken: another run's, or a leftover
    if (!os::rememberPending(temporary)) {
      std::fclose(*stream);
      os::removeFile(temporary);
      return base::refuse(describe(target, "too many outputs open at once, or the path is too long"));
    }
    stream_ = *stream;
    ownsStream_ = true;
    seekable_ = true;
    target_ = facts->resolved;
    temporary_ = temporary;
    return {};
  }
  return base::refuse(describe(target, "no free temporary name beside it"));
}

base::Status OutputFile::reserve(const std::string& target) {
  if (target == "-") return base::refuse("standard output cannot take this file; give a file name");
  const base::Result<os::TargetFacts> facts = os::inspectTarget(target);
  if (!facts) return base::refuse(facts.reason());
  if (facts->kind == os::TargetKind::kStream) {
    return base::refuse(describe(target, "is not a regular file; not written"));
  }
  if (base::Status opened = open(target); !opened) return opened;
  std::fclose(stream_);
  stream_ = nullptr;
  handedOver_ = true;
  return {};
}

void OutputFile::setWriter(ChildProcess writer) {
  if (!temporary_.empty()) os::setPendingWriter(temporary_, writer);
}

bool OutputFile::write(const void* bytes, size_t byteCount) {
  if (stream_ == nullptr) return false;
  if (writeError_ != 0) return false;
  if (byteCount == 0) return true;
  errno = 0;
  if (std::fwrite(bytes, 1, byteCount, stream_) == byteCount) return true;
  writeError_ = errno != 0 ? errno : EIO;
  return false;
}

base::Status OutputFile::moveIntoPlace() {
  if (const base::Status moved = os::moveIntoPlace(temporary_, target_); !moved) {
    discard();
    return base::refuse(describe(shown_, moved.reason()));
  }
  os::forgetPending(temporary_);
  temporary_.clear();
  target_.clear();
  handedOver_ = false;
  return {};
}

base::Status OutputFile::commit() {
  if (handedOver_ && stream_ == nullptr && !temporary_.empty()) return moveIntoPlace();
  if (stream_ == nullptr) return base::refuse("no output is open");
  // The first cause wins: a later flush of the same full disk says nothing new.
  const auto failed = [this] {
    if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
  };
  errno = 0;
  if (writeError_ == 0 && std::ferror(stream_)) failed();
  if (std::fflush(stream_) != 0) failed();
  if (ownsStream_) {
    // The data must be on the disk before the move makes it the target.
    errno = 0;
    if (writeError_ == 0 && !temporary_.empty() && !os::flushToDisk(stream_)) failed();
    errno = 0;
    if (std::fclose(stream_) != 0) failed();
  }
  stream_ = nullptr;
  if (writeError_ != 0) {
    discard();
    return base::refuse(writeFailureText(shown_, writeError_));
  }
  if (temporary_.empty()) return {};
  return moveIntoPlace();
}

void OutputFile::discard() {
  if (stream_ != nullptr && ownsStream_) std::fclose(stream_);
  stream_ = nullptr;
  handedOver_ = false;
  if (!temporary_.empty()) {
    os::removeFile(temporary_);
    os::forgetPending(temporary_);
    temporary_.clear();
  }
  target_.clear();
}
