// The song stream: the loader reads a module only through five callbacks it is given,
// so it never touches files. A MemoryFile with memoryFileCallbacks serves a module held
// in memory, such as the song of the intro's content.
#pragma once

#include <cstdint>
#include <span>

namespace music {

using FileOpenCallback = void* (*)(void* context, const char* name);
using FileCloseCallback = void (*)(void* handle);
using FileReadCallback = int32_t (*)(void* destination, int32_t byteCount, void* handle);
// mode 0 counts from the start, 1 from the current position, 2 from the end.
using FileSeekCallback = void (*)(void* handle, int32_t offset, int32_t mode);
using FileTellCallback = int32_t (*)(void* handle);

struct FileCallbacks {
  void* context;            // handed to open: what the callbacks read from
  FileOpenCallback open;    // returns a non-null handle, or null for failure
  FileCloseCallback close;
  FileReadCallback read;    // returns the number of bytes copied
  FileSeekCallback seek;
  FileTellCallback tell;    // current position in bytes
};

// True when all five callbacks are there; a stream over fewer never opens.
bool callbacksComplete(const FileCallbacks& callbacks);

// The loader's handle on one open stream.
struct SongStream {
  FileCallbacks callbacks;  // what the stream reads through
  void* handle;             // what the open callback returned
};

// Null when the callbacks are incomplete or the stream cannot be opened.
SongStream* openSongStream(const FileCallbacks& callbacks, const char* name);
void closeSongStream(SongStream* stream);  // null is ignored
int32_t readSongStream(void* destination, int32_t byteCount, SongStream* stream);
void seekSongStream(SongStream* stream, int32_t offset, int32_t mode);
int32_t tellSongStream(SongStream* stream);

// A read-only file over bytes in memory. Reads past the end copy fewer bytes
// (none at the end); seeks past the end stop at the end, seeks before the start at 0.
struct MemoryFile {
  const uint8_t* bytes;
  int32_t byteCount;
  int32_t filePosition;  // 0..byteCount
};

int32_t readMemoryFile(MemoryFile& file, void* destination, int32_t byteCount);
void seekMemoryFile(MemoryFile& file, int32_t offset, int32_t mode);

// The five callbacks over `file`, which must outlive the stream. The name is ignored and
// every open rewinds: the file is its own handle, so one stream at a time.
FileCallbacks memoryFileCallbacks(MemoryFile& file);

// A MemoryFile at the start of bytes, which must outlive it. Bytes past the first
// 2^31 - 1 are out of its reach.
MemoryFile memoryFileOver(std::span<const uint8_t> bytes);

}  // namespace music
