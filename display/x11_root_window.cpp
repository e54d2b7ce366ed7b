#include "display/x11_root_window.h"

#include <SDL.h>

namespace display {

// libX11 is loaded when asked for, the way SDL loads it: the program then runs where there
// is no X at all, and needs no X headers to build.

namespace {

constexpr const char* kLibrary = "libX11.so.6";

template <typename Function>
Function named(void* library, const char* name) {
  return reinterpret_cast<Function>(SDL_LoadFunction(library, name));
}

using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);

}  // namespace

uint64_t x11RootWindow() {
  void* library = SDL_LoadObject(kLibrary);
  if (library == nullptr) return 0;
  using RootOf = unsigned long (*)(void*);
  const auto open = named<OpenDisplay>(library, "XOpenDisplay");
  const auto root = named<RootOf>(library, "XDefaultRootWindow");
  const auto close = named<CloseDisplay>(library, "XCloseDisplay");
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

struct X11WindowSizes::Calls {
  using ErrorHandler = int (*)(void*, void*);
  using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*,
                              unsigned*, unsigned*, unsigned*);
  CloseDisplay close;
  GetGeometry getGeometry;
  ErrorHandler (*setErrorHandler)(ErrorHandler);
  int (*sync)(void*, int);
};

namespace {

// Xlib ends the process on an error unless a handler takes it: asking after a window that
// has just gone is one.
int ignoreError(void*, void*) { return 0; }

}  // namespace

X11WindowSizes::X11WindowSizes() {
  library_ = SDL_LoadObject(kLibrary);
  if (library_ == nullptr) return;
  const auto open = named<OpenDisplay>(library_, "XOpenDisplay");
  Calls calls{named<CloseDisplay>(library_, "XCloseDisplay"),
              named<Calls::GetGeometry>(library_, "XGetGeometry"),
              named<Calls::ErrorHandler (*)(Calls::ErrorHandler)>(library_, "XSetErrorHandler"),
              named<int (*)(void*, int)>(library_, "XSync")};
  if (open == nullptr || calls.close == nullptr || calls.getGeometry == nullptr ||
      calls.setErrorHandler == nullptr || calls.sync == nullptr)
    return;
  display_ = open(nullptr);
  if (display_ != nullptr) calls_ = std::make_unique<Calls>(calls);
}

void X11WindowSizes::keepErrorsFromEnding() {
  if (calls_ == nullptr || keepingErrors_) return;
  handlerBefore_ = reinterpret_cast<void*>(calls_->setErrorHandler(&ignoreError));
  keepingErrors_ = true;
}

X11WindowSizes::~X11WindowSizes() {
  if (keepingErrors_) calls_->setErrorHandler(reinterpret_cast<Calls::ErrorHandler>(handlerBefore_));
  if (display_ != nullptr && calls_ != nullptr) calls_->close(display_);
  if (library_ != nullptr) SDL_UnloadObject(library_);
}

bool X11WindowSizes::sizeOf(uint64_t window, int32_t& width, int32_t& height) {
  if (display_ == nullptr || calls_ == nullptr || window == 0) return false;
  unsigned long root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  // The handler is the process's: it stands in only while this connection is asked, on the
  // thread that makes every X call.
  const Calls::ErrorHandler before = calls_->setErrorHandler(&ignoreError);
  const int status = calls_->getGeometry(display_, static_cast<unsigned long>(window), &root, &x, &y,
                                         &w, &h, &border, &depth);
  calls_->sync(display_, 0);
  calls_->setErrorHandler(before);
  if (status == 0 || w == 0 || h == 0) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

}  // namespace display
