// The Windows display device without DirectDraw: the picture in a window of our own, drawn
// with GDI (StretchDIBits) and scaled to the window's client area. Three kinds of window:
// a resizable one, the screen saver's full-screen one, and the screen saver's preview
// inside the settings' little screen. Presenting does not wait for the refresh: the paced
// frame loop keeps time.
#pragma once

#include <cstdint>
#include <memory>

#include "display/display_device.h"

namespace display {

enum class GdiScreenKind {
  // A resizable window, 640x480 times the largest whole factor that fits the work area;
  // Alt+Enter or F11 switch it to the whole monitor and back. Escape or closing it quits.
  kWindow,
  // The screen saver: the primary monitor, the others blanked, the pointer hidden. Any key,
  // a click or the mouse moving more than a few pixels quits.
  kSaver,
  // A child of another program's window, filling its client area; quits when that window goes.
  kPreview,
};

struct GdiDisplayOptions {
  GdiScreenKind kind = GdiScreenKind::kWindow;
  bool wholeFactor = false;    // scaled by whole factors only, else as large as it fits
  uintptr_t parentWindow = 0;  // preview: the window (HWND) to draw into
};

// A device of the kind asked for. None of them touches the system's screen-saver setting.
std::unique_ptr<DisplayDevice> gdiDisplayDevice(const GdiDisplayOptions& options);

}  // namespace display
