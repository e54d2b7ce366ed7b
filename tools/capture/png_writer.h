// Writes a B,G,R,A frame as an 8-bit RGB PNG (the frame's alpha bytes are never shown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

// pixels: width x height pixels of 4 bytes B, G, R, A, top row first. The file is written
// beside `path` and renamed into place when complete; `path` may not be one of `inputs`.
// Refused, with a one-line reason, when it cannot be written; whatever stood under `path` is
// then left as it was.
base::Status writeFramePng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                           const std::vector<std::string>& inputs = {});
