// The screen saver's settings dialog, as numbered in the resources: the dialog and its check box.
// Only defines, so the resource compiler can read it as well.
#pragma once

#define QUORREL_SETTINGS_DIALOG 101
#define QUORREL_PLAY_MUSIC_BOX 1001
