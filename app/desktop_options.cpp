#include "app/desktop_options.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "base/utf8.h"
#include "files/file_bytes.h"
#include "files/playable_pack.h"

const char* const kDesktopUsage =
    "usage: quorrel-intro [--window] [--scale fit|integer] [--display N]\n"
    "                     [--stats] [--pack FILE]\n"
    "       quorrel-intro --root | --window-id ID [--pack FILE]\n"
    "       quorrel-intro FILE.qpack\n"
    "       quorrel-intro --help | --version\n"
    "\n"
    "Shows the intro full screen: a 640x480 software-rendered picture with\n"
    "its tracker song, until Escape is pressed or the window is closed.\n"
    "The picture runs at 60 steps per second on any screen, also while\n"
    "the window is hidden, so picture and music keep together. Without a\n"
    "pack it shows the built-in intro.\n"
    "\n"
    "Options:\n"
    "  --window         start in a window: 640x480 times the largest whole\n"
    "                   factor that fits the screen; it can be resized\n"
    "  --scale fit      the picture as large as the window allows, its\n"
    "                   shape kept, black bars beside it (the default)\n"
    "  --scale integer  the picture enlarged by the largest whole factor\n"
    "                   that fits, centred: all its pixels the same size\n"
    "  --display N      open on monitor N, counted from 0\n"
    "  --pack FILE      show the intro in the pack FILE (text, logo, font,\n"
    "                   song and window title; quorrel-make writes one)\n"
    "  FILE.qpack       a pack given as the only argument is shown the\n"
    "                   same way, so a file manager can open packs with\n"
    "                   the intro\n"
    "  --stats          at the end, one line on standard error: the steps\n"
    "                   run, the time, steps per second, the screen's\n"
    "                   refresh rate, the pacing used (vsync: each step\n"
    "                   shown for the same number of refreshes; clock: a\n"
    "                   60 Hz clock) and the steps never shown (skipped)\n"
    "  --root           a screen saver: silent, in the window named by\n"
    "                   XSCREENSAVER_WINDOW, or on the root window when\n"
    "                   there is none; SIGTERM ends it with status 0\n"
    "  --window-id ID   silent, in the X window ID (decimal or 0x hex),\n"
    "                   scaled to its size\n"
    "  --help, -h       this text\n"
    "  --version        the version\n"
    "\n"
    "Keys:\n"
    "  Escape           quit\n"
    "  Alt+Enter, F11   switch between window and full screen\n"
    "  P, Space         pause and resume picture and music together\n"
    "  M                mute and unmute the music\n"
    "  +, -             the music's volume, in ten steps\n"
    "\n"
    "When the sound device goes away (headphones unplugged), the picture\n"
    "goes on and one line says so; the music comes back, in time with the\n"
    "picture, once a sound device is there again.\n"
    "\n"
    "Environment:\n"
    "  SDL_VIDEODRIVER, SDL_AUDIODRIVER, SDL_RENDER_DRIVER\n"
    "                   SDL's display, sound and renderer; without a\n"
    "                   graphics processor SDL_RENDER_DRIVER=software is\n"
    "                   the cheapest\n"
    "  QUORREL_SCREEN_FORMAT\n"
    "                   the pixel layout the picture is converted into:\n"
    "                   XRGB8888 (the default), XBGR8888, RGB24, BGR24,\n"
    "                   RGB565, BGR565, XRGB1555 or XBGR1555; another\n"
    "                   value is refused\n"
    "\n"
    "Exit status: 0 after Escape or a closed window, 1 when no display or\n"
    "sound device could be opened or the pack is refused (one line says\n"
    "why), 2 for bad arguments, a monitor that is not there or an\n"
    "unknown QUORREL_SCREEN_FORMAT.\n";


bool readWindowId(const char* text, uint64_t& id) {
  if (text == nullptr) return false;
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  if (*digits == '\0' || std::strlen(digits) > 10) return false;
  uint64_t value = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    int digit = -1;
    if (*c >= '0' && *c <= '9') digit = *c - '0';
    if (hex && *c >= 'a' && *c <= 'f') digit = *c - 'a' + 10;
    if (hex && *c >= 'A' && *c <= 'F') digit = *c - 'A' + 10;
    if (digit < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  if (value == 0 || value > 0xFFFFFFFFu) return false;
  id = value;
  return true;
}

files::CommandLine desktopCommandLine(DesktopOptions& options) {
  options = DesktopOptions{};
  return {.program = "quorrel-intro",
          .usage = kDesktopUsage,
          .options =
              {
                  // A screen saver run draws into a window it is given: it cannot also be a
                  // window of its own, nor draw into two.
                  {.name = "--window", .value = files::setFlag(options.window), .excludes = {"--root", "--window-id"}},
                  {.name = "--scale",
                   .value = files::readChoice<display::PictureScale>(options.scale,
                                                     {{"fit", display::PictureScale::kFit}, {"integer", display::PictureScale::kInteger}},
                                                     "want fit or integer")},
                  {.name = "--display",
                   .value = files::readWholeNumber(options.displayIndex, 0, 999,
                                            "want a monitor number 0..999, counted from 0")},
                  {.name = "--stats", .value = files::setFlag(options.stats)},
                  {.name = "--pack", .value = files::readName(options.packPath, "needs a pack file")},
                  {.name = "--root", .value = files::setFlag(options.root), .excludes = {"--window-id"}},
                  {.name = "--window-id", .value = files::readWith([&options](std::string_view value) -> base::Status {
                     if (!readWindowId(std::string(value).c_str(), options.windowId)) {
                       return base::refuse("want an X window id, decimal or 0x hex, not 0");
                     }
                     return {};
                   })},
              },
          // Whether it is a pack is told by its first bytes, once it is read; no name at all
          // names no file.
          .operand = [](std::string_view name) -> base::Status {
            if (name.empty()) return base::refuse("not a pack (a pack goes alone or after --pack)");
            return {};
          },
          .check = [&options](const files::GivenOptions& given) -> base::Status {
            if (given.operands.empty()) return {};
            if (given.operands.size() > 1 || !given.names.empty()) {
              return base::refuse(files::shownArgument(given.operands[0]) +
                                  ": unexpected argument (a pack goes alone or after --pack)");
            }
            options.packPath = given.operands[0];
            options.packIsLoneArgument = true;
            return {};
          }};
}

base::Status readScreenFormat(const char* name, DesktopOptions& options) {
  if (name == nullptr) return {};
  options.screenFormat = display::sdlScreenFormatNamed(name);
  if (options.screenFormat != 0) return {};
  return base::refuse("QUORREL_SCREEN_FORMAT=" + files::shownArgument(name) +
                      ": not a layout the picture is converted into; want XRGB8888, XBGR8888, RGB24, BGR24, "
                      "RGB565, BGR565, XRGB1555 or XBGR1555");
}

std::string describeMissingDisplay(int32_t displayIndex, int32_t displayCount) {
  std::string line = "--display " + std::to_string(displayIndex) + ": ";
  if (displayCount <= 0) return line + "no monitor is there";
  if (displayCount == 1) return line + "there is 1 display (0)";
  return line + "there are " + std::to_string(displayCount) + " displays (0.." + std::to_string(displayCount - 1) +
         ")";
}

base::Result<assets::PackContent> loadDesktopContent(const DesktopOptions& options, int& refusedStatus) {
  if (options.packPath.empty()) return assets::PackContent{assets::builtInContent(), std::nullopt};
  const base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(options.packPath, assets::kMaxPackBytes);
  const bool read = bytes.ok();
  if (options.packIsLoneArgument && !(read && assets::looksLikePack(*bytes))) {
    refusedStatus = 2;
    return base::refuse(base::printableText(options.packPath) +
                        (read ? ": not a pack (the intro plays a pack given alone or after --pack)"
                              : ": " + bytes.reason()));
  }
  base::Result<assets::PackContent> pack = read ? files::readPlayablePack(*bytes) : base::refuse(bytes.reason());
  if (!pack) {
    refusedStatus = 1;
    return base::refuse(base::printableText(options.packPath) + ": " + pack.reason());
  }
  return pack;
}
