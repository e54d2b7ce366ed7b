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

bool OutputFile::check(const std::string& target, std::string* reason) const {
  if (target == "-") {
    switch (os::standardOutput()) {
      case os::StandardOutput::kTerminal:
        *reason = "standard output is a terminal; redirect it to a file or a pipe";
        return false;
      case os::StandardOutput::kClosed: *reason = "standard output is closed; nothing can be written to it"; return false;
      case os::StandardOutput::kFile:
      case os::StandardOutput::kStream: return true;
    }
  }
  if (target.empty()) {
    *reason = "an empty name is no output file";
    return false;
  }
  os::TargetFacts facts;
  if (!os::inspectTarget(target, &facts, reason)) return false;
  switch (facts.kind) {
    case os::TargetKind::kFolder: *reason = describe(target, "is a folder; give a file name"); return false;
    case os::TargetKind::kOther:
      *reason = describe(target, "is neither a file, a character device nor a pipe; not written");
      return false;
    case os::TargetKind::kMissing:
    case os::TargetKind::kStream: return true;
    case os::TargetKind::kFile: break;
  }
  for (const std::string& input : inputs_) {
    os::FileIdentity identity;
    if (os::identityOf(input, &identity) && identity == facts.identity) {
      *reason = describe(target, "is the same file as " + input + ", which this run reads; name another output");
      return false;
    }
  }
  const std::string refusal = os::replaceRefusal(facts.resolved);
  if (!refusal.empty()) {
    *reason = describe(target, refusal);
    return false;
  }
  return true;
}

bool OutputFile::open(const std::string& target, std::string* reason) {
  discard();
  os::prepareInterrupts();
  if (!check(target, reason)) return false;
  writeError_ = 0;
  if (target == "-") {
    stream_ = stdout;
    ownsStream_ = false;
    seekable_ = os::standardOutput() == os::StandardOutput::kFile;
    shown_ = kStandardOutputName;
    return true;
  }
  os::TargetFacts facts;
  if (!os::inspectTarget(target, &facts, reason)) return false;
  shown_ = target;
  if (facts.kind == os::TargetKind::kStream) {
    // A device or a pipe is written through; replacing it would destroy it.
    std::string problem;
    stream_ = os::openInPlace(facts.resolved, &problem);
    if (stream_ == nullptr) {
      *reason = describe(target, problem);
      return false;
    }
    ownsStream_ = true;
    seekable_ = os::canSeek(stream_);
    return true;
  }
  // A name of this run's own, created new: two runs writing one target never share a
  // temporary, and another run's leftover is never opened or removed.
  const std::string replaced = facts.kind == os::TargetKind::kFile ? facts.resolved : std::string();
  // Held from its creation until the table names it, so an interrupt never misses it.
  InterruptsHeld held;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string temporary = temporaryNameFor(facts.resolved, os::randomTag(), os::longestName());
    std::FILE* stream = nullptr;
    std::string problem;
    switch (os::createNew(temporary, replaced, &stream, &problem)) {
      case os::CreateResult::kNameTaken: continue;
      case os::CreateResult::kFailed: *reason = describe(target, problem); return false;
      case os::CreateResult::kCreated: break;
    }
    if (!os::rememberPending(temporary)) {
      std::fclose(stream);
      os::removeFile(temporary);
      *reason = describe(target, "too many outputs open at once, or the path is too long");
      return false;
    }
    stream_ = stream;
    ownsStream_ = true;
    seekable_ = true;
    target_ = facts.resolved;
    temporary_ = temporary;
    return true;
  }
  *reason = describe(target, "no free temporary name beside it");
  return false;
}

bool OutputFile::reserve(const std::string& target, std::string* reason) {
  if (target == "-") {
    *reason = "standard output cannot take this file; give a file name";
    return false;
  }
  os::TargetFacts facts;
  if (!os::inspectTarget(target, &facts, reason)) return false;
  if (facts.kind == os::TargetKind::kStream) {
    *reason = describe(target, "is not a regular file; not written");
    return false;
  }
  if (!open(target, reason)) return false;
  std::fclose(stream_);
  stream_ = nullptr;
  handedOver_ = true;
  return true;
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

bool OutputFile::moveIntoPlace(std::string* reason) {
  std::string problem;
  if (!os::moveIntoPlace(temporary_, target_, &problem)) {
    *reason = describe(shown_, problem);
    discard();
    return false;
  }
  os::forgetPending(temporary_);
  temporary_.clear();
  target_.clear();
  handedOver_ = false;
  return true;
}

bool OutputFile::commit(std::string* reason) {
  if (handedOver_ && stream_ == nullptr && !temporary_.empty()) return moveIntoPlace(reason);
  if (stream_ == nullptr) {
    *reason = "no output is open";
    return false;
  }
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
    *reason = writeFailureText(shown_, writeError_);
    discard();
    return false;
  }
  if (temporary_.empty()) return true;
  return moveIntoPlace(reason);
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
