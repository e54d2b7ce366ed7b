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
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/desktop_options.h"
#include "app/intro_main.h"
#include "app/version.h"
#include "audio/sdl_sound_device.h"
#include "display/sdl_display_device.h"

namespace {

// How long the exit waits for a reopen of a lost sound output before leaving SDL's sound
// to the end of the process.
constexpr uint32_t kExitWaitMs = 200;

// The machine's steady clock.
class SteadyFrameClock final : public FrameClock {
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

SdlDisplayOptions displayOptionsFor(const DesktopOptions& options) {
  SdlDisplayOptions display = defaultSdlDisplayOptions();
  display.fullScreen = !options.window;
  display.scale = options.scale;
  display.displayIndex = options.displayIndex;
  if (options.screenFormat != 0) display.screenFormat = options.screenFormat;
  return display;
}

}  // namespace

int main(int argc, char** argv) {
  DesktopOptions options;
  std::string problem;
  if (!parseDesktopOptions(argc, argv, options, problem)) {
    std::fprintf(stderr, "quorrel-intro: %s (see quorrel-intro --help)\n", problem.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kDesktopUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("quorrel-intro %s\n", kQuorrelVersion);
    return 0;
  }
  // The pack is read and checked before any device opens: a refused one changes nothing on
  // the screen.
  IntroContent content;
  if (const int status = loadDesktopContent(options, content, problem); status != 0) {
    std::fprintf(stderr, "quorrel-intro: %s\n", problem.c_str());
    return status;
  }
  if (!readScreenFormat(std::getenv("QUORREL_SCREEN_FORMAT"), options, problem)) {
    std::fprintf(stderr, "quorrel-intro: %s\n", problem.c_str());
    return 2;
  }

  SDL_SetMainReady();
  FILE* messages = silenceStandardError();
  SDL_LogSetOutputFunction(&discardLog, nullptr);
  // Both devices live until the process ends.
  static SdlDisplayDevice display(displayOptionsFor(options));
  static SdlSoundDevice sound;
  sound.setLossReport(&reportSoundLost, messages);
  SteadyFrameClock clock;
  PacingStats stats;
  const int status = introMain(display, sound, content, SDL_GetTicks(), clock, stats);
  // Escape or a closed window: the display is closed already, and the music ends with the process.
  if (status == 0) {
    if (options.stats) {
      std::fprintf(messages, "quorrel-intro: %s\n", describePacing(stats).c_str());
      std::fflush(messages);
    }
    endSdlProgram(0, sound.stopWatching(kExitWaitMs));
  }

  // Otherwise the intro could not start. The display is opened first and the sound only once
  // the display is up.
  if (display.chosenDisplayMissing()) {
    std::fprintf(messages, "quorrel-intro: %s\n",
                 describeMissingDisplay(options.displayIndex, display.displayCount()).c_str());
    std::fflush(messages);
    endSdlProgram(2, sound.stopWatching(kExitWaitMs));
  }
  if (!sound.openAttempted()) {
    std::fputs("quorrel-intro: no display could be opened\n", messages);
  } else if (!sound.wasOpened()) {
    std::fputs("quorrel-intro: no sound device could be opened\n", messages);
  } else {
    std::fputs("quorrel-intro: the music or the picture could not be started\n", messages);
  }
  std::fflush(messages);
  // Shutting SDL down puts the desktop back: the display opened before the music is left open.
  endSdlProgram(status, sound.stopWatching(kExitWaitMs));
}
