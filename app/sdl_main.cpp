// The desktop entry point (Linux, macOS): the intro over SDL2's window and sound, paced to
// 60 steps per second of the steady clock. The options are in kDesktopUsage; SDL's own
// variables (SDL_VIDEODRIVER, SDL_AUDIODRIVER, ...) and QUORREL_SCREEN_FORMAT choose devices
// and the screen layout. Besides --help and --version it prints only single lines: which
// device could not be opened, a bad argument or pack, the sound going away, and --stats'
// figures.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/utf8.h"
#include "app/desktop_options.h"
#include "intro/intro_main.h"
#include "intro/warning_card.h"
#include "files/version.h"
#include "audio/offline_sound_device.h"
#include "audio/sdl_sound_device.h"
#include "audio/std_thread_runner.h"
#include "display/sdl_display_device.h"
#include "display/x11_root_window.h"

namespace {

// The machine's steady clock.
class SteadyFrameClock final : public intro::FrameClock {
 public:
  int64_t nowMicroseconds() override {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
  }
  void sleepUntil(int64_t microseconds) override {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::microseconds(microseconds)));
  }
};

// SDL's own diagnostics stay quiet: the intro shows nothing but its picture.
void discardLog(void*, int, SDL_LogPriority, const char*) {}

// Libraries under SDL (the sound and display servers' clients, GL drivers) print to the
// standard error stream on their own. It goes to /dev/null; the returned stream is the real
// one, kept for the single lines the program may have to say.
FILE* silenceStandardError() {
  const int original = dup(STDERR_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (original < 0 || nowhere < 0) return stderr;
  dup2(nowhere, STDERR_FILENO);
  close(nowhere);
  FILE* stream = fdopen(original, "w");
  return stream != nullptr ? stream : stderr;
}

// Runs on the sound device's watcher thread.
void reportSoundLost(void* messages) {
  std::fputs(
      "quorrel-intro: the sound stopped (its device went away); it comes back when a sound device "
      "appears\n",
      static_cast<FILE*>(messages));
  std::fflush(static_cast<FILE*>(messages));
}

display::SdlDisplayOptions displayOptionsFor(const DesktopOptions& options) {
  display::SdlDisplayOptions display = display::defaultSdlDisplayOptions();
  display.fullScreen = !options.window;
  display.scale = options.scale;
  display.displayIndex = options.displayIndex;
  if (options.screenFormat != 0) display.screenFormat = options.screenFormat;
  return display;
}

// Set by SIGTERM, the way a screen saver host ends its hack; the next poll ends the run
// with status 0.
volatile std::sig_atomic_t endRequested = 0;
void requestEnd(int) { endRequested = 1; }

// The window a screen saver run draws into: the one given, the one xscreensaver names, or
// the root window; the line to print when there is none.
base::Result<uint64_t> screenSaverWindow(const DesktopOptions& options) {
  if (options.windowId != 0) return options.windowId;
  if (const char* named = std::getenv("XSCREENSAVER_WINDOW"); named != nullptr && *named != '\0') {
    uint64_t id = 0;
    if (readWindowId(named, id)) return id;
    return base::refuse("XSCREENSAVER_WINDOW does not name a window");
  }
  const uint64_t root = display::x11RootWindow();
  if (root == 0) return base::refuse("no X display could be opened for --root");
  return root;
}

// A screen saver run: the picture in someone else's window, with no sound device at all
// (the song is loaded, but nothing plays it), until SIGTERM or the window's owner ends it.
// Returns the program's status.
int runScreenSaver(const DesktopOptions& options, const assets::PackContent& pack, FILE* messages) {
  const base::Result<uint64_t> window = screenSaverWindow(options);
  if (!window) {
    std::fprintf(messages, "quorrel-intro: %s\n", window.reason().c_str());
    std::fflush(messages);
    return 1;
  }
  // An id that names no window is said as such; SDL would take it and Xlib end the program
  // at the first call on it, saying nothing.
  if (display::X11WindowSizes sizes; sizes.connected()) {
    int32_t width = 0, height = 0;
    if (!sizes.sizeOf(*window, width, height)) {
      char id[32];
      std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(*window));
      const std::string given = options.windowId != 0 ? std::string("--window-id ") + id
                                                      : std::string("XSCREENSAVER_WINDOW=") + id;
      std::fprintf(messages, "quorrel-intro: %s: there is no such window\n", given.c_str());
      std::fflush(messages);
      return 1;
    }
  }
  // Only SDL's X11 video can draw into an X window it did not make.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  display::SdlDisplayOptions displayOptions = displayOptionsFor(options);
  displayOptions.foreignWindow = *window;
  displayOptions.endRequested = &endRequested;
  display::SdlDisplayDevice display(displayOptions);
  audio::OfflineSoundDevice silence;
  SteadyFrameClock clock;
  intro::PacingStats stats;
  const int status = intro::introMain(intro::IntroDevices{display, silence}, pack.content, pack.show ? &*pack.show : nullptr,
                                      SDL_GetTicks(), intro::Pacing::kClock, clock, stats);
  if (status != 0) {
    std::fputs("quorrel-intro: the window could not be drawn into\n", messages);
    std::fflush(messages);
  } else if (options.stats) {
    std::fprintf(messages, "quorrel-intro: %s\n", intro::describePacing(stats).c_str());
    std::fflush(messages);
  }
  return status;
}

// The intro in a window of its own, or full screen, with its music. Returns the program's
// status: 0 once the user has ended it, 2 for a monitor that is not there, 1 when a device
// or the intro could not be started (with the line that says which). The devices go
// before the return: the sound device's watcher is joined, and the display's window and
// SDL's video are given back.
int runDesktopIntro(const DesktopOptions& options, const assets::PackContent& pack, FILE* messages) {
  display::SdlDisplayDevice display(displayOptionsFor(options));
  audio::SdlSoundDevice sound;
  sound.setLossReport(&reportSoundLost, messages);
  audio::StdThreadRunner feeder(&audio::raiseSdlFeederPriority);
  SteadyFrameClock clock;
  intro::PacingStats stats;
  const int status =
      intro::introMain(intro::IntroDevices{display, sound, &feeder}, pack.content, pack.show ? &*pack.show : nullptr,
                       SDL_GetTicks(), intro::Pacing::kClock, clock, stats);
  // Escape or a closed window: the display is closed already, and the music has stopped.
  if (status == 0) {
    if (options.stats) {
      std::fprintf(messages, "quorrel-intro: %s\n", intro::describePacing(stats).c_str());
      std::fflush(messages);
    }
    return 0;
  }

  // Otherwise the intro could not start. The display is opened first and the sound only once
  // the display is up.
  if (display.chosenDisplayMissing()) {
    std::fprintf(messages, "quorrel-intro: %s\n",
                 describeMissingDisplay(options.displayIndex, display.displayCount()).c_str());
    std::fflush(messages);
    return 2;
  }
  if (!sound.openAttempted()) {
    std::fputs("quorrel-intro: no display could be opened\n", messages);
  } else if (!sound.wasOpened()) {
    std::fputs("quorrel-intro: no sound device could be opened\n", messages);
  } else {
    std::fputs("quorrel-intro: the music or the picture could not be started\n", messages);
  }
  std::fflush(messages);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  DesktopOptions options;
  if (const std::optional<int> status = files::readCommandLine(desktopCommandLine(options), files::argumentsOf(argc, argv))) {
    return *status;
  }
  // A screen saver host may end its hack at any time, the start included.
  if (options.root || options.windowId != 0) std::signal(SIGTERM, &requestEnd);
  // The pack is read and checked before any device opens: a refused one changes nothing on
  // the screen.
  int refusedStatus = 1;
  const base::Result<assets::PackContent> pack = loadDesktopContent(options, refusedStatus);
  if (!pack) {
    std::fprintf(stderr, "quorrel-intro: %s\n", pack.reason().c_str());
    return refusedStatus;
  }
  // A screen saver starts with nobody there to read the warning card a show that flashes
  // needs: such a show runs only as the intro, where someone started it.
  const bool screenSaver = options.root || options.windowId != 0;
  if (screenSaver && intro::showsWarningCard(pack->show ? &*pack->show : nullptr)) {
    std::fprintf(stderr, "quorrel-intro: %s: a show that flashes is never run as a screen saver\n",
                 base::printableText(options.packPath).c_str());
    return 2;
  }
  if (const base::Status format = readScreenFormat(std::getenv("QUORREL_SCREEN_FORMAT"), options); !format) {
    std::fprintf(stderr, "quorrel-intro: %s\n", format.reason().c_str());
    return 2;
  }

  SDL_SetMainReady();
  FILE* messages = silenceStandardError();
  SDL_LogSetOutputFunction(&discardLog, nullptr);
  const int status = options.root || options.windowId != 0 ? runScreenSaver(options, *pack, messages)
                                                           : runDesktopIntro(options, *pack, messages);
  // Every device has gone: shutting SDL down gives the desktop (and its screen saver) back.
  SDL_Quit();
  return status;
}
