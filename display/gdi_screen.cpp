#include "display/gdi_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace display {

int32_t wholeScaleThatFits(int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight) {
  if (width <= 0 || height <= 0) return 1;
  return std::max(1, std::min(roomWidth / width, roomHeight / height));
}

PicturePlace placePicture(int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight, bool wholeFactor) {
  if (width <= 0 || height <= 0 || roomWidth <= 0 || roomHeight <= 0) return {};
  PicturePlace place;
  if (wholeFactor) {
    const int32_t factor = wholeScaleThatFits(width, height, roomWidth, roomHeight);
    place.width = width * factor;
    place.height = height * factor;
  } else if (int64_t{roomWidth} * height <= int64_t{roomHeight} * width) {
    // The room is narrower than the picture's shape: full width, bars above and below.
    place.width = roomWidth;
    place.height = static_cast<int32_t>(int64_t{roomWidth} * height / width);
  } else {
    place.height = roomHeight;
    place.width = static_cast<int32_t>(int64_t{roomHeight} * width / height);
  }
  // Centred; a picture larger than the room hangs over both edges alike.
  place.x = (roomWidth - place.width) / 2;
  place.y = (roomHeight - place.height) / 2;
  return place;
}

bool SaverMouse::movedFar(int32_t x, int32_t y) {
  if (!placed_) {
    placed_ = true;
    restX_ = x;
    restY_ = y;
    return false;
  }
  return std::llabs(int64_t{x} - restX_) > kSlackPixels || std::llabs(int64_t{y} - restY_) > kSlackPixels;
}

}  // namespace display
