// The size of the picture: every frame is rendered at this size, the display is opened at
// it, and the effects place their points, stars and text within it.
#pragma once

#include <cstdint>

namespace gfx {

constexpr int32_t kFrameWidth = 640;   // pixels per row
constexpr int32_t kFrameHeight = 480;  // rows

}  // namespace gfx
