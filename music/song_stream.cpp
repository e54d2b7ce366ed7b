#include "music/song_stream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace music {

bool callbacksComplete(const FileCallbacks& callbacks) {
  return callbacks.open && callbacks.close && callbacks.read && callbacks.seek && callbacks.tell;
}

SongStream* openSongStream(const FileCallbacks& callbacks, const char* name) {
  if (!callbacksComplete(callbacks)) return nullptr;
  auto* stream = static_cast<SongStream*>(std::calloc(1, sizeof(SongStream)));
  if (!stream) return nullptr;
  stream->callbacks = callbacks;
  stream->handle = callbacks.open(callbacks.context, name);
  if (!stream->handle) {
    std::free(stream);
    return nullptr;
  }
  return stream;
}

void closeSongStream(SongStream* stream) {
  if (!stream) return;
  stream->callbacks.close(stream->handle);
  std::free(stream);
}

int32_t readSongStream(void* destination, int32_t byteCount, SongStream* stream) {
  if (!stream) return 0;
  return stream->callbacks.read(destination, byteCount, stream->handle);
}

void seekSongStream(SongStream* stream, int32_t offset, int32_t mode) {
  if (!stream) return;
  stream->callbacks.seek(stream->handle, offset, mode);
}

int32_t tellSongStream(SongStream* stream) {
  if (!stream) return 0;
  return stream->callbacks.tell(stream->handle);
}

int32_t readMemoryFile(MemoryFile& file, void* destination, int32_t byteCount) {
  if (byteCount <= 0) return 0;
  const int32_t left = file.byteCount - file.filePosition;
  if (byteCount >= left) byteCount = left;
  if (byteCount <= 0) return 0;
  std::memcpy(destination, file.bytes + file.filePosition, static_cast<size_t>(byteCount));
  file.filePosition += byteCount;
  return byteCount;
}

void seekMemoryFile(MemoryFile& file, int32_t offset, int32_t mode) {
  // 64-bit sums: an offset near the 32-bit limit must not wrap into a valid position.
  int64_t position = file.filePosition;
  switch (mode & 0xFF) {
    case 0: position = offset; break;
    case 1: position += offset; break;
    case 2: position = static_cast<int64_t>(file.byteCount) + offset; break;
    default: break;
  }
  if (position > file.byteCount) position = file.byteCount;
  // Nothing in the program seeks before the start; if anything does, it lands on byte 0.
  if (position < 0) position = 0;
  file.filePosition = static_cast<int32_t>(position);
}

namespace {

// The memory file is its own handle.
MemoryFile& fileOf(void* handle) { return *static_cast<MemoryFile*>(handle); }

void* openMemoryFile(void* context, const char*) {
  // A non-null handle even for an empty file: the loader then refuses the module, not the stream.
  fileOf(context).filePosition = 0;
  return context;
}

void closeMemoryFile(void*) {}

int32_t readMemoryFileCallback(void* destination, int32_t byteCount, void* handle) {
  return readMemoryFile(fileOf(handle), destination, byteCount);
}

void seekMemoryFileCallback(void* handle, int32_t offset, int32_t mode) {
  seekMemoryFile(fileOf(handle), offset, mode);
}

int32_t tellMemoryFile(void* handle) { return fileOf(handle).filePosition; }

}  // namespace

FileCallbacks memoryFileCallbacks(MemoryFile& file) {
  return FileCallbacks{&file, openMemoryFile, closeMemoryFile, readMemoryFileCallback,
                       seekMemoryFileCallback, tellMemoryFile};
}

MemoryFile memoryFileOver(std::span<const uint8_t> bytes) {
  constexpr size_t kReach = std::numeric_limits<int32_t>::max();
  return MemoryFile{bytes.data(), static_cast<int32_t>(bytes.size() < kReach ? bytes.size() : kReach), 0};
}

}  // namespace music
