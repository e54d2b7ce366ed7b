// Stands in for the Screen Saver settings under Wine: a window with a little screen in it,
// whose handle it gives the screen saver as "/p HWND", as Windows does. It waits for the
// saver's window to appear in the little screen, lets it run SECONDS (the caller may
// measure its processor time meanwhile), checks that it fills the little screen, then
// closes its window and waits for the saver to end. (Wine shows no child window of another
// process's window, so its pixels are looked at by quorrel-preview-check instead.) Prints one
// line per figure; exit status 0 when the saver filled the screen and ended with status 0.
// Usage: quorrel-preview-host SAVER [SECONDS]   (default 5)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kScreenWidth = 152;  // the settings' little screen
constexpr int kScreenHeight = 112;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Pumps the thread's messages for milliseconds, or until until() holds.
template <typename Until>
bool pumpFor(DWORD milliseconds, Until until) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (GetTickCount64() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (until()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return until();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) {
    std::printf("usage: quorrel-preview-host SAVER [SECONDS]\n");
    return 2;
  }
  const DWORD seconds = count > 2 ? static_cast<DWORD>(_wtoi(arguments[2])) : 5;

  // The settings window and its little screen.
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = hostProcedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = L"QuorrelPreviewHost";
  RegisterClassW(&windowClass);
  HWND host = CreateWindowExW(0, L"QuorrelPreviewHost", L"Preview Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              300, 220, nullptr, nullptr, instance, nullptr);
  HWND screen = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 20, 20, kScreenWidth,
                                kScreenHeight, host, nullptr, instance, nullptr);

  // The saver, as the settings start it.
  std::wstring command = L"\"" + std::wstring(arguments[1]) + L"\" /p " +
                         std::to_wstring(reinterpret_cast<uintptr_t>(screen));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION saver{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &saver)) {
    std::printf("FAIL: the saver could not be started\n");
    return 1;
  }
  const auto ended = [&] { return WaitForSingleObject(saver.hProcess, 0) == WAIT_OBJECT_0; };
  if (!pumpFor(90000, [&] { return GetWindow(screen, GW_CHILD) != nullptr || ended(); }) || ended()) {
    std::printf("FAIL: no preview window appeared in the little screen\n");
    return 1;
  }
  std::printf("preview window appeared\n");

  std::printf("running %lu s\n", static_cast<unsigned long>(seconds));
  std::fflush(stdout);
  pumpFor(seconds * 1000, [] { return false; });
  RECT area{};
  HWND preview = GetWindow(screen, GW_CHILD);
  const bool fitted = preview != nullptr && GetClientRect(preview, &area) && area.right == kScreenWidth &&
                      area.bottom == kScreenHeight;
  std::printf("preview filled the little screen: %s\n", fitted ? "yes" : "no");

  // The settings close: the saver must end by itself.
  const ULONGLONG closedAt = GetTickCount64();
  DestroyWindow(host);
  DWORD status = STILL_ACTIVE;
  if (WaitForSingleObject(saver.hProcess, 5000) == WAIT_OBJECT_0) GetExitCodeProcess(saver.hProcess, &status);
  if (status == STILL_ACTIVE) {
    std::printf("FAIL: the saver still runs 5 s after its window went\n");
    TerminateProcess(saver.hProcess, 1);
    return 1;
  }
  std::printf("saver ended with status %lu %llu ms after its window went\n", static_cast<unsigned long>(status),
              GetTickCount64() - closedAt);
  return fitted && status == 0 ? 0 : 1;
}
