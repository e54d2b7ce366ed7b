// The Windows entry: the DirectDraw display, the wave output and the system tick count
// for the emitters' random start. What it shows: a pack file given as the one argument (a
// pack dropped on the exe), else a pack carried behind the exe's own image (quorrel-make
// writes such exes), else the built-in intro. A pack that cannot be played is named in a
// message box, and the exit status is 1.
//
// Besides the full-screen intro it runs in a GDI window (--window, or Alt+Enter in the
// full screen, the picture and music going on) and as a screen saver
// (the exe renamed .scr: /s full screen, /p HWND the preview, /c or no argument the
// settings); those keep 60 steps per second of the performance counter themselves. The
// screen saver is silent unless its settings say to play the music. Other arguments and
// the show command are ignored.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "base/wide_text_win32.h"
#include "files/exe_pack.h"
#include "files/file_bytes.h"
#include "files/playable_pack.h"
#include "intro/intro_main.h"
#include "intro/warning_card.h"
#include "intro/performance_clock_win32.h"
#include "app/saver_settings_win32.h"
#include "app/windows_launch.h"
#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "audio/offline_sound_device.h"
#include "audio/waveout_sound_device.h"
#include "audio/win32_thread_runner.h"
#include "display/ddraw_device.h"
#include "display/ddraw_win32.h"
#include "display/gdi_display_device_win32.h"

namespace {

// More than any stock exe and the largest pack it can carry.
constexpr size_t kMaxExeBytes = 64u << 20;
// The preview's picture runs this many times slower than real time: a quarter of the steps
// keeps its processor time small while it sits in the settings for hours.
constexpr int64_t kPreviewSlowdown = 4;

// This program's own file, wide as the system gives it: where a carried pack is.
std::wstring ownPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};  // longer than any Windows path
    path.resize(path.size() * 2);
  }
}

// The command-line arguments after the program's name, as UTF-8 (the file reader's names).
std::vector<std::string> commandArguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::vector<std::string> texts;
  for (int i = 1; i < count; ++i) texts.push_back(base::utf8FromWide(arguments[i]));
  LocalFree(arguments);
  return texts;
}

// The bytes of a file given on the command line, when it is a pack; empty otherwise (a
// file that cannot be read or is no pack is an argument the intro ignores).
std::vector<uint8_t> packArgument(const std::string& path) {
  if (path.empty()) return {};
  base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(path, assets::kMaxPackBytes);
  if (!bytes || !assets::looksLikePack(*bytes)) return {};
  return std::move(*bytes);
}

// The content to show and the show a pack carries, or the one line to show when a pack is
// there but cannot be played. file is set to the pack's or the exe's path, in UTF-8, which
// that line names.
base::Result<assets::PackContent> chooseContent(const std::string& argument, std::string& file) {
  const assets::PackContent builtIn{assets::builtInContent(), std::nullopt};
  file = argument;
  if (const std::vector<uint8_t> pack = packArgument(file); !pack.empty()) return files::readPlayablePack(pack);
  file = base::utf8FromWide(ownPath());
  // The exe cannot read itself (an odd file system): it can still show what it has built in.
  if (file.empty()) return builtIn;
  const base::Result<std::vector<uint8_t>> exe = files::readFileBytes(file, kMaxExeBytes);
  if (!exe) return builtIn;
  const base::Result<std::span<const uint8_t>> carried = files::findCarriedPack(*exe);
  if (!carried) return base::refuse(carried.reason());
  if (carried->empty()) return builtIn;
  return files::readPlayablePack(*carried);
}

// The file name at the end of a full path, after its last folder separator.
std::wstring fileName(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The refusal in a message box titled with the exe's own name, and on the standard error
// stream where there is one (a console, Wine's log).
void showRefusal(const std::string& file, const std::string& reason) {
  std::wstring program = fileName(ownPath());
  if (program.empty()) program = L"QuorrelCracktro";
  // The name and the reason come from the user's files: their control bytes are shown, not sent.
  const std::wstring line = base::wideFromUtf8(base::printableText(file + ": " + reason));
  std::fprintf(stderr, "%s: %s\n", base::utf8FromWide(program).c_str(), base::utf8FromWide(line).c_str());
  std::fflush(stderr);
  MessageBoxW(nullptr, line.c_str(), program.c_str(), MB_OK | MB_ICONERROR);
}

// The intro in a GDI window, or as the screen saver full screen or in its preview, paced by
// the performance counter. The full-screen saver plays its music only when the user has
// said so.
int runGdiIntro(const WindowsLaunch& launch, const assets::PackContent& pack) {
  display::GdiDisplayOptions options;
  options.kind = launch.mode == LaunchMode::kWindow    ? display::GdiScreenKind::kWindow
                 : launch.mode == LaunchMode::kPreview ? display::GdiScreenKind::kPreview
                                                      : display::GdiScreenKind::kSaver;
  options.parentWindow = launch.window;
  options.wholeFactor = launch.wholeFactor;
  const std::unique_ptr<display::DisplayDevice> display = display::gdiDisplayDevice(options);
  // The preview is always silent: its picture runs slow, and it sits in a settings window.
  // A machine without a wave output still shows the picture.
  const bool silent = launch.mode == LaunchMode::kPreview || (launch.mode == LaunchMode::kSaver && !saverPlaysMusic()) ||
                      waveOutGetNumDevs() == 0;
  // The silent output takes the song's first ring and plays nothing: nothing refills it.
  audio::OfflineSoundDevice silence;
  audio::Win32ThreadRunner feeder;
  const intro::IntroDevices devices = silent ? intro::IntroDevices{*display, silence}
                                      : intro::IntroDevices{*display, audio::waveOutSoundDevice(), &feeder};
  intro::PerformanceClock clock(launch.mode == LaunchMode::kPreview ? kPreviewSlowdown : 1);
  intro::PacingStats stats;
  return intro::introMain(devices, pack.content, pack.show ? &*pack.show : nullptr, static_cast<uint32_t>(GetTickCount()),
                          intro::Pacing::kClock, clock, stats);
}

// The window's performance clock, made when the window first asks it the time: making it
// sets the system's timer resolution, which the full screen leaves as it finds it.
class WindowClock final : public intro::FrameClock {
 public:
  int64_t nowMicroseconds() override { return clock().nowMicroseconds(); }
  void sleepUntil(int64_t microseconds) override { clock().sleepUntil(microseconds); }

 private:
  intro::PerformanceClock& clock() {
    if (!clock_) clock_.emplace(1);
    return *clock_;
  }
  std::optional<intro::PerformanceClock> clock_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const WindowsLaunch launch = readWindowsLaunch(commandArguments(), isScreenSaverName(base::utf8FromWide(fileName(ownPath()))));
  if (launch.mode == LaunchMode::kNothing) return 0;
  if (launch.mode == LaunchMode::kSettings) {
    showSaverSettings(launch.window);
    return 0;
  }
  std::string file;
  const base::Result<assets::PackContent> chosen = chooseContent(launch.pack, file);
  if (!chosen) {
    showRefusal(file, chosen.reason());
    return 1;
  }
  // A screen saver (or its preview) starts with nobody there to read the warning card a
  // show that flashes needs: such a show runs only as the intro or in its window.
  const bool screenSaver = launch.mode == LaunchMode::kSaver || launch.mode == LaunchMode::kPreview;
  if (screenSaver && intro::showsWarningCard(chosen->show ? &*chosen->show : nullptr)) {
    showRefusal(file, "a show that flashes is never run as a screen saver");
    return 1;
  }
  if (launch.mode != LaunchMode::kIntro) return runGdiIntro(launch, *chosen);
  // One step per flip of the full screen until Escape or a close request, which come back
  // here as the intro's status; or Alt+Enter moves the intro to a window as --window shows
  // it, paced there by the window's clock. That window's Alt+Enter takes it to the whole
  // monitor through GDI, not back to DirectDraw. As before, the wave output is opened once
  // the full screen is up, then the ring is filled, started and fed.
  const std::unique_ptr<display::DirectDrawCalls> directDraw = display::win32DirectDrawCalls();
  display::DirectDrawDevice display(*directDraw);
  display::GdiDisplayOptions windowOptions;
  windowOptions.wholeFactor = launch.wholeFactor;
  const std::unique_ptr<display::DisplayDevice> windowDisplay = display::gdiDisplayDevice(windowOptions);
  WindowClock clock;
  audio::Win32ThreadRunner feeder;
  intro::PacingStats stats;
  return intro::introMain(intro::IntroDevices{display, audio::waveOutSoundDevice(), &feeder, windowDisplay.get()},
                          chosen->content, chosen->show ? &*chosen->show : nullptr, static_cast<uint32_t>(GetTickCount()),
                          intro::Pacing::kPerFlip, clock, stats);
}
