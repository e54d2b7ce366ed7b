// What OutputFile asks of the system it runs on, one small step each: Linux and macOS in
// output_file_posix.cpp, Windows in output_file_win32.cpp. Names are UTF-8 on both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/result.h"
#include "tools/common/output_file.h"

namespace output_system {

// What a name leads to, links followed.
enum class TargetKind {
  kMissing,  // nothing yet: a new file
  kFile,     // a regular file, replaced
  kFolder,   // refused
  kStream,   // a character device or a pipe, written in place
  kOther,    // a block device, a socket: refused
};

// One file whatever its names: device and inode, or volume serial and file index.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct TargetFacts {
  TargetKind kind = TargetKind::kMissing;
  FileIdentity identity;  // for kFile and kStream
  std::string resolved;   // the name the links finally lead to: the one replaced
};

// Refused, with a reason naming the target, only when the links cannot be followed.
base::Result<TargetFacts> inspectTarget(const std::string& target);
// False when the file cannot be reached.
bool identityOf(const std::string& path, FileIdentity* identity);
// Whether the user may replace the existing file `resolved` (as cp judges); refused with why
// not, a reason that leaves the file's name to the caller.
base::Status checkReplace(const std::string& resolved);

// Creates `path` as a new file, never opening one that exists; it takes the mode (and owner
// where allowed) of `replaced` when that is not empty. The stream is nullptr when the name is
// taken already (another name is tried then); refused with the problem when it cannot be made.
base::Result<std::FILE*> createNew(const std::string& path, const std::string& replaced);
// Opens a device or a pipe for writing in place (never nullptr); refused with the problem.
base::Result<std::FILE*> openInPlace(const std::string& path);
// Whether a stream opened in place can seek back (a device that is not a terminal).
bool canSeek(std::FILE* stream);
// Makes the written bytes durable before the move makes them the target.
bool flushToDisk(std::FILE* stream);
// Refused with the problem, which leaves the file's name to the caller.
base::Status moveIntoPlace(const std::string& from, const std::string& to);
void removeFile(const std::string& path);
// Six random letters and digits for a temporary's name.
std::string randomTag();
// The longest file name, in bytes, the temporary may have.
size_t longestName();

enum class StandardOutput { kTerminal, kClosed, kFile, kStream };
StandardOutput standardOutput();  // also puts it in binary mode where that matters

// The table an interrupt removes temporaries from; installs the handlers on first use.
void prepareInterrupts();
bool rememberPending(const std::string& path);
void setPendingWriter(const std::string& path, ChildProcess writer);
void forgetPending(const std::string& path);
// Blocks the interrupts of the calling thread (nested calls count); release restores them.
void holdInterrupts();
void releaseInterrupts();

}  // namespace output_system
