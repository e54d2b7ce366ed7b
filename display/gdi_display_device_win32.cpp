#include "display/gdi_display_device_win32.h"

#include "display/ddraw_calls.h"
#include "display/gdi_screen.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "base/wide_text_win32.h"

#include <algorithm>
#include <string>
#include <vector>

namespace display {

namespace {

// The class of every window the device makes; blank monitors share it and its procedure.
constexpr wchar_t kWindowClassName[] = L"QuorrelCracktroPicture";
constexpr uint32_t kBytesPerPixel = 4;
// Bit 29 of a key message's lParam: Alt was held.
constexpr LPARAM kAltHeld = LPARAM{1} << 29;

class GdiDisplayDevice final : public DisplayDevice {
 public:
  explicit GdiDisplayDevice(const GdiDisplayOptions& options) : options_(options) {}
  ~GdiDisplayDevice() override { close(); }

  bool open(const char* title, int32_t width, int32_t height, OpenedScreen& screen) override {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * kBytesPerPixel, 0);
    bitmap_ = BITMAPINFO{};
    bitmap_.bmiHeader.biSize = sizeof bitmap_.bmiHeader;
    bitmap_.bmiHeader.biWidth = width;
    bitmap_.bmiHeader.biHeight = -height;  // top row first, as the frame's rows are
    bitmap_.bmiHeader.biPlanes = 1;
    bitmap_.bmiHeader.biBitCount = 32;
    bitmap_.bmiHeader.biCompression = BI_RGB;
    pending_ = DisplayEvents{};
    if (!registerClass()) return false;

    const std::wstring name = base::wideFromUtf8(title != nullptr ? title : "");
    switch (options_.kind) {
      case GdiScreenKind::kWindow: openWindow(name); break;
      case GdiScreenKind::kSaver: openSaver(name); break;
      case GdiScreenKind::kPreview: openPreview(name); break;
    }
    if (window_ == nullptr) return false;
    // BI_RGB's 32-bit layout: blue in the low byte, the top byte unused.
    screen = OpenedScreen{ScreenFormat{32, 0xFF0000, 0xFF00, 0xFF}, true, timing()};
    return true;
  }

  // Keeps the display awake while the window shows, without touching the screen-saver setting.
  void takeOver() override {
    if (options_.kind == GdiScreenKind::kWindow) SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  }

  DisplayEvents pollEvents() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) pending_.quit = true;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (options_.kind == GdiScreenKind::kPreview) followParent();
    if (window_ == nullptr) pending_.quit = true;
    const DisplayEvents events = pending_;
    pending_ = DisplayEvents{};
    return events;
  }

  void waitWhileInactive() override { Sleep(10); }

  bool lockRows(ScreenRows& rows) override {
    if (window_ == nullptr || pixels_.empty()) return false;
    rows = ScreenRows{pixels_.data(), width_ * static_cast<int32_t>(kBytesPerPixel)};
    return true;
  }

  void unlockRows(const ScreenRows&) override { paintNow(); }

  bool presentAgain() override {
    if (window_ == nullptr) return false;
    paintNow();
    return true;
  }

  void close() override {
    for (HWND blank : blanks_) DestroyWindow(blank);
    blanks_.clear();
    if (window_ != nullptr) {
      HWND window = window_;
      window_ = nullptr;  // its WM_DESTROY is ours, not a quit
      DestroyWindow(window);
    }
    if (cursorHidden_) ShowCursor(TRUE);
    cursorHidden_ = false;
    if (options_.kind == GdiScreenKind::kWindow) SetThreadExecutionState(ES_CONTINUOUS);
  }

 private:
  bool registerClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }

  HWND createWindow(DWORD exStyle, const std::wstring& name, DWORD style, RECT area, HWND parent) {
    HWND window = CreateWindowExW(exStyle, kWindowClassName, name.c_str(), style, area.left, area.top,
                                  area.right - area.left, area.bottom - area.top, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window;
  }

  // A window whose client area is the picture times the largest whole factor that fits the
  // work area, centred on it.
  void openWindow(const std::wstring& name) {
    RECT work{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int32_t frameWidth = frame.right - frame.left;
    const int32_t frameHeight = frame.bottom - frame.top;
    const int32_t factor = wholeScaleThatFits(width_, height_, work.right - work.left - frameWidth,
                                              work.bottom - work.top - frameHeight);
    const int32_t outerWidth = width_ * factor + frameWidth;
    const int32_t outerHeight = height_ * factor + frameHeight;
    const LONG left = work.left + std::max<LONG>(0, (work.right - work.left - outerWidth) / 2);
    const LONG top = work.top + std::max<LONG>(0, (work.bottom - work.top - outerHeight) / 2);
    window_ = createWindow(0, name, style, RECT{left, top, left + outerWidth, top + outerHeight}, nullptr);
    if (window_ == nullptr) return;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
  }

  // The primary monitor (whose top left is the screen's origin) for the picture, a black
  // window over each other monitor.
  void openSaver(const std::wstring& name) {
    const RECT primary{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    window_ = createWindow(WS_EX_TOPMOST, name, WS_POPUP | WS_VISIBLE, primary, nullptr);
    if (window_ == nullptr) return;
    EnumDisplayMonitors(nullptr, nullptr, blankMonitor, reinterpret_cast<LPARAM>(this));
    SetForegroundWindow(window_);
    ShowCursor(FALSE);
    cursorHidden_ = true;
  }

  static BOOL CALLBACK blankMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM self) {
    auto* device = reinterpret_cast<GdiDisplayDevice*>(self);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) == 0) {
      HWND blank = device->createWindow(WS_EX_TOPMOST, L"", WS_POPUP | WS_VISIBLE, info.rcMonitor, nullptr);
      if (blank != nullptr) device->blanks_.push_back(blank);
    }
    return TRUE;
  }

  void openPreview(const std::wstring& name) {
    parent_ = reinterpret_cast<HWND>(options_.parentWindow);
    if (!IsWindow(parent_)) return;
    GetClientRect(parent_, &parentClient_);
    window_ = createWindow(0, name, WS_CHILD | WS_VISIBLE, parentClient_, parent_);
  }

  // The preview ends when the settings close its parent, and follows the parent's size.
  void followParent() {
    if (window_ == nullptr) return;
    if (!IsWindow(parent_)) {
      pending_.quit = true;
      return;
    }
    RECT client{};
    GetClientRect(parent_, &client);
    if (!EqualRect(&client, &parentClient_)) {
      parentClient_ = client;
      MoveWindow(window_, 0, 0, client.right, client.bottom, TRUE);
    }
  }

  ScreenTiming timing() const {
    ScreenTiming timing;
    HDC dc = GetDC(window_);
    // 0 and 1 stand for the hardware's default rate, which GDI does not know.
    const int refresh = dc != nullptr ? GetDeviceCaps(dc, VREFRESH) : 0;
    if (dc != nullptr) ReleaseDC(window_, dc);
    timing.refreshHz = refresh > 1 ? refresh : 0;
    timing.vsync = false;
    return timing;
  }

  void paintNow() {
    if (window_ == nullptr) return;
    HDC dc = GetDC(window_);
    if (dc == nullptr) return;
    paint(dc);
    ReleaseDC(window_, dc);
  }

  // The picture scaled into the client area and black bars around it.
  void paint(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    const PicturePlace place = placePicture(width_, height_, client.right, client.bottom, options_.wholeFactor);
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, place.x, place.y, place.x + place.width, place.y + place.height);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RestoreDC(dc, saved);
    if (place.width <= 0 || place.height <= 0) return;
    // Shrunk (the preview) it is averaged, which keeps the scroller readable; grown, each
    // pixel is repeated, which keeps it sharp.
    if (place.width < width_) {
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
    } else {
      SetStretchBltMode(dc, COLORONCOLOR);
    }
    StretchDIBits(dc, place.x, place.y, place.width, place.height, 0, 0, width_, height_, pixels_.data(),
                  &bitmap_, DIB_RGB_COLORS, SRCCOPY);
  }

  // Between the window and the whole monitor it is on.
  void toggleFullScreen() {
    if (!fullScreen_) {
      placement_.length = sizeof placement_;
      GetWindowPlacement(window_, &placement_);
      MONITORINFO info{};
      info.cbSize = sizeof info;
      GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info);
      SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
      const RECT& area = info.rcMonitor;
      SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
      SetWindowLongPtrW(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
      SetWindowPlacement(window_, &placement_);
      SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    fullScreen_ = !fullScreen_;
    pending_.screenChanged = true;
    pending_.timing = timing();
  }

  // A key in the window: Escape quits, Alt+Enter and F11 switch to and from the whole
  // monitor, the listening keys go to the frame loop.
  void windowKey(UINT message, WPARAM key, LPARAM flags) {
    if (key == VK_ESCAPE) {
      pending_.quit = true;
    } else if ((key == VK_RETURN && message == WM_SYSKEYDOWN && (flags & kAltHeld) != 0) || key == VK_F11) {
      if ((flags & KEY_WAS_DOWN) == 0) toggleFullScreen();
    } else {
      if ((flags & KEY_WAS_DOWN) == 0) pending_.skipPressed = true;
      noteListeningKey(pending_, static_cast<uint32_t>(key & 0xFF), (flags & KEY_WAS_DOWN) != 0);
    }
  }

  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool saver = options_.kind == GdiScreenKind::kSaver;
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paintStruct;
        HDC dc = BeginPaint(window, &paintStruct);
        if (window == window_) paint(dc);
        else FillRect(dc, &paintStruct.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paintStruct);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // painting covers every pixel
      case WM_SETCURSOR:
        if (saver || fullScreen_) {
          SetCursor(nullptr);
          return TRUE;
        }
        break;
      case WM_SIZE:
        if (window == window_ && options_.kind == GdiScreenKind::kWindow) {
          const bool minimised = wParam == SIZE_MINIMIZED;
          if (minimised == active_) {
            active_ = !minimised;
            pending_.activityChanged = true;
            pending_.active = active_;
          }
        }
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (saver) {
          pending_.quit = true;
          return 0;
        }
        if (options_.kind == GdiScreenKind::kWindow) {
          windowKey(message, wParam, lParam);
          if (message == WM_KEYDOWN || wParam == VK_RETURN) return 0;
        }
        break;
      case WM_SYSCHAR:
        if (wParam == VK_RETURN) return 0;  // Alt+Enter is ours: no beep
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        if (saver) pending_.quit = true;
        else pending_.skipPressed = true;
        break;
      case WM_MOUSEMOVE:
        if (saver) {
          const DWORD at = GetMessagePos();  // screen pixels, whichever monitor's window it is
          if (mouse_.movedFar(static_cast<int16_t>(LOWORD(at)), static_cast<int16_t>(HIWORD(at)))) {
            pending_.quit = true;
          }
        }
        break;
      case WM_SYSCOMMAND:
        // A running saver is not started again, nor its monitor put to sleep by it.
        if (saver && ((wParam & 0xFFF0) == SC_SCREENSAVE)) return 0;
        break;
      case WM_CLOSE:
        pending_.quit = true;
        return 0;
      case WM_DESTROY:
        // Destroyed from outside (the preview's parent went): the picture has nowhere to go.
        if (window == window_) {
          window_ = nullptr;
          pending_.quit = true;
        }
        break;
      default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* device = reinterpret_cast<GdiDisplayDevice*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (device == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return device->handle(window, message, wParam, lParam);
  }

  GdiDisplayOptions options_;
  int32_t width_ = 0;  // the picture's size in pixels
  int32_t height_ = 0;
  std::vector<uint8_t> pixels_;  // the last frame, in BI_RGB's 32-bit layout
  BITMAPINFO bitmap_{};          // describes pixels_ to StretchDIBits
  HWND window_ = nullptr;        // the picture's window; null once destroyed
  std::vector<HWND> blanks_;     // the saver's black windows over the other monitors
  HWND parent_ = nullptr;        // preview: the window drawn into
  RECT parentClient_{};          // preview: its client area as last followed
  bool cursorHidden_ = false;    // the saver hid the pointer (shown again at close)
  bool fullScreen_ = false;      // window: switched to the whole monitor
  bool active_ = true;           // window: not minimised
  WINDOWPLACEMENT placement_{};  // window: where it was before full screen
  SaverMouse mouse_;             // saver: where the pointer rests
  DisplayEvents pending_;        // what the window procedure saw since the last poll
};

}  // namespace

std::unique_ptr<DisplayDevice> gdiDisplayDevice(const GdiDisplayOptions& options) {
  return std::make_unique<GdiDisplayDevice>(options);
}

}  // namespace display
