// The sound device over the Windows multimedia wave output: one looping buffer on the
// default output and its byte position. Its stream's feeder runs on a Win32ThreadRunner
// (audio/win32_thread_runner.h). Windows only.
#pragma once

#include "audio/sound_device.h"

namespace audio {

// The process's one wave output device.
SoundDevice& waveOutSoundDevice();

}  // namespace audio
