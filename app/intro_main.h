// The intro's main routine, shared by every platform entry: the platform hands in its
// display and sound devices and a millisecond tick count for the random start.
#pragma once

#include <cstdint>

#include "audio/sound_device.h"
#include "display/display_device.h"

// Opens the 640x480 display "QuorrelCracktro", starts the built-in song, builds the picture
// and runs the frame loop for ever. Returns 1 when the display, the music or the
// picture's surfaces cannot be started; otherwise it never returns (the window procedure ends the process).
int introMain(DisplayDevice& display, SoundDevice& sound, uint32_t tickCountMs);
