#include "display/sdl_display_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "display/x11_root_window.h"

namespace display {

namespace {

struct NamedFormat {
  const char* name;
  uint32_t format;
};

// The eight layouts the converters write, by SDL's names (and their older aliases).
constexpr NamedFormat kScreenFormats[] = {
    {"XRGB8888", SDL_PIXELFORMAT_XRGB8888}, {"RGB888", SDL_PIXELFORMAT_XRGB8888},
    {"XBGR8888", SDL_PIXELFORMAT_XBGR8888}, {"BGR888", SDL_PIXELFORMAT_XBGR8888},
    {"RGB24", SDL_PIXELFORMAT_RGB24},       {"BGR24", SDL_PIXELFORMAT_BGR24},
    {"RGB565", SDL_PIXELFORMAT_RGB565},     {"BGR565", SDL_PIXELFORMAT_BGR565},
    {"XRGB1555", SDL_PIXELFORMAT_XRGB1555}, {"RGB555", SDL_PIXELFORMAT_XRGB1555},
    {"XBGR1555", SDL_PIXELFORMAT_XBGR1555}, {"BGR555", SDL_PIXELFORMAT_XBGR1555},
};

}  // namespace

SdlDisplayOptions defaultSdlDisplayOptions() {
  SdlDisplayOptions options;
  options.screenFormat = SDL_PIXELFORMAT_XRGB8888;
  if (const char* name = std::getenv("QUORREL_SCREEN_FORMAT")) {
    if (uint32_t format = sdlScreenFormatNamed(name)) options.screenFormat = format;
  }
  return options;
}

uint32_t sdlScreenFormatNamed(const char* name) {
  if (name == nullptr) return 0;
  for (const NamedFormat& entry : kScreenFormats) {
    if (SDL_strcasecmp(entry.name, name) == 0) return entry.format;
  }
  return 0;
}

int32_t wholeFactorThatFits(int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight) {
  if (width <= 0 || height <= 0) return 1;
  const int32_t factor = std::min(roomWidth / width, roomHeight / height);
  return factor >= 1 ? factor : 1;
}

SdlDisplayDevice::SdlDisplayDevice(const SdlDisplayOptions& options)
    : options_(options), fullScreen_(options.fullScreen) {}

namespace {

// Polls between two looks at a foreign window's size: about twice a second.
constexpr int32_t kPollsPerSizeLook = 30;

}  // namespace

SdlDisplayDevice::~SdlDisplayDevice() {
  releaseScreen();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlDisplayDevice::startVideo() {
  if (videoStarted_) return true;
  // Drawing for a screen saver, the screen saver stays free to wake up: SDL would otherwise
  // hold it off from the start, telling it the user was there.
  if (options_.foreignWindow != 0) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL falls back on drivers that show nothing when there is no screen at all; those count
  // as a display only when asked for by name (tests, headless runs).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool invisible =
      driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && (wanted == nullptr || SDL_strstr(wanted, driver) == nullptr)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  videoStarted_ = true;
  return true;
}

int32_t SdlDisplayDevice::chosenDisplay() const {
  if (window_ != nullptr) {
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (index >= 0) return index;
  }
  const int displays = SDL_GetNumVideoDisplays();
  return options_.displayIndex >= 0 && options_.displayIndex < displays ? options_.displayIndex : 0;
}

void SdlDisplayDevice::createWindow(const char* title, int32_t width, int32_t height) {
  if (window_ != nullptr) return;
  // X11 takes the window's class from the application name.
  SDL_SetHint(SDL_HINT_APP_NAME, title);
  pictureWidth_ = width;
  pictureHeight_ = height;
  const int display = chosenDisplay();
  // Full screen starts out covering the whole monitor already: with no window manager to
  // carry out the full-screen request (a bare X server) the window still fills it.
  if (options_.foreignWindow != 0) {
    // Someone else's window: it keeps its place, size and cursor, and its owner decides
    // what input it gets.
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(options_.foreignWindow)));
    fullScreen_ = false;
    if (window_ != nullptr) createRenderer();
    return;
  }
  SDL_Rect bounds{0, 0, width, height};
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullScreen_) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    SDL_GetDisplayBounds(display, &bounds);
  } else {
    SDL_Rect room{0, 0, width, height};
    SDL_GetDisplayUsableBounds(display, &room);
    const int32_t factor = wholeFactorThatFits(width, height, room.w, room.h);
    bounds = SDL_Rect{static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                      static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), width * factor,
                      height * factor};
  }
  window_ = SDL_CreateWindow(title, bounds.x, bounds.y, bounds.w, bounds.h, flags);
  if (window_ == nullptr) return;
  createRenderer();
  if (renderer_ == nullptr) return;
  showCursorAsModeWants();
  // The window takes the keyboard at once, like the full-screen pop-up it stands for.
  SDL_RaiseWindow(window_);
}

void SdlDisplayDevice::createRenderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr) SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
}

bool SdlDisplayDevice::open(const char* title, int32_t width, int32_t height, OpenedScreen& screen) {
  if (width <= 0 || height <= 0 || !startVideo()) return false;
  // A monitor asked for by number must be there; later opens keep the monitor the window is on.
  displayCount_ = SDL_GetNumVideoDisplays();
  chosenDisplayMissing_ = window_ == nullptr && options_.displayIndex >= displayCount_;
  if (chosenDisplayMissing_) return false;
  createWindow(title, width, height);
  if (renderer_ == nullptr || !setUpPicture()) return false;
  if (options_.foreignWindow != 0 && foreignSizes_ == nullptr) {
    foreignSizes_ = std::make_unique<X11WindowSizes>();
    // Set after SDL's video has set its own, so that it is the one that stands.
    foreignSizes_->keepErrorsFromEnding();
  }
  int bitsPerPixel = 0;
  Uint32 red = 0, green = 0, blue = 0, alpha = 0;
  if (!SDL_PixelFormatEnumToMasks(options_.screenFormat, &bitsPerPixel, &red, &green, &blue, &alpha)) return false;
  // Stored bits, as the converters count them: 32 for XRGB8888, 16 for the 5-5-5 layouts.
  const uint32_t storedBits = SDL_BYTESPERPIXEL(options_.screenFormat) * 8;
  // A desktop window shows its frames from the start, focused or not.
  screen = OpenedScreen{{storedBits, red, green, blue}, true, timing()};
  return true;
}

// The desktop keeps its mode; the renderer scales the picture into its own pixels (not the
// window's points, which a high-DPI screen has fewer of), and the texture holds it in the
// layout asked for.
bool SdlDisplayDevice::setUpPicture() {
  if (SDL_RenderSetLogicalSize(renderer_, pictureWidth_, pictureHeight_) != 0) return false;
  SDL_RenderSetIntegerScale(renderer_,
                            options_.scale == PictureScale::kInteger ? SDL_TRUE : SDL_FALSE);
  if (texture_ == nullptr) {
    texture_ = SDL_CreateTexture(renderer_, options_.screenFormat, SDL_TEXTUREACCESS_STREAMING,
                                 pictureWidth_, pictureHeight_);
  }
  return texture_ != nullptr;
}

// A foreign window resized by its owner is taken up afresh at its new size, which SDL then
// learns; the picture shows again from the next frame.
void SdlDisplayDevice::followForeignWindowSize() {
  if (foreignSizes_ == nullptr || window_ == nullptr || ++pollsSinceSizeAsked_ < kPollsPerSizeLook) return;
  pollsSinceSizeAsked_ = 0;
  int32_t width = 0, height = 0;
  int shownWidth = 0, shownHeight = 0;
  SDL_GetWindowSize(window_, &shownWidth, &shownHeight);
  if (!foreignSizes_->sizeOf(options_.foreignWindow, width, height)) {
    // A window that has gone is how a screen saver's host ends it: the run ends quietly.
    if (foreignSizes_->connected()) foreignWindowGone_ = true;
    return;
  }
  if (width == shownWidth && height == shownHeight) return;
  releaseScreen();
  createWindow("", pictureWidth_, pictureHeight_);
  if (renderer_ != nullptr) setUpPicture();
}

ScreenTiming SdlDisplayDevice::timing() const {
  ScreenTiming timing;
  if (window_ == nullptr || renderer_ == nullptr) return timing;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    timing.refreshHz = mode.refresh_rate;
  }
  // SDL may claim vsync where there is none, or stand in for it with a coarse timer: the
  // frame loop judges for itself whether presenting really waits.
  SDL_RendererInfo info;
  timing.vsync =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  return timing;
}

void SdlDisplayDevice::takeOver() {
  if (videoStarted_ && options_.foreignWindow == 0) SDL_DisableScreenSaver();
}

void SdlDisplayDevice::setFullScreen(bool fullScreen) {
  if (window_ == nullptr || fullScreen == fullScreen_ || options_.foreignWindow != 0) return;
  const int display = chosenDisplay();
  if (fullScreen) {
    // Over the whole monitor first, for a bare X server that has no window manager to
    // carry out the request; a window manager then makes it full screen proper.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_Rect room{0, 0, pictureWidth_, pictureHeight_};
    SDL_GetDisplayUsableBounds(display, &room);
    const int32_t factor = wholeFactorThatFits(pictureWidth_, pictureHeight_, room.w, room.h);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, pictureWidth_ * factor, pictureHeight_ * factor);
    SDL_SetWindowPosition(window_, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                          static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
  }
  fullScreen_ = fullScreen;
  showCursorAsModeWants();
  screenChangePending_ = true;
}

DisplayEvents SdlDisplayDevice::pollEvents() {
  DisplayEvents events;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        events.quit = true;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        const bool altEnter =
            (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT) != 0;
        const bool firstPress = event.key.repeat == 0;
        if (key != SDLK_ESCAPE && key != SDLK_F11 && !altEnter && firstPress) events.skipPressed = true;
        if (key == SDLK_ESCAPE) {
          events.quit = true;
        } else if ((key == SDLK_F11 || altEnter) && firstPress) {
          setFullScreen(!fullScreen_);
        } else if ((key == SDLK_p || key == SDLK_SPACE) && firstPress) {
          events.pauseToggled = !events.pauseToggled;
        } else if (key == SDLK_m && firstPress) {
          events.muteToggled = !events.muteToggled;
        } else if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS) {
          events.volumeSteps += 1;  // a held key keeps stepping, as volume keys do
        } else if (key == SDLK_MINUS || key == SDLK_KP_MINUS) {
          events.volumeSteps -= 1;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        showCursorAsModeWants();
        break;
      case SDL_MOUSEBUTTONDOWN:
        events.skipPressed = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED:
            events.activityChanged = true;
            events.active = false;
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            events.activityChanged = true;
            events.active = true;
            showCursorAsModeWants();
            break;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            screenChangePending_ = true;
            break;
          case SDL_WINDOWEVENT_CLOSE:
            events.quit = true;
            break;
          case SDL_WINDOWEVENT_ENTER:
            showCursorAsModeWants();
            break;
          default:
            break;
        }
        break;
      case SDL_DISPLAYEVENT:
        screenChangePending_ = true;
        break;
      default:
        break;
    }
  }
  if (options_.endRequested != nullptr && *options_.endRequested != 0) events.quit = true;
  followForeignWindowSize();
  if (foreignWindowGone_) events.quit = true;
  if (screenChangePending_) {
    screenChangePending_ = false;
    events.screenChanged = true;
    events.timing = timing();
  }
  return events;
}

void SdlDisplayDevice::waitWhileInactive() { SDL_Delay(1); }

bool SdlDisplayDevice::lockRows(ScreenRows& rows) {
  if (texture_ == nullptr) return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0 || pixels == nullptr) return false;
  rows.firstRow = static_cast<uint8_t*>(pixels);
  rows.pitch = pitch;
  return true;
}

void SdlDisplayDevice::unlockRows(const ScreenRows&) {
  if (texture_ == nullptr) return;
  SDL_UnlockTexture(texture_);
  showTexture();
}

bool SdlDisplayDevice::presentAgain() {
  if (texture_ == nullptr || renderer_ == nullptr) return false;
  showTexture();
  return true;
}

// The renderer's back buffer counts as lost after each present, so every present draws the
// whole window afresh.
void SdlDisplayDevice::showTexture() {
  if (renderer_ == nullptr) return;
  SDL_RenderClear(renderer_);  // the bars beside the picture stay black
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlDisplayDevice::close() {
  releaseScreen();
  // SDL's video stays up until the process ends, so the screen saver can still be allowed
  // again after the window has gone; ending the program shuts SDL down.
  if (videoStarted_ && options_.foreignWindow == 0) SDL_EnableScreenSaver();
}

void SdlDisplayDevice::releaseScreen() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

// Full screen stands for the whole-screen intro, whose cursor is hidden; a window is a
// desktop window like any other.
void SdlDisplayDevice::showCursorAsModeWants() {
  if (videoStarted_ && options_.foreignWindow == 0) SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace display
