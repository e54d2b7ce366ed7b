#include "files/pack_file.h"

#include <cstdint>
#include <vector>

#include "files/file_bytes.h"
#include "assets/pack.h"

bool readPackFile(const std::string& path, IntroContent& content, std::string& reason) {
  std::vector<uint8_t> bytes;
  return readFileBytes(path, kMaxPackBytes, bytes, reason) && readPack(bytes, content, reason);
}
