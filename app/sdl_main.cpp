// The desktop entry point (Linux, macOS): the intro over SDL2's window and sound.
// Arguments play no part; SDL's own variables (SDL_VIDEODRIVER, SDL_AUDIODRIVER, ...) and
// QUORREL_SCREEN_FORMAT choose devices and the screen layout for testing. The one thing it
// ever prints is the line that says which device could not be opened when it cannot start.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>

#include "app/intro_main.h"
#include "audio/sdl_sound_device.h"
#include "display/sdl_display_device.h"

namespace {

// SDL's own diagnostics stay quiet: the intro shows nothing but its picture.
void discardLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

int main() {
  SDL_SetMainReady();
  SDL_LogSetOutputFunction(&discardLog, nullptr);
  // Both devices live until the process ends from inside the window procedure.
  static SdlDisplayDevice display;
  static SdlSoundDevice sound;
  const int status = introMain(display, sound, SDL_GetTicks());

  // The intro only comes back when it could not start. The display is opened first and the
  // sound only once the display is up.
  if (!sound.openAttempted()) {
    std::fputs("quorrel-intro: no display could be opened\n", stderr);
  } else if (!sound.isOpen()) {
    std::fputs("quorrel-intro: no sound device could be opened\n", stderr);
  } else {
    std::fputs("quorrel-intro: the music could not be started\n", stderr);
  }
  // SDL_Quit puts the desktop back: the display opened before the music is left open.
  SDL_Quit();
  std::_Exit(status);
}
