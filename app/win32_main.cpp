// The Windows entry: the DirectDraw display, the wave output and the system tick count
// for the emitters' random start. Arguments and show command are ignored.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "app/intro_main.h"
#include "assets/built_in_content.h"
#include "audio/waveout_sound_device.h"
#include "display/ddraw_device.h"
#include "display/ddraw_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The display lives until the process ends from inside its window procedure.
  const std::unique_ptr<DirectDrawCalls> directDraw = win32DirectDrawCalls();
  DirectDrawDevice display(*directDraw);
  const IntroContent content = builtInContent();
  return introMain(display, waveOutSoundDevice(), content, static_cast<uint32_t>(GetTickCount()));
}
