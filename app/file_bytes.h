// A user's file read whole into memory, at most a given size: what every program that
// takes a pack, a module or a picture from the command line reads it with. Plain standard
// C++, so every front end and tool shares it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Reads the file at path into bytes. False, with a one-line reason that leaves the file's
// name to the caller, for a folder, a file that cannot be opened or read, or one of more
// than limit bytes; bytes is left empty then. A path converts from the platform's own
// file names, so a Windows program hands in its wide ones.
bool readFileBytes(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& reason);

// The same for a stream already open for reading (left open; read from where it stands).
bool readStreamBytes(std::FILE* stream, size_t limit, std::vector<uint8_t>& bytes,
                     std::string& reason);

// A byte count as the reasons show it: "17 MiB", "300 KiB", or "100 bytes".
std::string describeByteCount(size_t byteCount);
