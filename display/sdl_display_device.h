// The display device on Linux and macOS desktops: one SDL2 window, full screen over the
// whole monitor or a resizable window, the 640x480 picture scaled up with its shape kept
// (black bars where the window is wider or taller) or by a whole factor. Alt+Enter and F11
// switch between window and full screen. Presenting does not pace anything itself: the
// frame loop keeps time, told the screen's refresh and whether presenting waits for it.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>

#include "display/display_device.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace display {

class X11WindowSizes;

// How the picture fills the window.
enum class PictureScale {
  kFit,      // as large as it goes with its shape kept, black bars beside it
  kInteger,  // the largest whole factor that fits, centred: every source pixel the same size
};

struct SdlDisplayOptions {
  // The layout of the picture the device asks to be given, as an SDL pixel format; every
  // layout the converters know can be chosen, so each converter can be run on a desktop.
  uint32_t screenFormat;
  bool fullScreen = true;  // false: a window, 640x480 times the largest whole factor that fits
  PictureScale scale = PictureScale::kFit;
  int32_t displayIndex = 0;  // the monitor, counted from 0; open refuses one that is not there
  // An X window someone else made (a screen saver's, the root window) to draw into instead of
  // a window of our own, the picture scaled to its size; 0 for none. Needs SDL's X11 video.
  uint64_t foreignWindow = 0;
  // Set (by a signal handler) when the program is to end: the next poll asks to quit.
  const volatile std::sig_atomic_t* endRequested = nullptr;
};

// The default options: XRGB8888, full screen, fit, the first monitor. The layout can be
// changed for a run with QUORREL_SCREEN_FORMAT (XRGB8888, XBGR8888, RGB24, BGR24, RGB565,
// BGR565, XRGB1555, XBGR1555).
SdlDisplayOptions defaultSdlDisplayOptions();

// The SDL pixel format of a layout name, or 0 when the name is not one of the eight.
uint32_t sdlScreenFormatNamed(const char* name);

// The largest whole factor by which width x height fits into room (at least 1).
int32_t wholeFactorThatFits(int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight);

class SdlDisplayDevice final : public DisplayDevice {
 public:
  explicit SdlDisplayDevice(const SdlDisplayOptions& options = defaultSdlDisplayOptions());
  ~SdlDisplayDevice() override;
  SdlDisplayDevice(const SdlDisplayDevice&) = delete;
  SdlDisplayDevice& operator=(const SdlDisplayDevice&) = delete;

  // SDL's video (a real screen, or one asked for by name), the window on the chosen monitor
  // with a renderer that scales the picture as asked (sharp on high-DPI screens: it works
  // in the renderer's pixels), and a streaming texture in the chosen layout. The window
  // takes the keyboard at once and shows frames from the start.
  bool open(const char* title, int32_t width, int32_t height, OpenedScreen& screen) override;
  // Keeps the screen saver off.
  void takeOver() override;
  // Escape and closing the window ask to quit; Alt+Enter and F11 switch between window and
  // full screen (a change of screen, as is a move to another monitor); the window hidden or
  // minimised makes the program inactive, shown or restored active again. P and Space
  // toggle the pause, M the mute, + (or =) and - step the volume. The cursor is
  // hidden over the window in full screen only.
  DisplayEvents pollEvents() override;
  void waitWhileInactive() override;
  bool lockRows(ScreenRows& rows) override;
  // Shows the texture scaled into the window.
  void unlockRows(const ScreenRows& rows) override;
  // Shows the texture as it stands once more.
  bool presentAgain() override;
  // Texture, renderer and window go; the screen saver is allowed again.
  void close() override;

  // Between window and full screen, as Alt+Enter and F11 do.
  void setFullScreen(bool fullScreen);
  bool fullScreen() const { return fullScreen_; }
  // The monitor's refresh rate and whether the renderer presents in step with it.
  ScreenTiming timing() const;

  // True once SDL's video has started: tells a failed start which device refused.
  bool videoStarted() const { return videoStarted_; }
  // True when open refused because the monitor asked for is not there, and how many there
  // are (as of the last open), for the line that says so.
  bool chosenDisplayMissing() const { return chosenDisplayMissing_; }
  int32_t displayCount() const { return displayCount_; }
  // The window and renderer, for tests that look at the presented picture.
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  bool startVideo();
  void createWindow(const char* title, int32_t width, int32_t height);
  void createRenderer();
  bool setUpPicture();
  void followForeignWindowSize();
  int32_t chosenDisplay() const;
  void showCursorAsModeWants();
  void showTexture();
  void releaseScreen();

  SdlDisplayOptions options_;
  bool videoStarted_ = false;
  bool chosenDisplayMissing_ = false;  // the last open refused: no monitor options_.displayIndex
  int32_t displayCount_ = 0;            // monitors SDL saw at the last open
  bool fullScreen_ = true;    // the window is full screen now
  int32_t pictureWidth_ = 0;  // the picture's size, for the window's
  int32_t pictureHeight_ = 0;
  bool screenChangePending_ = false;  // a switch the next poll reports
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the back buffer, in options_.screenFormat
  // A foreign window's size, asked of the X server now and then: SDL is not told when its
  // owner resizes it.
  std::unique_ptr<X11WindowSizes> foreignSizes_;
  int32_t pollsSinceSizeAsked_ = 0;
  bool foreignWindowGone_ = false;  // its owner destroyed it: the next poll reports a quit
};

}  // namespace display
