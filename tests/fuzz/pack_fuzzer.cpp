// Reads arbitrary bytes as a pack and as an exe that may carry one. Most mutations break
// the checksum, so each input is also read once more with its length and checksum made to
// match, which takes it on to the chunk reader and the show's. What is read (the content and
// any show) must write back to a pack that reads the same, and a lookup must never point
// outside the bytes it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/pack.h"
#include "files/exe_pack.h"
#include "tests/assets/pack_seal.h"
#include "tests/assets/tiny_content.h"

namespace {

// Reads bytes as a pack; a pack that reads must survive writing and reading again, with its
// show when it has one and as the version that says so.
void readAndRewrite(std::span<const uint8_t> bytes) {
  const base::Result<assets::PackContent> read = assets::readPackContent(bytes);
  if (!read) return;
  const std::vector<uint8_t> again = assets::writePack(*read);
  if (again.empty()) __builtin_trap();
  const base::Result<assets::PackContent> reread = assets::readPackContent(again);
  if (!reread || reread->show.has_value() != read->show.has_value() || assets::writePack(*reread) != again) {
    __builtin_trap();
  }
  // The content alone reads from the same bytes as the content with its show.
  const base::Result<assets::IntroContent> alone = assets::readPack(again);
  if (!alone || assets::writePack(*alone) != assets::writePack(read->content)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  readAndRewrite(bytes);
  if (size >= 20 && size <= assets::kMaxPackBytes) {
    readAndRewrite(pack_seal::seal(std::vector<uint8_t>(data, data + size - 4)));
  }

  const base::Result<std::span<const uint8_t>> pack = files::findCarriedPack(bytes);
  if (!pack) return 0;
  if (!pack->empty()) {
    if (pack->data() < data || pack->data() + pack->size() > data + size) __builtin_trap();
    readAndRewrite(*pack);
    return 0;
  }
  // An exe that carries nothing can carry a pack, and then carries exactly that one.
  static const std::vector<uint8_t> small = assets::writePack(tinyContent());
  const base::Result<std::vector<uint8_t>> exe = files::carryPack(bytes, small);
  if (!exe) __builtin_trap();
  const base::Result<std::span<const uint8_t>> found = files::findCarriedPack(*exe);
  if (!found || !std::equal(found->begin(), found->end(), small.begin(), small.end())) {
    __builtin_trap();
  }
  return 0;
}
