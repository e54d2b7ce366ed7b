#include "music/song_stream.h"

#include <cstdlib>
#include <cstring>

#include "assets/song_image.h"

FileCallbacks fileCallbacks = {};

void installFileCallbacks(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                          FileSeekCallback seek, FileTellCallback tell) {
  if (open && close && read && seek && tell) {
    fileCallbacks = FileCallbacks{open, close, read, seek, tell};
  } else {
    fileCallbacks = FileCallbacks{};
  }
}

bool fileCallbacksInstalled() {
  return fileCallbacks.open && fileCallbacks.close && fileCallbacks.read && fileCallbacks.seek &&
         fileCallbacks.tell;
}

SongStream* openSongStream(const char* name) {
  if (!fileCallbacksInstalled()) return nullptr;
  auto* stream = static_cast<SongStream*>(std::calloc(1, sizeof(SongStream)));
  if (!stream) return nullptr;
  stream->handle = fileCallbacks.open(name);
  if (!stream->handle) {
    std::free(stream);
    return nullptr;
  }
  return stream;
}

void closeSongStream(SongStream* stream) {
  if (!stream) return;
  fileCallbacks.close(stream->handle);
  std::free(stream);
}

int32_t readSongStream(void* destination, int32_t byteCount, SongStream* stream) {
  if (!stream) return 0;
  return fileCallbacks.read(destination, byteCount, stream->handle);
}

void seekSongStream(SongStream* stream, int32_t offset, int32_t mode) {
  if (!stream) return;
  fileCallbacks.seek(stream->handle, offset, mode);
}

int32_t tellSongStream(SongStream* stream) {
  if (!stream) return 0;
  return fileCallbacks.tell(stream->handle);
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

namespace BuiltInSongFile {
namespace {

MemoryFile songFile = {};

// The image starts with the module's byte count, little-endian.
void pointAtSongImage() {
  const uint32_t count = static_cast<uint32_t>(songImage[0]) |
                         static_cast<uint32_t>(songImage[1]) << 8 |
                         static_cast<uint32_t>(songImage[2]) << 16 |
                         static_cast<uint32_t>(songImage[3]) << 24;
  songFile.bytes = songImage + 4;
  songFile.byteCount = static_cast<int32_t>(count);
}

}  // namespace

void* open(const char*) {
  pointAtSongImage();
  songFile.filePosition = 0;
  // A non-null handle even for an empty image: the loader then refuses the module, not the stream.
  return const_cast<uint8_t*>(songImage + 4);
}

void close(void*) {}

int32_t read(void* destination, int32_t byteCount, void*) {
  return readMemoryFile(songFile, destination, byteCount);
}

void seek(void*, int32_t offset, int32_t mode) { seekMemoryFile(songFile, offset, mode); }

int32_t tell(void*) { return songFile.filePosition; }

}  // namespace BuiltInSongFile
