// quorrel-make's system side on Windows: wide arguments and file names, the module's own path,
// and file identity by volume and file index.
#include <windows.h>
#include <shellapi.h>

#include "base/wide_text_win32.h"
#include "files/file_bytes.h"
#include "tools/make/native_files.h"

namespace {

// An open file handle, closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opened only to be asked about (no read access needed); folders open too.
HANDLE openForQuery(const std::string& path) {
  return CreateFileW(base::wideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The canonical full path of an open file, upper-cased, for comparing two names.
std::wstring canonicalPath(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  path.resize(length < path.size() ? length : 0);
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  return path;
}

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(base::utf8FromWide(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  return arguments;
}

std::string ownExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return base::utf8FromWide({path.data(), length});
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

base::Result<std::vector<uint8_t>> readWholeFile(const std::string& path, size_t maxBytes) {
  return files::readFileBytes(path, maxBytes);
}

bool isRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(base::wideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  const Handle first(openForQuery(a));
  const Handle second(openForQuery(b));
  if (!first.valid() || !second.valid()) return false;
  BY_HANDLE_FILE_INFORMATION one = {};
  BY_HANDLE_FILE_INFORMATION other = {};
  if (GetFileInformationByHandle(first.get(), &one) && GetFileInformationByHandle(second.get(), &other) &&
      one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
      one.nFileIndexLow == other.nFileIndexLow && (one.nFileIndexHigh | one.nFileIndexLow) != 0) {
    return true;
  }
  // File systems without file indices: the canonical full paths, links resolved.
  const std::wstring path = canonicalPath(first.get());
  return !path.empty() && path == canonicalPath(second.get());
}
