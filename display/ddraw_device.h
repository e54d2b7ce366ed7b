// The Windows display device: an exclusive full-screen DirectDraw mode with a flip chain,
// and the program's one window, whose procedure reports Escape or a close request as a
// quit. Written over DirectDrawCalls, so it builds and is tested on every platform; the
// Windows program gives it the real calls (ddraw_win32.h).
#pragma once

#include "display/ddraw_calls.h"
#include "display/display_device.h"

namespace display {

class DirectDrawDevice final : public DisplayDevice, public WindowMessageHandler {
 public:
  explicit DirectDrawDevice(DirectDrawCalls& calls) : calls_(calls) {}

  // DirectDraw, the window, exclusive full-screen mode at the first depth of 32, 24 and 16
  // bits the driver accepts, a flip chain (two back buffers, else one, else a lone primary
  // surface, which has no back buffer and so fails) and the RGB layout of the screen. Any
  // refusal stops the open at once. The program is inactive until Windows activates it.
  bool open(const char* title, int32_t width, int32_t height, OpenedScreen& screen) override;
  // Switches the screen saver off.
  void takeOver() override;
  // Pumps the window's messages, and reports what the window procedure saw.
  DisplayEvents pollEvents() override;
  void waitWhileInactive() override;
  // Restores a surface lost while switched away, then locks the back buffer.
  bool lockRows(ScreenRows& rows) override;
  // Unlocks, flips (waiting for the flip) and gives up the rest of the time slice.
  void unlockRows(const ScreenRows& rows) override;
  // Releases what the open created, restores the display mode, destroys the window, frees
  // the library and switches the screen saver on, whatever it was before.
  void close() override;

  // The window procedure: reports activation, the listening keys, Alt+Enter (a request for
  // a window) and Escape or a close request (a quit: the window stays until close), and
  // hides the cursor. Other messages go to the platform's default handling.
  intptr_t windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 private:
  DirectDrawCalls& calls_;
  bool directDrawCreated_ = false;      // the DirectDraw object exists (released at close)
  bool primarySurfaceCreated_ = false;  // the flip chain exists (released at close)
  DisplayEvents pending_;               // what the window procedure saw since the last poll
};

}  // namespace display
