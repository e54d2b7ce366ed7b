// What quorrel-make needs from the system it runs on: its arguments as UTF-8, its own path,
// whole files read by their UTF-8 names, and whether two names are one file. Linux and macOS
// in native_files_posix.cpp, Windows in native_files_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

// The program's arguments after its own name, as UTF-8 (Windows hands main() its arguments
// in the local code page, which cannot name every file).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The full path of the running program; empty when the system will not say.
std::string ownExecutablePath();

// Reads a whole file of at most maxBytes by its UTF-8 name (readFileBytes, which opens it
// the platform's way). Refused, with a one-line reason, when it cannot be read or is larger.
base::Result<std::vector<uint8_t>> readWholeFile(const std::string& path, size_t maxBytes);

// Whether the file exists (a regular file, links followed).
bool isRegularFile(const std::string& path);

// Whether both names lead to one existing file: the same device and inode (links and other
// spellings included), on Windows the same volume and file index.
bool sameFile(const std::string& a, const std::string& b);
