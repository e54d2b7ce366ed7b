// OutputFile's system steps on Windows: CREATE_NEW for the temporary, MoveFileExW to put it
// in place, the volume serial and file index for a file's identity, and a console handler
// that removes the temporaries still open. Names are UTF-8, opened through the wide functions.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/wide_text_win32.h"
#include "tools/common/output_system.h"

namespace output_system {

namespace {

// Temporaries an interrupt must remove, in plain arrays the console handler's thread reads.
constexpr int kMaximumPending = 8;
constexpr size_t kMaximumPathCharacters = 32768;
wchar_t pendingPaths[kMaximumPending][kMaximumPathCharacters];
volatile LONG pendingUsed[kMaximumPending];
HANDLE pendingWriters[kMaximumPending];
CRITICAL_SECTION pendingLock;

BOOL WINAPI removePending(DWORD) {
  EnterCriticalSection(&pendingLock);
  for (int i = 0; i < kMaximumPending; ++i) {
    if (!pendingUsed[i]) continue;
    // The writer goes first and is waited for: alive, it could create the file again.
    if (pendingWriters[i] != nullptr) {
      TerminateProcess(pendingWriters[i], 1);
      WaitForSingleObject(pendingWriters[i], 5000);
    }
    DeleteFileW(pendingPaths[i]);
  }
  LeaveCriticalSection(&pendingLock);
  return FALSE;  // the default handler then ends the program
}

std::string errorText(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND: return "its folder does not exist";
    case ERROR_ACCESS_DENIED: return "its folder may not be written (access denied)";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    default: return base::systemMessage(error);
  }
}

HANDLE openForQuestions(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identityOfHandle(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!GetFileInformationByHandle(handle, &information)) return false;
  *identity = FileIdentity{information.dwVolumeSerialNumber,
                           (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  return true;
}

}  // namespace

void prepareInterrupts() {
  static const bool installed = [] {
    InitializeCriticalSection(&pendingLock);
    SetConsoleCtrlHandler(removePending, TRUE);
    return true;
  }();
  (void)installed;
}

bool rememberPending(const std::string& path) {
  const std::wstring wide = base::wideFromUtf8(path);
  if (wide.size() >= kMaximumPathCharacters) return false;
  prepareInterrupts();
  EnterCriticalSection(&pendingLock);
  bool remembered = false;
  for (int i = 0; i < kMaximumPending && !remembered; ++i) {
    if (!pendingUsed[i]) {
      std::memcpy(pendingPaths[i], wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
      pendingWriters[i] = nullptr;
      pendingUsed[i] = 1;
      remembered = true;
    }
  }
  LeaveCriticalSection(&pendingLock);
  return remembered;
}

void setPendingWriter(const std::string& path, ChildProcess writer) {
  prepareInterrupts();
  const std::wstring wide = base::wideFromUtf8(path);
  EnterCriticalSection(&pendingLock);
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i] && wide == pendingPaths[i]) pendingWriters[i] = reinterpret_cast<HANDLE>(writer);
  }
  LeaveCriticalSection(&pendingLock);
}

void forgetPending(const std::string& path) {
  prepareInterrupts();
  const std::wstring wide = base::wideFromUtf8(path);
  EnterCriticalSection(&pendingLock);
  for (int i = 0; i < kMaximumPending; ++i) {
    if (pendingUsed[i] && wide == pendingPaths[i]) pendingUsed[i] = 0;
  }
  LeaveCriticalSection(&pendingLock);
}

// The console handler runs on a thread of its own and takes the table's lock, so there is
// nothing to hold back here.
void holdInterrupts() {}
void releaseInterrupts() {}

base::Result<TargetFacts> inspectTarget(const std::string& target) {
  TargetFacts facts;
  facts.resolved = target;  // Windows opens through links itself; the name is replaced
  const std::wstring wide = base::wideFromUtf8(target);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    facts.kind = TargetKind::kFolder;
    return facts;
  }
  const HANDLE handle = openForQuestions(wide);
  if (handle == INVALID_HANDLE_VALUE) {
    facts.kind = attributes == INVALID_FILE_ATTRIBUTES ? TargetKind::kMissing : TargetKind::kOther;
    return facts;
  }
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_DISK) {
    facts.kind = TargetKind::kFile;
    identityOfHandle(handle, &facts.identity);
  } else {
    facts.kind = type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE ? TargetKind::kStream : TargetKind::kOther;
  }
  CloseHandle(handle);
  return facts;
}

bool identityOf(const std::string& path, FileIdentity* identity) {
  const HANDLE handle = openForQuestions(base::wideFromUtf8(path));
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = identityOfHandle(handle, identity);
  CloseHandle(handle);
  return known;
}

base::Status checkReplace(const std::string& resolved) {
  // A read-only file is one the user marked not to be written, as cp reads mode 0444.
  const DWORD attributes = GetFileAttributesW(base::wideFromUtf8(resolved).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return base::refuse("is read-only; not replaced");
  }
  const HANDLE handle = CreateFileW(base::wideFromUtf8(resolved).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return base::refuse("you may not write this file; not replaced");
    return {};  // held open by another program: the move reports it
  }
  CloseHandle(handle);
  return {};
}

base::Result<std::FILE*> createNew(const std::string& path, const std::string&) {
  const std::wstring wide = base::wideFromUtf8(path);
  // CREATE_NEW: the file written is a new one of ours.
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return nullptr;  // the name is taken
    return base::refuse(errorText(error));
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* stream = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
  if (stream == nullptr) {
    if (descriptor >= 0) _close(descriptor);
    else CloseHandle(handle);
    DeleteFileW(wide.c_str());
    return base::refuse("cannot open the file for writing");
  }
  return stream;
}

base::Result<std::FILE*> openInPlace(const std::string& path) {
  std::FILE* stream = _wfopen(base::wideFromUtf8(path).c_str(), L"wb");
  if (stream == nullptr) return base::refuse(base::systemMessage(GetLastError()));
  return stream;
}

bool canSeek(std::FILE*) { return false; }

bool flushToDisk(std::FILE* stream) { return _commit(_fileno(stream)) == 0; }

base::Status moveIntoPlace(const std::string& from, const std::string& to) {
  if (MoveFileExW(base::wideFromUtf8(from).c_str(), base::wideFromUtf8(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return base::refuse(base::systemMessage(GetLastError()));
}

void removeFile(const std::string& path) { DeleteFileW(base::wideFromUtf8(path).c_str()); }

std::string randomTag() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // names ignore case here
  static std::mt19937_64 generator(
      (uint64_t{GetCurrentProcessId()} << 32) ^ GetTickCount() ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&kLetters)));
  std::string tag;
  for (int i = 0; i < 6; ++i) tag.push_back(kLetters[generator() % (sizeof kLetters - 1)]);
  return tag;
}

size_t longestName() { return 255; }  // UTF-16 units on NTFS; bytes are never fewer

StandardOutput standardOutput() {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return StandardOutput::kClosed;
  if (_isatty(_fileno(stdout))) return StandardOutput::kTerminal;
  _setmode(_fileno(stdout), _O_BINARY);
  return GetFileType(handle) == FILE_TYPE_DISK ? StandardOutput::kFile : StandardOutput::kStream;
}

}  // namespace output_system
