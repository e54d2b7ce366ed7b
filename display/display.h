// The full-screen display: opens the screen over a DisplayDevice, presents each finished
// frame through the chosen PixelConverter, and owns the window procedure through which
// the user ends the program (Escape or a close request).
#pragma once

#include <cstdint>

#include "display/display_device.h"
#include "display/pixel_convert.h"

// The one display of the process; everything null or 0 until openDisplay.
struct Display {
  DisplayDevice* device;          // the platform under the display, set by openDisplay
  int32_t width;                  // frame and display-mode size in pixels
  int32_t height;
  int32_t active;                 // non-zero while the program is the active application
  bool directDrawCreated;         // the DirectDraw object exists (released at close)
  bool primarySurfaceCreated;     // the flip chain exists (released at close)
  PixelConverter pixelConverter;  // chosen for the screen's pixel format
};

extern Display displayState;

// Takes the screen over: window, exclusive full-screen mode at 32, 24 or 16 bits, a flip
// chain with a back buffer and a converter for its format. False on any failure, leaving
// whatever was set up in place (the caller ends the program).
bool openDisplay(DisplayDevice& device, const char* windowName, int32_t width, int32_t height);

// Pumps the window's messages (the window procedure may end the process there), then,
// while the program is active, converts the width x height frame (B, G, R, A pixels, top row
// first, rows width pixels apart) into the back buffer and flips, waiting for the flip.
// False only when the back buffer cannot be locked; an inactive program draws nothing.
bool presentFrame(const uint8_t* pixels);

// Gives the screen back: flip chain and DirectDraw released, display mode restored, window
// destroyed, library freed, screen saver switched on.
void closeDisplay();

// The window procedure: tracks activation, hides the cursor, and ends the process with
// exit code 0 on Escape or a close request. Other messages go to the platform's default.
intptr_t displayWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
