// The music start of the intro: the built-in song read from memory, the sound output
// opened at 44,100 Hz, the song loaded and set playing from the feeder thread.
#pragma once

#include "audio/sound_device.h"
#include "music/song.h"

// False when the sound output cannot be opened or the song does not load; the caller
// then gives up. The song plays until the process ends.
bool startMusic(SoundDevice& sound);

// The song startMusic loaded; null before it has run or when it failed.
Song* startedSong();
