// Opening a user's file by its UTF-8 name: the step of reading a file that each system does
// its own way. file_bytes_posix.cpp on Linux, macOS and the browser, file_bytes_win32.cpp on
// Windows; only readFileBytes calls it.
#pragma once

#include <cstdio>
#include <string>

#include "base/result.h"

namespace files {

// The file at path, open for reading in binary (never nullptr); refused with the one-line
// reason ("is a folder, not a file", "no such file", "permission denied", "cannot be
// opened", or for a named pipe that no program writes to within writerWaitMilliseconds, a
// line saying so) when it cannot be.
base::Result<std::FILE*> openFileForReading(const std::string& path, int writerWaitMilliseconds);

}  // namespace files
