#include "files/file_bytes.h"

#include <cerrno>
#include <cstring>

#include "files/file_open.h"

namespace files {

namespace {

// Read in slices, so a file that grows or a pipe without a size is still held to the limit.
constexpr size_t kSliceBytes = 64 * 1024;

}  // namespace

std::string describeByteCount(size_t byteCount) {
  constexpr size_t kKiB = 1024;
  if (byteCount >= kKiB * kKiB && byteCount % (kKiB * kKiB) == 0)
    return std::to_string(byteCount / (kKiB * kKiB)) + " MiB";
  if (byteCount >= kKiB && byteCount % kKiB == 0) return std::to_string(byteCount / kKiB) + " KiB";
  return std::to_string(byteCount) + (byteCount == 1 ? " byte" : " bytes");
}

base::Result<std::vector<uint8_t>> readStreamBytes(std::FILE* stream, size_t limit) {
  std::vector<uint8_t> bytes;
  for (;;) {
    // One byte past the limit tells a file of exactly the limit from a larger one.
    const size_t room = limit - bytes.size();
    const size_t slice = room < kSliceBytes ? room + 1 : kSliceBytes;
    const size_t before = bytes.size();
    bytes.resize(before + slice);
    const size_t got = std::fread(bytes.data() + before, 1, slice, stream);
    bytes.resize(before + got);
    if (bytes.size() > limit) {
      return base::refuse("larger than " + describeByteCount(limit) + ", more than this program reads");
    }
    if (got < slice) break;
  }
  if (std::ferror(stream)) {
    const int error = errno;
    return base::refuse(error == EISDIR ? "is a folder, not a file" : "cannot be read");
  }
  return bytes;
}

base::Result<std::vector<uint8_t>> readFileBytes(const std::string& path, size_t limit, int pipeWaitMilliseconds) {
  base::Result<std::FILE*> stream = openFileForReading(path, pipeWaitMilliseconds);
  if (!stream) return base::refuse(stream.reason());
  base::Result<std::vector<uint8_t>> bytes = readStreamBytes(*stream, limit);
  std::fclose(*stream);
  return bytes;
}

}  // namespace files
