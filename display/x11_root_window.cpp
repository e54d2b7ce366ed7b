#include "display/x11_root_window.h"

#include <SDL.h>

// libX11 is loaded when asked for, the way SDL loads it: the program then runs where there
// is no X at all, and needs no X headers to build.
uint64_t x11RootWindow() {
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return 0;
  using OpenDisplay = void* (*)(const char*);
  using RootOf = unsigned long (*)(void*);
  using CloseDisplay = int (*)(void*);
  const auto open = reinterpret_cast<OpenDisplay>(SDL_LoadFunction(library, "XOpenDisplay"));
  const auto root = reinterpret_cast<RootOf>(SDL_LoadFunction(library, "XDefaultRootWindow"));
  const auto close = reinterpret_cast<CloseDisplay>(SDL_LoadFunction(library, "XCloseDisplay"));
  uint64_t window = 0;
  if (open != nullptr && root != nullptr && close != nullptr) {
    if (void* display = open(nullptr)) {
      window = root(display);
      close(display);
    }
  }
  SDL_UnloadObject(library);
  return window;
}
