// Files by name on Linux, macOS and the browser: the UTF-8 name is the system's own.
#include <sys/stat.h>

#include <cerrno>

#include "app/file_open.h"

std::FILE* openFileForReading(const std::string& path, std::string& reason) {
  // A folder opens for reading on some systems and fails only at the first read, with a
  // less telling error: say what it is before trying.
  struct stat info = {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    reason = "is a folder, not a file";
    return nullptr;
  }
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) reason = errno == ENOENT ? "no such file" : "cannot be opened";
  return stream;
}
