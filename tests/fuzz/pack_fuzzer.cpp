// Reads arbitrary bytes as a pack and as an exe that may carry one. Most mutations break
// the checksum, so each input is also read once more with its length and checksum made to
// match, which takes it on to the chunk reader. What is read must write back to a pack
// that reads the same, and a lookup must never point outside the bytes it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/pack.h"
#include "tests/assets/pack_seal.h"
#include "tests/assets/tiny_content.h"

namespace {

// Reads bytes as a pack; a pack that reads must survive writing and reading again.
void readAndRewrite(std::span<const uint8_t> bytes) {
  IntroContent content;
  std::string reason;
  if (!readPack(bytes, content, reason)) return;
  const std::vector<uint8_t> again = writePack(content);
  IntroContent reread;
  if (again.empty() || !readPack(again, reread, reason) || writePack(reread) != again) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  readAndRewrite(bytes);
  if (size >= 20 && size <= kMaxPackBytes) {
    readAndRewrite(pack_seal::seal(std::vector<uint8_t>(data, data + size - 4)));
  }

  std::span<const uint8_t> pack;
  std::string reason;
  switch (findCarriedPack(bytes, pack, reason)) {
    case CarriedPack::kFound:
      if (pack.data() < data || pack.data() + pack.size() > data + size) __builtin_trap();
      readAndRewrite(pack);
      break;
    case CarriedPack::kNone: {
      // An exe that carries nothing can carry a pack, and then carries exactly that one.
      static const std::vector<uint8_t> small = writePack(tinyContent());
      std::vector<uint8_t> exe;
      std::span<const uint8_t> found;
      if (!carryPack(bytes, small, exe, reason) ||
          findCarriedPack(exe, found, reason) != CarriedPack::kFound ||
          !std::equal(found.begin(), found.end(), small.begin(), small.end())) {
        __builtin_trap();
      }
      break;
    }
    case CarriedPack::kBroken:
      break;
  }
  return 0;
}
