// A tool's output file that never destroys what was there and is never left half-written.
//
// The target decides how it is written, before any work is done:
//   - a new or regular file (a symlink is followed to the file it names): written under a
//     temporary name of this run's own beside it, ".NAME.XXXXXX.partial" (NAME shortened when
//     the whole would be too long a name), created new, and moved over the target only when
//     complete; another run's temporary is never touched;
//   - a character device or a pipe (/dev/null, a terminal, `| sox ...`) and "-" for
//     standard output: written in place, no rename;
//   - a folder, a block device, a socket, a path whose folder is missing, a file the user may
//     not write or that belongs to another user, or a file the run reads: refused.
// A replaced file keeps its mode (and its owner, where the user may set it).
// SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2 and SIGALRM remove the temporary of every open
// output (after ending the program writing it, if any) before the tool ends as the signal
// would end it. SIGXFSZ is ignored, so a file-size limit shows as a failed write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/result.h"

// A running child process: its id on Linux and macOS, its process handle on Windows.
using ChildProcess = intptr_t;

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an output not committed is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The files the run reads: a target that is one of them (links and other names of it
  // included) is refused.
  void setInputs(std::vector<std::string> inputs) { inputs_ = std::move(inputs); }
  // The refusals of open(), answered without creating anything, so a caller can refuse
  // before its work starts.
  base::Status check(const std::string& target) const;
  // Checks the target and opens the stream; refused with a one-line reason.
  base::Status open(const std::string& target);
  // For a program that writes the file itself (an encoder): only a new or regular file is
  // accepted, the temporary is created empty and its name handed out; commit() moves it.
  base::Status reserve(const std::string& target);
  const std::string& temporaryPath() const { return temporary_; }
  // The process writing the reserved temporary: an interrupt ends it and waits for it
  // before removing the temporary, so it cannot create the file again afterwards. 0: none.
  void setWriter(ChildProcess writer);
  std::FILE* stream() const { return stream_; }
  // Whether the stream can go back to rewrite a header (false for pipes and terminals).
  bool seekable() const { return seekable_; }
  // Writes through the stream, keeping the cause of the first failure for the message.
  bool write(const void* bytes, size_t byteCount);
  bool writeFailed() const { return writeError_ != 0; }
  // Flushes and closes, then moves the temporary over the target. Refused, with a reason,
  // when anything was not written; the temporary is removed then and the target kept.
  base::Status commit();
  // Closes and removes the temporary; the target stays as it was.
  void discard();

 private:
  base::Status moveIntoPlace();

  std::vector<std::string> inputs_;
  std::FILE* stream_ = nullptr;
  std::string shown_;      // the target as messages name it
  std::string target_;     // what the temporary is moved to; empty when written in place
  std::string temporary_;  // the file being written; empty when written in place
  int writeError_ = 0;     // errno of the first failed write, 0 while none failed
  bool seekable_ = false;
  bool ownsStream_ = false;  // false for standard output
  bool handedOver_ = false;  // reserve(): someone else writes the temporary
};

// Holds back the signals that end a tool while a writer is started and named with
// setWriter(), so an interrupt cannot fall between the two and miss the writer. The writer
// itself must be started with those signals open (FfmpegEncoder sets its child's mask).
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// The one-line message for a write to `shown` that failed with errno `error`: a full disk,
// the file-size limit, a reader that went away and a closed standard output each by name.
std::string writeFailureText(const std::string& shown, int error);

// The folder part and the temporary's name, ".NAME.TAG.partial", beside `target`; NAME is cut
// (at a character boundary) so the name stays within `longestName` bytes.
std::string temporaryNameFor(const std::string& target, const std::string& tag, size_t longestName = 255);
