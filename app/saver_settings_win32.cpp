#include "app/saver_settings_win32.h"

#include "app/saver_settings_ids.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\QuorrelCracktro";
constexpr wchar_t kPlayMusicValue[] = L"PlayMusic";

void storePlayMusic(bool play) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  const DWORD value = play ? 1 : 0;
  RegSetValueExW(key, kPlayMusicValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

INT_PTR CALLBACK settingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckDlgButton(dialog, QUORREL_PLAY_MUSIC_BOX, saverPlaysMusic() ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          storePlayMusic(IsDlgButtonChecked(dialog, QUORREL_PLAY_MUSIC_BOX) == BST_CHECKED);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:  // also the close box and WM_CLOSE
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

bool saverPlaysMusic() {
  DWORD value = 0;
  DWORD size = sizeof value;
  // A missing key or value, or one of another type, leaves the music off.
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kPlayMusicValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  return value != 0;
}

void showSaverSettings(uintptr_t ownerWindow) {
  HWND owner = reinterpret_cast<HWND>(ownerWindow);
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUORREL_SETTINGS_DIALOG), owner, settingsProcedure, 0);
}
