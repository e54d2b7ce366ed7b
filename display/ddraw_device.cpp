#include "display/ddraw_device.h"

namespace display {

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

constexpr uint32_t keyCodeMask = 0xFF;

// Virtual-key codes of the listening keys.
constexpr uint32_t kSpaceKey = 0x20;
constexpr uint32_t kMKey = 0x4D;
constexpr uint32_t kPKey = 0x50;
constexpr uint32_t kKeypadPlusKey = 0x6B;
constexpr uint32_t kKeypadMinusKey = 0x6D;
constexpr uint32_t kPlusKey = 0xBB;   // = on US layouts, + with Shift
constexpr uint32_t kMinusKey = 0xBD;

bool setFirstAcceptedMode(DirectDrawCalls& calls, int32_t width, int32_t height) {
  for (int32_t bitsPerPixel : depthsToTry) {
    if (calls.setDisplayMode(width, height, bitsPerPixel)) return true;
  }
  return false;
}

bool createFirstAcceptedChain(DirectDrawCalls& calls) {
  for (const SurfaceDescription& description : surfacesToTry) {
    if (calls.createPrimarySurface(description)) return true;
  }
  return false;
}

}  // namespace

bool noteListeningKey(DisplayEvents& events, uint32_t virtualKey, bool repeated) {
  switch (virtualKey) {
    case kPKey:
    case kSpaceKey:
      if (!repeated) events.pauseToggled = !events.pauseToggled;
      return true;
    case kMKey:
      if (!repeated) events.muteToggled = !events.muteToggled;
      return true;
    case kPlusKey:
    case kKeypadPlusKey:
      ++events.volumeSteps;
      return true;
    case kMinusKey:
    case kKeypadMinusKey:
      --events.volumeSteps;
      return true;
    default:
      return false;
  }
}

bool DirectDrawDevice::open(const char* title, int32_t width, int32_t height, OpenedScreen& screen) {
  directDrawCreated_ = false;
  primarySurfaceCreated_ = false;
  pending_ = DisplayEvents{};

  // DirectDraw object from the run-time loaded library.
  if (!calls_.loadDirectDraw()) return false;
  directDrawCreated_ = true;

  // The window the exclusive mode belongs to.
  calls_.createWindow(title, *this);
  if (!calls_.setCooperativeLevel(DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) return false;

  // Screen mode, then the flip chain and its back buffer.
  if (!setFirstAcceptedMode(calls_, width, height)) return false;
  if (!createFirstAcceptedChain(calls_)) return false;
  primarySurfaceCreated_ = true;
  if (!calls_.getAttachedBackBuffer()) return false;

  // The screen's layout; only RGB layouts have converters.
  DirectDrawPixelFormat format{};
  if (!calls_.getPixelFormat(format)) return false;
  if ((format.flags & DDPF_RGB) == 0) return false;
  const ScreenFormat layout{format.rgbBitCount, format.redMask, format.greenMask, format.blueMask};
  screen = OpenedScreen{layout, false};
  return true;
}

void DirectDrawDevice::takeOver() { calls_.setScreenSaverActive(false); }

DisplayEvents DirectDrawDevice::pollEvents() {
  // The window procedure runs in here. Activations that came while the display was opening
  // are reported with the first poll.
  calls_.pumpMessages();
  const DisplayEvents events = pending_;
  pending_ = DisplayEvents{};
  return events;
}

void DirectDrawDevice::waitWhileInactive() { calls_.sleepMilliseconds(1); }

bool DirectDrawDevice::lockRows(ScreenRows& rows) {
  // A surface lost while switched away comes back before the lock.
  calls_.restorePrimarySurface();
  ScreenRows locked{};
  if (!calls_.lockBackBuffer(locked)) return false;
  if (locked.firstRow == nullptr) {
    calls_.unlockBackBuffer(locked.firstRow);
    return false;
  }
  rows = locked;
  return true;
}

void DirectDrawDevice::unlockRows(const ScreenRows& rows) {
  calls_.unlockBackBuffer(rows.firstRow);
  // Waits for the flip: this is what paces the frame loop.
  calls_.flip();
  calls_.sleepMilliseconds(0);
}

void DirectDrawDevice::close() {
  if (primarySurfaceCreated_) {
    calls_.releasePrimarySurface();  // its back buffer goes with it
    primarySurfaceCreated_ = false;
  }
  if (directDrawCreated_) {
    calls_.restoreDisplayMode();
    calls_.setCooperativeLevel(DDSCL_NORMAL);
    calls_.releaseDirectDraw();
    directDrawCreated_ = false;
  }
  calls_.destroyWindow();
  calls_.freeLibrary();
  // On, whatever it was before the open.
  calls_.setScreenSaverActive(true);
}

intptr_t DirectDrawDevice::windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_ACTIVATEAPP_MESSAGE:
      pending_.activityChanged = true;
      pending_.active = wParam != 0;
      return 0;
    case WM_SETCURSOR_MESSAGE:
      calls_.hideCursor();
      return 0;
    case WM_KEYDOWN_MESSAGE:
      if ((wParam & keyCodeMask) == ESCAPE_KEY) pending_.quit = true;
      else if ((lParam & KEY_WAS_DOWN) == 0) pending_.skipPressed = true;
      noteListeningKey(pending_, static_cast<uint32_t>(wParam & keyCodeMask), (lParam & KEY_WAS_DOWN) != 0);
      return 0;
    case WM_SYSKEYDOWN_MESSAGE:
      // Alt+Enter asks for the window once per press. Every Alt key goes on to the default
      // handling, Enter too: Alt+F4 closes, and a key seen between Alt's press and release
      // keeps that release from opening the window menu of whatever window has the keyboard
      // by then, which would hold the frame loop in the menu's own loop.
      if ((wParam & keyCodeMask) == RETURN_KEY && (lParam & KEY_ALT_HELD) != 0 && (lParam & KEY_WAS_DOWN) == 0) {
        pending_.windowRequested = true;
      }
      return calls_.defaultWindowProc(message, wParam, lParam);
    case WM_SYSCHAR_MESSAGE:
      if ((wParam & keyCodeMask) == RETURN_KEY) return 0;  // Alt+Enter is ours: no beep
      return calls_.defaultWindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN_MESSAGE:
    case WM_RBUTTONDOWN_MESSAGE:
    case WM_MBUTTONDOWN_MESSAGE:
      pending_.skipPressed = true;
      return 0;
    case WM_CLOSE_MESSAGE:
      // Not handed on: the default handling would destroy the window under the display,
      // which closes it once the frame loop has ended.
      pending_.quit = true;
      return 0;
    default:
      return calls_.defaultWindowProc(message, wParam, lParam);
  }
}

}  // namespace display
