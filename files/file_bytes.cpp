#include "files/file_bytes.h"

#include <cerrno>
#include <cstring>

#include "files/file_open.h"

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

bool readStreamBytes(std::FILE* stream, size_t limit, std::vector<uint8_t>& bytes,
                     std::string& reason) {
  bytes.clear();
  for (;;) {
    // One byte past the limit tells a file of exactly the limit from a larger one.
    const size_t room = limit - bytes.size();
    const size_t slice = room < kSliceBytes ? room + 1 : kSliceBytes;
    const size_t before = bytes.size();
    bytes.resize(before + slice);
    const size_t got = std::fread(bytes.data() + before, 1, slice, stream);
    bytes.resize(before + got);
    if (bytes.size() > limit) {
      bytes.clear();
      reason = "larger than " + describeByteCount(limit) + ", more than this program reads";
      return false;
    }
    if (got < slice) break;
  }
  if (std::ferror(stream)) {
    const int error = errno;
    bytes.clear();
    reason = error == EISDIR ? "is a folder, not a file" : "cannot be read";
    return false;
  }
  return true;
}

bool readFileBytes(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& reason, int pipeWaitMilliseconds) {
  bytes.clear();
  std::FILE* stream = openFileForReading(path, reason, pipeWaitMilliseconds);
  if (stream == nullptr) return false;
  const bool read = readStreamBytes(stream, limit, bytes, reason);
  std::fclose(stream);
  return read;
}
