#include "files/pack_file.h"

#include <cstdint>
#include <vector>

#include "files/file_bytes.h"
#include "assets/pack.h"

base::Result<IntroContent> readPackFile(const std::string& path) {
  const base::Result<std::vector<uint8_t>> bytes = readFileBytes(path, kMaxPackBytes);
  if (!bytes) return base::refuse(bytes.reason());
  return readPack(*bytes);
}
