// The display device on Linux and macOS desktops: one SDL2 window over the whole desktop,
// the 640x480 picture scaled up with its shape kept (black bars where the screen is wider
// or taller), presented in step with the screen's refresh.
#pragma once

#include <chrono>
#include <cstdint>

#include "display/display_device.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// Where the pumped window messages go: the display's window procedure, or a test's recorder.
using WindowProcedure = intptr_t (*)(uint32_t message, uintptr_t wParam, intptr_t lParam);

struct SdlDisplayOptions {
  // The layout of the picture the device asks to be given, as an SDL pixel format; every
  // layout the converters know can be chosen, so each converter can be run on a desktop.
  uint32_t screenFormat;
  bool fullScreen = true;  // false: a plain 640x480 window (tests)
  WindowProcedure windowProcedure;
};

// The default options: XRGB8888, full screen, messages to displayWindowProc. The layout can be
// changed for a run with QUORREL_SCREEN_FORMAT (XRGB8888, XBGR8888, RGB24, BGR24, RGB565,
// BGR565, XRGB1555, XBGR1555).
SdlDisplayOptions defaultSdlDisplayOptions();

// The SDL pixel format of a layout name, or 0 when the name is not one of the eight.
uint32_t sdlScreenFormatNamed(const char* name);

class SdlDisplayDevice final : public DisplayDevice {
 public:
  explicit SdlDisplayDevice(const SdlDisplayOptions& options = defaultSdlDisplayOptions());
  ~SdlDisplayDevice() override;
  SdlDisplayDevice(const SdlDisplayDevice&) = delete;
  SdlDisplayDevice& operator=(const SdlDisplayDevice&) = delete;

  bool loadDirectDraw() override;
  void createWindow(const char* windowName) override;
  bool setCooperativeLevel(uint32_t ddsclFlags) override;
  bool setDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override;
  bool createPrimarySurface(const SurfaceDescription& description) override;
  bool getAttachedBackBuffer() override;
  bool getPixelFormat(ScreenPixelFormat& format) override;
  void restorePrimarySurface() override;
  bool lockBackBuffer(LockedSurface& locked) override;
  void unlockBackBuffer(uint8_t* firstRow) override;
  void flip() override;

  void pumpMessages() override;
  intptr_t defaultWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void hideCursor() override;
  void setScreenSaverActive(bool active) override;
  void sleepMilliseconds(uint32_t milliseconds) override;

  void releasePrimarySurface() override;
  void restoreDisplayMode() override;
  void releaseDirectDraw() override;
  void destroyWindow() override;
  void freeLibrary() override;
  [[noreturn]] void exitProcess(int32_t exitCode) override;

  // True once SDL's video has started: tells a failed start which device refused.
  bool videoStarted() const { return videoStarted_; }
  // The renderer, for tests that read the presented picture back.
  SDL_Renderer* renderer() const { return renderer_; }
  // True when the flips are paced by the device's own 60 Hz clock instead of the screen.
  bool pacedByClock() const { return !vsyncTrusted_; }

 private:
  void paceFlip();

  SdlDisplayOptions options_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the back buffer, in options_.screenFormat
  int32_t width_ = 0;               // size of the display mode set, in picture pixels
  int32_t height_ = 0;
  uint32_t backBufferCount_ = 0;    // of the flip chain created; 0 for a lone primary
  // Whether presenting waits for the screen's refresh. SDL may claim vsync where there is
  // none (a virtual X server), so a run of far too quick presents withdraws the trust.
  bool vsyncTrusted_ = false;
  std::chrono::nanoseconds fastestRealFrame_{0};  // the least time between two waiting flips
  uint32_t measuredFlips_ = 0;  // flips timed since measureStart_
  std::chrono::steady_clock::time_point measureStart_;
  std::chrono::steady_clock::time_point nextFlip_;  // when the clock-paced flip may next return
};
