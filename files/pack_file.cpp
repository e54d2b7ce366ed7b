#include "files/pack_file.h"

#include <cstdint>
#include <vector>

#include "files/file_bytes.h"
#include "assets/pack.h"
#include "files/playable_pack.h"

namespace files {

base::Result<assets::PackContent> readPackFile(const std::string& path) {
  const base::Result<std::vector<uint8_t>> bytes = readFileBytes(path, assets::kMaxPackBytes);
  if (!bytes) return base::refuse(bytes.reason());
  return readPlayablePack(*bytes);
}

}  // namespace files
