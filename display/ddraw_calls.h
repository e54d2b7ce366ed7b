// The Win32 and DirectDraw calls the Windows display makes, one operation each, so that its
// open sequence, fallbacks, activity reports and window procedure run the same over the
// real system (ddraw_win32.cpp) and over the tests' recording fake.
#pragma once

#include <cstdint>

#include "display/display_device.h"

namespace display {

// Flags and caps of the surface descriptions the display asks for, with their DirectDraw values.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_FLIP = 0x10;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;
constexpr uint32_t DDPF_RGB = 0x40;

// Window messages the display's window procedure handles.
constexpr uint32_t WM_CLOSE_MESSAGE = 0x0010;
constexpr uint32_t WM_ACTIVATEAPP_MESSAGE = 0x001C;
constexpr uint32_t WM_SETCURSOR_MESSAGE = 0x0020;
constexpr uint32_t WM_KEYDOWN_MESSAGE = 0x0100;
constexpr uint32_t WM_SYSKEYDOWN_MESSAGE = 0x0104;
constexpr uint32_t WM_SYSCHAR_MESSAGE = 0x0106;
constexpr uint32_t WM_LBUTTONDOWN_MESSAGE = 0x0201;
constexpr uint32_t WM_RBUTTONDOWN_MESSAGE = 0x0204;
constexpr uint32_t WM_MBUTTONDOWN_MESSAGE = 0x0207;
constexpr uint32_t ESCAPE_KEY = 0x1B;
constexpr uint32_t RETURN_KEY = 0x0D;
// Bit 29 of a key message's lParam: Alt was held.
constexpr intptr_t KEY_ALT_HELD = intptr_t{1} << 29;
// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
constexpr intptr_t KEY_WAS_DOWN = intptr_t{1} << 30;

// Notes a listening key (pause, mute, louder, softer) pressed in a Windows window, by its
// virtual-key code, in events. Auto-repeats of the toggles are ignored, so a held key
// toggles once; held + or - keep stepping. False for any other key.
bool noteListeningKey(DisplayEvents& events, uint32_t virtualKey, bool repeated);

struct SurfaceDescription {
  uint32_t flags;            // DDSD_*
  uint32_t backBufferCount;  // with DDSD_BACKBUFFERCOUNT
  uint32_t caps;             // DDSCAPS_*
};

struct DirectDrawPixelFormat {
  uint32_t flags;  // DDPF_RGB for the formats a converter exists for
  uint32_t rgbBitCount;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
};

// Where the window's messages go.
class WindowMessageHandler {
 public:
  virtual intptr_t windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

 protected:
  ~WindowMessageHandler() = default;
};

class DirectDrawCalls {
 public:
  virtual ~DirectDrawCalls() = default;

  // LoadLibrary("ddraw.dll") + GetProcAddress("DirectDrawCreate") + create the object.
  virtual bool loadDirectDraw() = 0;
  // Registers the class "QuorrelCracktro" and creates its pop-up window titled windowName
  // (UTF-8), whose messages go to handler, and shows it: a window left hidden never gets the keyboard
  // where exclusive mode does not show it by itself.
  virtual void createWindow(const char* windowName, WindowMessageHandler& handler) = 0;
  virtual bool setCooperativeLevel(uint32_t ddsclFlags) = 0;
  virtual bool setDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
  virtual bool createPrimarySurface(const SurfaceDescription& description) = 0;
  virtual bool getAttachedBackBuffer() = 0;
  virtual bool getPixelFormat(DirectDrawPixelFormat& format) = 0;
  virtual void restorePrimarySurface() = 0;
  virtual bool lockBackBuffer(ScreenRows& locked) = 0;
  virtual void unlockBackBuffer(uint8_t* firstRow) = 0;
  // Flips the chain, waiting until the flip can be done: this paces the frame loop.
  virtual void flip() = 0;

  // Takes every queued message for the window and hands each to the window's handler.
  virtual void pumpMessages() = 0;
  // What the platform does with a message the display does not handle.
  virtual intptr_t defaultWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void hideCursor() = 0;
  virtual void setScreenSaverActive(bool active) = 0;
  virtual void sleepMilliseconds(uint32_t milliseconds) = 0;

  // Shutdown, in the order the display calls them. The display releases the surfaces and
  // DirectDraw only when it created them; destroyWindow and freeLibrary are always called
  // and do nothing when there is no window or no library.
  virtual void releasePrimarySurface() = 0;
  virtual void restoreDisplayMode() = 0;
  virtual void releaseDirectDraw() = 0;
  virtual void destroyWindow() = 0;
  virtual void freeLibrary() = 0;
};

}  // namespace display
