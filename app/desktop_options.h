// The desktop program's command line: its options, the text --help prints (the program's
// manual page is made from it), the parse, which opens nothing, and the content the options
// name: the built-in show or a pack.
#pragma once

#include <cstdint>
#include <string>

#include "assets/pack.h"
#include "files/options.h"
#include "display/sdl_display_device.h"

struct DesktopOptions {
  bool window = false;  // start in a window instead of full screen
  display::PictureScale scale = display::PictureScale::kFit;
  int32_t displayIndex = 0;  // the monitor, counted from 0
  bool stats = false;        // the pacing figures on standard error at exit
  std::string packPath;           // empty: the built-in show
  bool packIsLoneArgument = false;  // packPath was the only argument, not given with --pack
  // Screen saver: silent, into the window XSCREENSAVER_WINDOW names or the root window.
  bool root = false;
  uint64_t windowId = 0;  // --window-id: silent, into this X window; 0 for none
  uint32_t screenFormat = 0;        // SDL pixel format from QUORREL_SCREEN_FORMAT; 0: the device's default
};

// An X window id as screen saver hosts pass it: decimal, or hexadecimal after 0x; not 0,
// and within the 32 bits an X id has. False for anything else.
bool readWindowId(const char* text, uint64_t& id);

// What --help prints.
extern const char* const kDesktopUsage;

// The table of the command line, reading into options (set to their defaults first), which
// opens nothing: an unknown option, a missing or bad value or a stray argument is refused
// in one line.
files::CommandLine desktopCommandLine(DesktopOptions& options);

// The layout QUORREL_SCREEN_FORMAT names (name is its value, null when it is not set) into
// options.screenFormat. Refused, with the one line that says so, for a name that is none of
// the eight layouts.
base::Status readScreenFormat(const char* name, DesktopOptions& options);

// The line for --display naming a monitor that is not there, once the display knows how
// many there are: "--display 3: there are 2 displays (0..1)".
std::string describeMissingDisplay(int32_t displayIndex, int32_t displayCount);

// The content the options name: the built-in show, or the pack read from packPath and
// checked, with the show it carries. A refusal is the one line to print, and refusedStatus the program's status then: 1
// for a pack that is refused ("FILE: reason"), 2 for a lone argument that is not a pack at
// all, which stays an unexpected argument.
base::Result<assets::PackContent> loadDesktopContent(const DesktopOptions& options, int& refusedStatus);
