// The display: opens a screen over a DisplayDevice, chooses the PixelConverter for its
// layout, takes the user's doings from the device, and presents each finished frame
// (converted row by row into the rows the device lends), drawing nothing while the program
// is not the active application. The caller owns it; nothing here is shared between two
// displays.
#pragma once

#include <cstdint>

#include "display/display_device.h"
#include "display/pixel_convert.h"

namespace display {

struct Display {
  DisplayDevice* device = nullptr;  // the screen under the display, set by openDisplay
  int32_t width = 0;                // frame and screen size in pixels
  int32_t height = 0;
  PixelConverter pixelConverter = nullptr;  // chosen for the screen's layout
  bool active = false;         // frames are shown; follows the device's activity reports
  bool quitRequested = false;  // the user asked to end the program; no frame is shown after
  ScreenTiming timing;         // how the screen paces presents; follows the device's reports
  int32_t screenChanges = 0;   // how many times the device reported another screen since the open
  const uint8_t* shownPixels = nullptr;  // the frame the last present showed; null: it showed none
};

// Opens the device's screen at width x height, titled windowName, with a converter for its
// layout, then lets the device take it over. False when the device cannot open or no
// converter fits, leaving whatever was set up in place (the caller ends the program).
bool openDisplay(Display& display, DisplayDevice& device, const char* windowName, int32_t width,
                 int32_t height);

// Takes the user's doings from the device since the last poll: a quit, the program switched
// to or away from, another screen. A frame
// loop polls once per pass, whether or not it has a frame to present. Returns what the
// device reported, for the keys the frame loop acts on itself.
DisplayEvents pollDisplay(Display& display);

// While the program is active and no quit was asked for, shows the width x height frame
// (B, G, R, A pixels, top row first, rows width pixels apart). False when the frame was
// not shown for want of the screen's memory, after a quit, or with no frame (null); an
// inactive program waits briefly and draws nothing.
bool presentFrame(Display& display, const uint8_t* pixels);

// The same for a frame that has not changed since presentFrame last showed it: the device
// shows it once more where it can, without converting it again.
bool presentFrameAgain(Display& display, const uint8_t* pixels);

// Gives the screen back to the device's platform.
void closeDisplay(Display& display);

}  // namespace display
