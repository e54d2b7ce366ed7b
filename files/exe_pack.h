// A Windows exe carrying a pack: the stock exe's bytes, the pack, then a 16-byte trailer
// naming the pack's length. Copying or renaming the exe keeps all three. Where the exe's own
// image ends is read from its PE headers, which are trusted no more than a pack is.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace files {

// The pack the exe carries behind its own image (its bytes, not yet read), or no bytes when
// the exe ends where its image ends: the built-in show. Refused, with a one-line reason, when
// exe is no Windows exe, is cut off inside its image, or something follows the image but
// not a whole pack.
base::Result<std::span<const uint8_t>> findCarriedPack(std::span<const uint8_t> exe);

// The stock exe with pack carried behind it. Refused when stockExe is not a Windows exe or
// already carries something, or when pack is no pack.
base::Result<std::vector<uint8_t>> carryPack(std::span<const uint8_t> stockExe,
                                             std::span<const uint8_t> pack);

}  // namespace files
