// The song stream: the loader reads a module only through five process-wide
// callbacks, so it never touches files. BuiltInSongFile is the one set the
// intro installs: a read-only memory file over the song built into the program.
#pragma once

#include <cstdint>

using FileOpenCallback = void* (*)(const char* name);
using FileCloseCallback = void (*)(void* handle);
using FileReadCallback = int32_t (*)(void* destination, int32_t byteCount, void* handle);
// mode 0 counts from the start, 1 from the current position, 2 from the end.
using FileSeekCallback = void (*)(void* handle, int32_t offset, int32_t mode);
using FileTellCallback = int32_t (*)(void* handle);

struct FileCallbacks {
  FileOpenCallback open;    // returns a non-null handle, or null for failure
  FileCloseCallback close;
  FileReadCallback read;    // returns the number of bytes copied
  FileSeekCallback seek;
  FileTellCallback tell;    // current position in bytes
};

// All empty at start; set as a whole or not at all.
extern FileCallbacks fileCallbacks;

// Stores the five callbacks when every one is given; any null empties all five.
void installFileCallbacks(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                          FileSeekCallback seek, FileTellCallback tell);

// True when all five callbacks are installed; the sound output refuses to open otherwise.
bool fileCallbacksInstalled();

// The loader's handle on one open stream.
struct SongStream {
  void* handle;  // what the open callback returned
};

SongStream* openSongStream(const char* name);  // null when the stream cannot be opened
void closeSongStream(SongStream* stream);       // null is ignored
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

// The five callbacks over songImage (a little-endian byte count, then the module).
// The name and the handle are ignored: there is one song, and one position shared
// by every handle, so one stream at a time.
namespace BuiltInSongFile {
void* open(const char* name);  // rewinds; never fails
void close(void* handle);
int32_t read(void* destination, int32_t byteCount, void* handle);
void seek(void* handle, int32_t offset, int32_t mode);
int32_t tell(void* handle);
}  // namespace BuiltInSongFile
