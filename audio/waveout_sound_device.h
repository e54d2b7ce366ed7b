// The sound device over the Windows multimedia wave output: one looping buffer on the
// default output and its byte position, and a time-critical feeder thread. Windows only.
#pragma once

#include "audio/sound_device.h"

// The process's one wave output device.
SoundDevice& waveOutSoundDevice();
