// What the display needs from a screen, whatever stands behind it (a DirectDraw full-screen
// mode, an SDL window): open it at a size and learn its pixel layout, lend its rows for
// each finished frame, and say what the user did. Front ends without a screen (the page,
// the capture tool) take the frame a pass returns as it is and need none of this.
#pragma once

#include <cstdint>

namespace display {

// A screen's pixel layout: bits per stored pixel and the bits each colour channel takes.
struct ScreenFormat {
  uint32_t bitsPerPixel;  // 32, 24 or 16 for the layouts the converters write
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
};

// How the screen paces presents, as far as the platform says. Only a front end that keeps
// its own time looks at it: the Windows program shows one step per flip whatever it is.
struct ScreenTiming {
  int32_t refreshHz = 0;  // the refresh rate the platform reports; 0 when it does not say
  bool vsync = false;     // presenting is meant to wait for the next refresh
};

// What an open screen is like.
struct OpenedScreen {
  ScreenFormat format;     // the layout the display converts the frame's rows into
  bool active;             // frames show from the start; false: once the device reports it active
  ScreenTiming timing = {};
};

// The memory a device lends for one frame's rows.
struct ScreenRows {
  uint8_t* firstRow;  // first byte of the top row
  int32_t pitch;      // bytes from one row to the next; may exceed the row's bytes
};

// What happened since the last poll.
struct DisplayEvents {
  bool quit = false;             // the user asked to end the program (Escape, the window closed)
  bool activityChanged = false;  // the program was switched to or away from (the last switch counts)
  bool active = false;           // with activityChanged: the program is now the active application
  bool screenChanged = false;    // the window went to or from full screen or to another monitor
  ScreenTiming timing = {};      // with screenChanged: how the screen now paces presents
  // The listening keys pressed since the last poll.
  bool pauseToggled = false;  // P or Space, an odd number of times
  bool muteToggled = false;   // M, an odd number of times
  int32_t volumeSteps = 0;    // presses of + (or =) minus presses of -
  // Alt+Enter in the exclusive full-screen mode: the user wants the picture in a window.
  bool windowRequested = false;
  // A key pressed other than Escape and the full-screen switch, or a mouse button: what
  // skips the warning card a show that flashes starts with (the listening keys count too).
  bool skipPressed = false;
};

class DisplayDevice {
 public:
  virtual ~DisplayDevice() = default;

  // Opens the screen at width x height, titled title, and describes it. False when it cannot
  // be had; whatever was set up stays as it is (the caller ends the program).
  virtual bool open(const char* title, int32_t width, int32_t height, OpenedScreen& screen) = 0;
  // The display can draw into the screen open described: the device takes it over for the
  // run (keeps the screen saver away, for one).
  virtual void takeOver() = 0;

  // Takes what the user did since the last poll. A device never ends the process: Escape or
  // a close request comes back as quit, and the caller unwinds to the program's entry.
  virtual DisplayEvents pollEvents() = 0;
  // Called instead of presenting while the program is not the active application: a short
  // wait, so the frame loop does not spin.
  virtual void waitWhileInactive() = 0;

  // Lends the screen's rows for one frame (false, and no memory lent: the frame is
  // skipped), then takes them back and shows them, waiting as the screen paces frames.
  virtual bool lockRows(ScreenRows& rows) = 0;
  virtual void unlockRows(const ScreenRows& rows) = 0;
  // Shows the frame it showed last once more, waiting as the screen paces frames: a screen
  // refreshing faster than the picture steps is presented the same frame without its rows
  // being converted again. False when the device cannot (the frame is then presented anew).
  virtual bool presentAgain() { return false; }

  // Gives the screen back.
  virtual void close() = 0;
};

}  // namespace display
