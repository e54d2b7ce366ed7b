// How the Windows program was asked to run, read from its command line: the intro full
// screen (the default), in a window, or as a screen saver in one of the three ways Windows
// starts one (a renamed exe, .scr, is run with /s, /p HWND or /c). Portable, so the forms
// are tested everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LaunchMode {
  kIntro,     // DirectDraw full screen, as a double-click starts it
  kWindow,    // --window [--scale fit|integer]: a resizable window
  kSaver,     // /s: the screen saver, full screen on the primary monitor
  kPreview,   // /p HWND: the screen saver inside the settings' little screen
  kSettings,  // /c, or a .scr started without arguments: the screen saver's settings
  kNothing,   // a preview without a window to draw into: there is nothing to do
};

struct WindowsLaunch {
  LaunchMode mode = LaunchMode::kIntro;
  uintptr_t window = 0;  // preview: the window to draw into; settings: the owner, 0 for none
  std::string pack;      // intro and window: the one other argument, a pack to play if it is one
  bool wholeFactor = false;  // window: --scale integer, the picture enlarged by whole factors only
};

// The launch the arguments (without the program's own name) ask for. namedScreenSaver: the
// program's file ends in .scr. Switches may start with / or -, in either case, and take
// their window as /p:123 or /p 123 (decimal, or hex after 0x). --window may come with
// --scale fit|integer and a pack, in any order. Anything else keeps the plain intro, with a
// lone argument as a pack candidate.
WindowsLaunch readWindowsLaunch(const std::vector<std::string>& arguments, bool namedScreenSaver);

// True when the file name ends in .scr, in any case.
bool isScreenSaverName(const std::string& fileName);
