// A user's file read whole into memory, at most a given size: what every program that
// takes a pack, a module or a picture from the command line reads it with. Every front end
// and tool shares it; opening a file by its name is the one step each system does its own
// way (file_bytes_posix.cpp, file_bytes_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/result.h"

namespace files {

// How long a named pipe may go without anything written to it before it is given up: a
// pipe no program writes to would otherwise hold the reader for ever.
constexpr int kPipeWriterWaitMilliseconds = 5000;

// The bytes of the file at path; refused, with a one-line reason that leaves the file's
// name to the caller, for a folder, a file that cannot be opened or read, one of more than
// limit bytes, or a named pipe nothing is written to within pipeWaitMilliseconds. A pipe is
// read to its end like a file. The path is UTF-8 on every system, so a Windows program
// converts its wide names once and still reaches every file.
base::Result<std::vector<uint8_t>> readFileBytes(const std::string& path, size_t limit,
                                                 int pipeWaitMilliseconds = kPipeWriterWaitMilliseconds);

// The same for a stream already open for reading (left open; read from where it stands to
// its end), such as standard input.
base::Result<std::vector<uint8_t>> readStreamBytes(std::FILE* stream, size_t limit);

// A byte count as the reasons show it: "17 MiB", "300 KiB", or "100 bytes".
std::string describeByteCount(size_t byteCount);

}  // namespace files
