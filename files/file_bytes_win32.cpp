// Files by name on Windows: the UTF-8 name goes to the wide file functions, since the narrow
// ones would pass it through the local code page, which cannot name every file.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

#include "base/wide_text_win32.h"
#include "files/file_open.h"

namespace files {

// A named pipe on Windows is no file in a folder: nothing here waits for a writer.
base::Result<std::FILE*> openFileForReading(const std::string& path, int) {
  const std::wstring wide = base::wideFromUtf8(path);
  // Opening a folder fails with a bare "permission denied": say what it is before trying.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return base::refuse("is a folder, not a file");
  }
  std::FILE* stream = _wfopen(wide.c_str(), L"rb");
  if (stream == nullptr) {
    return base::refuse(errno == ENOENT ? "no such file" : errno == EACCES ? "permission denied" : "cannot be opened");
  }
  return stream;
}

}  // namespace files
