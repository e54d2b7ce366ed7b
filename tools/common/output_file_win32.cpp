// OutputFile on Windows: the same promises as on Linux, with Windows' means. The temporary is
// created with CREATE_NEW and moved over the target with MoveFileExW; a console interrupt
// removes the temporaries still open. Names are UTF-8, opened through the wide functions.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "tools/common/output_file.h"
#include "tools/common/wide_text_win32.h"

namespace {

// Temporaries an interrupt must remove, in plain arrays the console handler's thread reads.
constexpr int kMaximumPending = 8;
constexpr size_t kMaximumPathCharacters = 32768;
wchar_t pendingPaths[kMaximumPending][kMaximumPathCharacters];
volatile LONG pendingUsed[kMaximumPending];
CRITICAL_SECTION pendingLock;

BOOL WINAPI removePending(DWORD) {
  EnterCriticalSection(&pendingLock);
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i]) DeleteFileW(pendingPaths[i]);
  }
  LeaveCriticalSection(&pendingLock);
  return FALSE;  // the default handler then ends the program
}

void installHandlerOnce() {
  static const bool installed = [] {
    InitializeCriticalSection(&pendingLock);
    SetConsoleCtrlHandler(removePending, TRUE);
    return true;
  }();
  (void)installed;
}

bool rememberPending(const std::wstring& path) {
  if (path.size() >= kMaximumPathCharacters) return false;
  installHandlerOnce();
  EnterCriticalSection(&pendingLock);
  bool remembered = false;
  for (int i = 0; i < kMaximumPending && !remembered; ++i) {
    if (!pendingUsed[i]) {
      std::memcpy(pendingPaths[i], path.c_str(), (path.size() + 1) * sizeof(wchar_t));
      pendingUsed[i] = 1;
      remembered = true;
    }
  }
  LeaveCriticalSection(&pendingLock);
  return remembered;
}

void forgetPending(const std::wstring& path) {
  installHandlerOnce();
  EnterCriticalSection(&pendingLock);
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i] && path == pendingPaths[i]) pendingUsed[i] = 0;
  }
  LeaveCriticalSection(&pendingLock);
}

std::string describe(const std::string& target, const std::string& problem) {
  std::string line = target;
  line.append(": ");
  line.append(problem);
  return line;
}

// What a target is, asked without changing it.
enum class TargetKind { kMissing, kFile, kFolder, kDevice, kOther };

TargetKind kindOf(const std::string& target) {
  const std::wstring wide = wideFromUtf8(target);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TargetKind::kFolder;
  const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return attributes == INVALID_FILE_ATTRIBUTES ? TargetKind::kMissing : TargetKind::kOther;
  }
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  if (type == FILE_TYPE_DISK) return TargetKind::kFile;
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return TargetKind::kDevice;
  return TargetKind::kOther;
}

}  // namespace

std::string temporaryNameFor(const std::string& target) {
  const size_t slash = target.find_last_of("/\\");
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string temporary = target.substr(0, nameAt);
  temporary.push_back('.');
  temporary.append(target, nameAt, std::string::npos);
  temporary.append(".partial");
  return temporary;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& target, std::string* reason) {
  discard();
  if (target == "-") {
    if (_isatty(_fileno(stdout))) {
      *reason = "standard output is a terminal; redirect it to a file or a pipe";
      return false;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    stream_ = stdout;
    ownsStream_ = false;
    seekable_ = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)))) == FILE_TYPE_DISK;
    return true;
  }
  switch (kindOf(target)) {
    case TargetKind::kFolder: *reason = describe(target, "is a folder; give a file name"); return false;
    case TargetKind::kOther:
      *reason = describe(target, "is neither a file, a device nor a pipe; not written");
      return false;
    case TargetKind::kDevice:
      // NUL, a console or a pipe is written through; replacing it would destroy it.
      stream_ = _wfopen(wideFromUtf8(target).c_str(), L"wb");
      if (stream_ == nullptr) {
        *reason = describe(target, systemMessage(GetLastError()));
        return false;
      }
      ownsStream_ = true;
      seekable_ = false;
      return true;
    case TargetKind::kMissing:
    case TargetKind::kFile: break;
  }
  const std::string temporary = temporaryNameFor(target);
  const std::wstring wideTemporary = wideFromUtf8(temporary);
  // A leftover of an interrupted run goes first; CREATE_NEW then makes sure the file written
  // is a new one of ours.
  DeleteFileW(wideTemporary.c_str());
  const HANDLE handle = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *reason = describe(target, error == ERROR_PATH_NOT_FOUND ? "its folder does not exist" : systemMessage(error));
    return false;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  stream_ = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
  if (stream_ == nullptr) {
    if (descriptor >= 0) _close(descriptor);
    else CloseHandle(handle);
    DeleteFileW(wideTemporary.c_str());
    *reason = describe(target, "cannot open the file for writing");
    return false;
  }
  if (!rememberPending(wideTemporary)) {
    std::fclose(stream_);
    stream_ = nullptr;
    DeleteFileW(wideTemporary.c_str());
    *reason = describe(target, "path too long");
    return false;
  }
  ownsStream_ = true;
  seekable_ = true;
  target_ = target;
  temporary_ = temporary;
  return true;
}

bool OutputFile::reserve(const std::string& target, std::string* reason) {
  if (target == "-") {
    *reason = "standard output cannot take this file; give a file name";
    return false;
  }
  const TargetKind kind = kindOf(target);
  if (kind != TargetKind::kMissing && kind != TargetKind::kFile) {
    *reason = describe(target, kind == TargetKind::kFolder ? "is a folder; give a file name"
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
  const std::wstring wideTemporary = wideFromUtf8(temporary_);
  if (!MoveFileExW(wideTemporary.c_str(), wideFromUtf8(target_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *reason = describe(target_, systemMessage(GetLastError()));
    discard();
    return false;
  }
  forgetPending(wideTemporary);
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
    // The data must be on the disk before the move makes it the target.
    if (written && !temporary_.empty()) written = _commit(_fileno(stream_)) == 0;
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
    const std::wstring wideTemporary = wideFromUtf8(temporary_);
    DeleteFileW(wideTemporary.c_str());
    forgetPending(wideTemporary);
    temporary_.clear();
  }
  target_.clear();
}
