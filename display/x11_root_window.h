// The X server's root window, for drawing the picture on the desktop's background as a
// screen saver does when it is given no window of its own.
#pragma once

#include <cstdint>

// The root window of the default screen of the X server named by DISPLAY, or 0 when there is
// no X server to be had (no libX11 on the system, or no server answering).
uint64_t x11RootWindow();
