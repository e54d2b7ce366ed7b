// The screen saver's preview drawn into a window of this process: Wine shows no child
// window whose top-level window belongs to another process, so the exe run as "/p HWND"
// under Wine draws where no one can see it. This check runs the same device and frame loop
// as the exe's preview, silent, inside a little screen of its own window; after SECONDS it
// counts the little screen's lit pixels and closes the window, which must end the loop.
// Prints one line per figure; exit status 0 when the screen was lit and the loop ended.
// Usage: quorrel-preview-check [SECONDS]   (default 5)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "intro/intro_main.h"
#include "intro/performance_clock_win32.h"
#include "assets/built_in_content.h"
#include "audio/offline_sound_device.h"
#include "display/gdi_display_device_win32.h"

namespace {

constexpr int kScreenLeft = 20;  // the little screen in the host's client area
constexpr int kScreenTop = 20;
constexpr int kScreenWidth = 152;
constexpr int kScreenHeight = 112;
constexpr UINT_PTR kCloseTimer = 1;

struct Findings {
  int lit = 0;     // lit pixels seen, every other one in each direction
  int looked = 0;  // pixels looked at
  bool fitted = false;  // the preview window took the little screen's whole client area
};
Findings findings;  // written by the host's window procedure, read once the loop ends

HWND littleScreen = nullptr;

void lookAtTheScreen(HWND host) {
  HWND preview = GetWindow(littleScreen, GW_CHILD);
  RECT area{};
  if (preview != nullptr && GetClientRect(preview, &area)) {
    findings.fitted = area.right == kScreenWidth && area.bottom == kScreenHeight;
  }
  HDC dc = GetDC(host);
  for (int y = kScreenTop; y < kScreenTop + kScreenHeight; y += 2) {
    for (int x = kScreenLeft; x < kScreenLeft + kScreenWidth; x += 2) {
      const COLORREF colour = GetPixel(dc, x, y);
      ++findings.looked;
      if (colour != CLR_INVALID && GetRValue(colour) + GetGValue(colour) + GetBValue(colour) > 60) ++findings.lit;
    }
  }
  ReleaseDC(host, dc);
}

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kCloseTimer) {
    KillTimer(window, kCloseTimer);
    lookAtTheScreen(window);
    DestroyWindow(window);  // the little screen and the preview in it go as well
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const int seconds = __argc > 1 ? std::atoi(__argv[1]) : 5;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = hostProcedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = L"QuorrelPreviewCheck";
  RegisterClassW(&windowClass);
  HWND host = CreateWindowExW(0, L"QuorrelPreviewCheck", L"Preview Check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              300, 220, nullptr, nullptr, instance, nullptr);
  littleScreen = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, kScreenLeft, kScreenTop,
                                 kScreenWidth, kScreenHeight, host, nullptr, instance, nullptr);
  if (host == nullptr || littleScreen == nullptr) {
    std::printf("FAIL: no host window\n");
    return 1;
  }
  SetTimer(host, kCloseTimer, static_cast<UINT>(seconds > 0 ? seconds : 1) * 1000, nullptr);

  display::GdiDisplayOptions options;
  options.kind = display::GdiScreenKind::kPreview;
  options.parentWindow = reinterpret_cast<uintptr_t>(littleScreen);
  const std::unique_ptr<display::DisplayDevice> display = display::gdiDisplayDevice(options);
  audio::OfflineSoundDevice silence;
  intro::PerformanceClock clock(1);
  intro::PacingStats stats;
  const int status =
      intro::introMain(intro::IntroDevices{*display, silence}, assets::builtInContent(), GetTickCount(), intro::Pacing::kClock, clock, stats);

  std::printf("preview filled the little screen: %s\n", findings.fitted ? "yes" : "no");
  std::printf("lit pixels %d of %d\n", findings.lit, findings.looked);
  std::printf("loop ended with status %d after %lld steps\n", status, static_cast<long long>(stats.steps));
  std::fflush(stdout);
  const bool ok = status == 0 && findings.fitted && findings.lit * 10 >= findings.looked && stats.steps > 0;
  return ok ? 0 : 1;
}
