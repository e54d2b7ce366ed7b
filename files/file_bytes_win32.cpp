// Files by name on Windows: the UTF-8 name goes to the wide file functions, since the narrow
// ones would pass it through the local code page, which cannot name every file.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

#include "files/file_open.h"

namespace {

std::wstring wideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

// A named pipe on Windows is no file in a folder: nothing here waits for a writer.
std::FILE* openFileForReading(const std::string& path, std::string& reason, int) {
  const std::wstring wide = wideFromUtf8(path);
  // Opening a folder fails with a bare "permission denied": say what it is before trying.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = "is a folder, not a file";
    return nullptr;
  }
  std::FILE* stream = _wfopen(wide.c_str(), L"rb");
  if (stream == nullptr) {
    reason = errno == ENOENT ? "no such file" : errno == EACCES ? "permission denied" : "cannot be opened";
  }
  return stream;
}
