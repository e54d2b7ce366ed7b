#include "files/pack_file.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "files/file_bytes.h"
#include "assets/pack.h"

bool readPackFile(const std::string& path, IntroContent& content, std::string& reason) {
  const base::Result<std::vector<uint8_t>> bytes = readFileBytes(path, kMaxPackBytes);
  if (!bytes) {
    reason = bytes.reason();
    return false;
  }
  base::Result<IntroContent> read = readPack(*bytes);
  if (!read) {
    reason = read.reason();
    return false;
  }
  content = std::move(*read);
  return true;
}
