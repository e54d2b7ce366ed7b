// What the desktop display asks the X server itself, for windows it did not make: the root
// window a screen saver draws on when it is given none, and the size of a window whose
// owner may resize it without telling SDL.
#pragma once

#include <cstdint>
#include <memory>

namespace display {

// The root window of the default screen of the X server named by DISPLAY, or 0 when there is
// no X server to be had (no libX11 on the system, or no server answering).
uint64_t x11RootWindow();

// A connection of its own to the X server named by DISPLAY, for asking window sizes.
class X11WindowSizes {
 public:
  X11WindowSizes();
  ~X11WindowSizes();
  X11WindowSizes(const X11WindowSizes&) = delete;
  X11WindowSizes& operator=(const X11WindowSizes&) = delete;

  // Whether the X server answered when this was made.
  bool connected() const { return calls_ != nullptr; }
  // The window's size now; false when there is no connection or no such window (one that
  // has gone is no error that ends the program).
  bool sizeOf(uint64_t window, int32_t& width, int32_t& height);
  // From now until this goes, an X error on any connection of the process is no end of the
  // program (Xlib's own handler ends it, silently with standard error closed): drawing into
  // a window its owner has just destroyed is one.
  void keepErrorsFromEnding();

 private:
  struct Calls;
  void* library_ = nullptr;
  void* display_ = nullptr;
  std::unique_ptr<Calls> calls_;
  bool keepingErrors_ = false;
  void* handlerBefore_ = nullptr;  // the handler keepErrorsFromEnding stood in for
};

}  // namespace display
