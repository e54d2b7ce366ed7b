#include "display/display.h"

#include <cstddef>

namespace display {

namespace {

constexpr uint32_t bytesPerFramePixel = 4;

// Rows width pixels apart in the frame, pitch bytes apart on the screen; each screen row
// gets exactly width pixels and the rest of its pitch is left alone.
void convertRows(const Display& display, const uint8_t* pixels, const ScreenRows& rows) {
  const size_t sourceStride = static_cast<size_t>(display.width) * bytesPerFramePixel;
  const uint32_t rowPixels = static_cast<uint32_t>(display.width);
  for (int32_t y = 0; y < display.height; ++y) {
    display.pixelConverter(pixels + static_cast<size_t>(y) * sourceStride,
                           rows.firstRow + static_cast<ptrdiff_t>(y) * rows.pitch, rowPixels);
  }
}

// The frame converted into the rows the device lends.
bool showFrame(Display& display, const uint8_t* pixels) {
  // Never reached after a failed open, but a present without a converter must not draw.
  if (display.pixelConverter == nullptr) return false;
  DisplayDevice* device = display.device;
  ScreenRows rows{};
  if (!device->lockRows(rows) || rows.firstRow == nullptr) return false;
  convertRows(display, pixels, rows);
  device->unlockRows(rows);
  return true;
}

}  // namespace

bool openDisplay(Display& display, DisplayDevice& device, const char* windowName, int32_t width,
                 int32_t height) {
  display = Display{};
  display.device = &device;
  display.width = width;
  display.height = height;

  OpenedScreen screen{};
  if (!device.open(windowName, width, height, screen)) return false;
  display.active = screen.active;
  display.timing = screen.timing;

  const ScreenFormat& format = screen.format;
  display.pixelConverter =
      selectPixelConverter(format.bitsPerPixel, format.redMask, format.greenMask, format.blueMask);
  if (display.pixelConverter == nullptr) return false;
  device.takeOver();
  return true;
}

DisplayEvents pollDisplay(Display& display) {
  if (display.device == nullptr) return DisplayEvents{};
  const DisplayEvents events = display.device->pollEvents();
  if (events.quit) display.quitRequested = true;
  if (events.activityChanged) display.active = events.active;
  if (events.screenChanged) {
    display.timing = events.timing;
    display.screenChanges += 1;
  }
  return events;
}

bool presentFrame(Display& display, const uint8_t* pixels) {
  display.shownPixels = nullptr;
  if (display.device == nullptr || pixels == nullptr || display.quitRequested) return false;

  // Switched away (or not yet activated): draw nothing, let the loop go on.
  if (!display.active) {
    display.device->waitWhileInactive();
    return true;
  }
  const bool shown = showFrame(display, pixels);
  if (shown) display.shownPixels = pixels;
  return shown;
}

bool presentFrameAgain(Display& display, const uint8_t* pixels) {
  // Only a frame on the screen now can be shown as the device has it.
  const bool onScreen = display.device != nullptr && pixels != nullptr &&
                        pixels == display.shownPixels && !display.quitRequested && display.active;
  if (!onScreen) return presentFrame(display, pixels);
  if (display.device->presentAgain()) return true;
  const bool shown = showFrame(display, pixels);
  if (!shown) display.shownPixels = nullptr;
  return shown;
}

void closeDisplay(Display& display) {
  if (display.device != nullptr) display.device->close();
}

}  // namespace display
