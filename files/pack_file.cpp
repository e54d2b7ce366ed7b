#include "files/pack_file.h"

#include <cstdint>
#include <vector>

#include "files/file_bytes.h"
#include "assets/pack.h"

bool readPackFile(const std::string& path, IntroContent& content, std::string& reason) {
  base::Result<std::vector<uint8_t>> bytes = readFileBytes(path, kMaxPackBytes);
  if (!bytes) {
    reason = bytes.reason();
    return false;
  }
  return readPack(*bytes, content, reason);
}
