// The screen saver's one setting, "Play the music", kept for the user in the registry
// (HKCU\Software\QuorrelCracktro, DWORD PlayMusic), and the small dialog that changes it.
#pragma once

#include <cstdint>

// True when the user has asked the screen saver to play the music; off when never set.
bool saverPlaysMusic();

// Shows the settings dialog, owned by ownerWindow (an HWND, 0 for none), and returns when
// it is closed; OK stores the check box, Cancel or closing it keeps what was stored.
void showSaverSettings(uintptr_t ownerWindow);
