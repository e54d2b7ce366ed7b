// Our own call header comes first: <ddraw.h> defines the same flag names as macros with
// the same values, which would otherwise rewrite the constants' declarations.
#include "display/ddraw_win32.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ddraw.h>

#include "base/wide_text_win32.h"

#include <string>

namespace display {

#if defined(_M_IX86) || defined(__i386__)
static_assert(sizeof(DDSURFACEDESC) == 108, "the surface description DirectDraw expects");
#endif
static_assert(sizeof(DDPIXELFORMAT) == 32, "the pixel format record DirectDraw expects");

namespace {

// The window's class: the same whatever title the window shows, so tools can find it.
constexpr wchar_t kWindowClassName[] = L"QuorrelCracktro";

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID* driver, IDirectDraw** directDraw, IUnknown* outer);

class Win32DirectDrawCalls final : public DirectDrawCalls {
 public:
  bool loadDirectDraw() override {
    ddrawLibrary_ = LoadLibraryA("ddraw.dll");
    if (ddrawLibrary_ == nullptr) return false;
    // Through the generic function pointer type: the entry's own type is known only here.
    const auto create = reinterpret_cast<DirectDrawCreateFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ddrawLibrary_, "DirectDrawCreate")));
    if (create == nullptr) return false;
    return create(nullptr, &directDraw_, nullptr) >= 0;
  }

  // A Unicode window, so a title in any script reaches the title bar and the task bar whole.
  void createWindow(const char* windowName, WindowMessageHandler& handler) override {
    handler_ = &handler;
    windowClass_ = WNDCLASSW{};
    windowClass_.lpfnWndProc = windowProcedure;
    windowClass_.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass_);
    const std::wstring title = base::wideFromUtf8(windowName != nullptr ? windowName : "");
    window_ = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                              nullptr);
    if (window_ == nullptr) return;
    // From here on the window's messages find these calls, and through them the handler;
    // the few sent while the window was being created all take the default handling.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Where exclusive full-screen mode does not show the window by itself, a hidden window
    // never gets the keyboard and Escape could not end the program.
    ShowWindow(window_, SW_SHOW);
  }

  bool setCooperativeLevel(uint32_t ddsclFlags) override {
    return directDraw_ != nullptr && directDraw_->SetCooperativeLevel(window_, ddsclFlags) >= 0;
  }
  bool setDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override {
    return directDraw_->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                       static_cast<DWORD>(bitsPerPixel)) >= 0;
  }
  bool createPrimarySurface(const SurfaceDescription& description) override {
    DDSURFACEDESC surface{};
    surface.dwSize = sizeof surface;
    surface.dwFlags = description.flags;
    surface.dwBackBufferCount = description.backBufferCount;
    surface.ddsCaps.dwCaps = description.caps;
    return directDraw_->CreateSurface(&surface, &primarySurface_, nullptr) >= 0;
  }
  bool getAttachedBackBuffer() override {
    DDSCAPS caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    return primarySurface_->GetAttachedSurface(&caps, &backBuffer_) >= 0;
  }
  bool getPixelFormat(DirectDrawPixelFormat& format) override {
    DDPIXELFORMAT pixelFormat{};
    pixelFormat.dwSize = sizeof pixelFormat;
    if (primarySurface_->GetPixelFormat(&pixelFormat) < 0) return false;
    format = DirectDrawPixelFormat{pixelFormat.dwFlags, pixelFormat.dwRGBBitCount, pixelFormat.dwRBitMask,
                                   pixelFormat.dwGBitMask, pixelFormat.dwBBitMask};
    return true;
  }
  void restorePrimarySurface() override { primarySurface_->Restore(); }
  bool lockBackBuffer(ScreenRows& locked) override {
    DDSURFACEDESC surface{};
    surface.dwSize = sizeof surface;
    if (backBuffer_->Lock(nullptr, &surface, DDLOCK_WAIT, nullptr) < 0) return false;
    locked = ScreenRows{static_cast<uint8_t*>(surface.lpSurface), static_cast<int32_t>(surface.lPitch)};
    return true;
  }
  void unlockBackBuffer(uint8_t* firstRow) override { backBuffer_->Unlock(firstRow); }
  void flip() override { primarySurface_->Flip(nullptr, DDFLIP_WAIT); }

  void pumpMessages() override {
    MSG message;
    while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  intptr_t defaultWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    return DefWindowProcW(messageWindow_ != nullptr ? messageWindow_ : window_, message, wParam, lParam);
  }
  void hideCursor() override { SetCursor(nullptr); }
  void setScreenSaverActive(bool active) override {
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, nullptr, 0);
  }
  void sleepMilliseconds(uint32_t milliseconds) override { Sleep(milliseconds); }

  void releasePrimarySurface() override {
    if (primarySurface_ != nullptr) primarySurface_->Release();
    primarySurface_ = nullptr;
    backBuffer_ = nullptr;  // released with the chain
  }
  void restoreDisplayMode() override {
    if (directDraw_ != nullptr) directDraw_->RestoreDisplayMode();
  }
  void releaseDirectDraw() override {
    if (directDraw_ != nullptr) directDraw_->Release();
    directDraw_ = nullptr;
  }
  void destroyWindow() override {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
  }
  void freeLibrary() override {
    if (ddrawLibrary_ != nullptr) FreeLibrary(ddrawLibrary_);
    ddrawLibrary_ = nullptr;
  }

 private:
  // The class's window procedure: hands each message to the handler of the calls object
  // the window belongs to, noting the window so that the default handling gets it.
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* calls = reinterpret_cast<Win32DirectDrawCalls*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (calls == nullptr || calls->handler_ == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    HWND outer = calls->messageWindow_;
    calls->messageWindow_ = window;
    const LRESULT result = calls->handler_->windowProc(message, wParam, lParam);
    calls->messageWindow_ = outer;
    return result;
  }

  HMODULE ddrawLibrary_ = nullptr;
  IDirectDraw* directDraw_ = nullptr;
  IDirectDrawSurface* primarySurface_ = nullptr;
  IDirectDrawSurface* backBuffer_ = nullptr;
  WNDCLASSW windowClass_{};
  HWND window_ = nullptr;
  WindowMessageHandler* handler_ = nullptr;  // where the window's messages go
  HWND messageWindow_ = nullptr;             // the window of the message being handled, if any
};

}  // namespace

std::unique_ptr<DirectDrawCalls> win32DirectDrawCalls() { return std::make_unique<Win32DirectDrawCalls>(); }

}  // namespace display
