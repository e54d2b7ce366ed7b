// The display device over Win32 and DirectDraw (the first IDirectDraw interface, found
// at run time in "ddraw.dll"). Windows builds only.
#pragma once

#include "display/display_device.h"

// Creates the process's one DirectDraw display device (its window procedure is global).
DisplayDevice& directDrawDevice();
