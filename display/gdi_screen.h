// What the GDI display decides without the system: where the picture goes in a window of
// any size, and when a screen saver's mouse has moved far enough to end it. Portable, so
// its rules are tested everywhere; display/gdi_display_device_win32.cpp applies them.
#pragma once

#include <cstdint>

namespace display {

// A rectangle in a window's client area, in pixels.
struct PicturePlace {
  int32_t x = 0;  // left edge
  int32_t y = 0;  // top edge
  int32_t width = 0;
  int32_t height = 0;
};

// Where a width x height picture goes in a roomWidth x roomHeight client area, centred:
// as large as it fits with its shape kept, or with wholeFactor by the largest whole factor
// that fits (every source pixel the same size; at least 1, cut at the edges when the room
// is smaller than the picture). An empty room gives an empty place.
PicturePlace placePicture(int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight, bool wholeFactor);

// The largest whole factor by which width x height fits into room (at least 1).
int32_t wholeScaleThatFits(int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight);

// A full-screen screen saver's mouse: the first mouse message only says where the pointer
// rests (Windows sends one as the saver starts); a later one further than kSlackPixels from
// there on either axis ends the saver, so a desk's shake does not.
class SaverMouse {
 public:
  static constexpr int32_t kSlackPixels = 4;
  // The pointer is at x, y (screen pixels); true when it has moved far enough to end.
  bool movedFar(int32_t x, int32_t y);

 private:
  bool placed_ = false;  // the first message has been seen
  int32_t restX_ = 0;    // where it put the pointer
  int32_t restY_ = 0;
};

}  // namespace display
