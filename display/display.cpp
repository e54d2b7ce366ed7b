#include "display/display.h"

#include <cstddef>

Display displayState{};

namespace {

// Display depths tried in turn: the first one the driver accepts is used.
constexpr int32_t depthsToTry[] = {32, 24, 16};

// Flip chains tried in turn: two back buffers, one, and a lone primary surface (which has
// no back buffer to attach, so an open that gets only that fails a step later).
constexpr SurfaceDescription surfacesToTry[] = {
    {DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 2,
     DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY},
    {DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 1,
     DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY},
    {DDSD_CAPS, 0, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY},
};

constexpr uint32_t bytesPerFramePixel = 4;
constexpr uint32_t keyCodeMask = 0xFF;

bool setFirstAcceptedMode(DisplayDevice& device, int32_t width, int32_t height) {
  for (int32_t bitsPerPixel : depthsToTry) {
    if (device.setDisplayMode(width, height, bitsPerPixel)) return true;
  }
  return false;
}

bool createFirstAcceptedChain(DisplayDevice& device) {
  for (const SurfaceDescription& description : surfacesToTry) {
    if (device.createPrimarySurface(description)) return true;
  }
  return false;
}

void endProgram() {
  closeDisplay();
  displayState.device->exitProcess(0);
}

}  // namespace

bool openDisplay(DisplayDevice& device, const char* windowName, int32_t width, int32_t height) {
  displayState = Display{};
  displayState.device = &device;
  displayState.width = width;
  displayState.height = height;

  // DirectDraw object from the run-time loaded library.
  if (!device.loadDirectDraw()) return false;
  displayState.directDrawCreated = true;

  // The window the exclusive mode belongs to.
  device.createWindow(windowName);
  if (!device.setCooperativeLevel(DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) return false;

  // Screen mode, then the flip chain and its back buffer.
  if (!setFirstAcceptedMode(device, width, height)) return false;
  if (!createFirstAcceptedChain(device)) return false;
  displayState.primarySurfaceCreated = true;
  if (!device.getAttachedBackBuffer()) return false;

  // A converter for the screen's pixel layout.
  ScreenPixelFormat format{};
  if (!device.getPixelFormat(format)) return false;
  if ((format.flags & DDPF_RGB) == 0) return false;
  displayState.pixelConverter =
      selectPixelConverter(format.rgbBitCount, format.redMask, format.greenMask, format.blueMask);
  if (displayState.pixelConverter == nullptr) return false;

  device.setScreenSaverActive(false);
  return true;
}

bool presentFrame(const uint8_t* pixels) {
  DisplayDevice* device = displayState.device;
  if (device == nullptr) return false;

  // The window procedure runs in here and may end the process.
  device->pumpMessages();

  // Switched away (or not yet activated): draw nothing, let the loop go on.
  if (displayState.active == 0) {
    device->sleepMilliseconds(1);
    return true;
  }
  // Never reached after a failed open, but a present without a converter must not draw.
  if (displayState.pixelConverter == nullptr) return false;

  // A surface lost while switched away comes back before the lock.
  device->restorePrimarySurface();
  LockedSurface locked{};
  if (!device->lockBackBuffer(locked)) return false;
  if (locked.firstRow == nullptr) {
    device->unlockBackBuffer(locked.firstRow);
    return false;
  }

  // Rows width pixels apart in the frame, pitch bytes apart on the screen.
  const size_t sourceStride = static_cast<size_t>(displayState.width) * bytesPerFramePixel;
  const uint32_t rowPixels = static_cast<uint32_t>(displayState.width);
  for (int32_t y = 0; y < displayState.height; ++y) {
    displayState.pixelConverter(pixels + static_cast<size_t>(y) * sourceStride,
                                locked.firstRow + static_cast<ptrdiff_t>(y) * locked.pitch, rowPixels);
  }
  device->unlockBackBuffer(locked.firstRow);

  // Waits for the flip: this is what paces the frame loop.
  device->flip();
  device->sleepMilliseconds(0);
  return true;
}

void closeDisplay() {
  DisplayDevice* device = displayState.device;
  if (device == nullptr) return;
  if (displayState.primarySurfaceCreated) {
    device->releasePrimarySurface();  // its back buffer goes with it
    displayState.primarySurfaceCreated = false;
  }
  if (displayState.directDrawCreated) {
    device->restoreDisplayMode();
    device->setCooperativeLevel(DDSCL_NORMAL);
    device->releaseDirectDraw();
    displayState.directDrawCreated = false;
  }
  device->destroyWindow();
  device->freeLibrary();
  // On, whatever it was before the open.
  device->setScreenSaverActive(true);
}

intptr_t displayWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  DisplayDevice* device = displayState.device;
  if (device == nullptr) return 0;
  switch (message) {
    case WM_ACTIVATEAPP_MESSAGE:
      displayState.active = wParam != 0 ? 1 : 0;
      return 0;
    case WM_SETCURSOR_MESSAGE:
      device->hideCursor();
      return 0;
    case WM_KEYDOWN_MESSAGE:
      if ((wParam & keyCodeMask) == ESCAPE_KEY) endProgram();
      return 0;
    case WM_CLOSE_MESSAGE:
      endProgram();
      return 0;
    default:
      return device->defaultWindowProc(message, wParam, lParam);
  }
}
