// Audio streaming: the looping output ring, the block filler and the feeder thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/sound_device.h"
#include "music/song.h"

// Frames per second of the open output (44,100 in the intro).
extern int32_t outputRate;

// Cross-thread flags; each is written by one thread and read by the other.
extern std::atomic<bool> stopRequested;  // main -> feeder: end the thread
extern std::atomic<bool> feederBusy;     // feeder -> main: inside fillBlock
extern std::atomic<bool> feederDone;     // feeder -> main: no feeder thread running

bool openAudio(SoundDevice& device, int32_t rate);
void closeAudio();
bool startSong(Song* song);
bool stopSong(Song* song);
void fillBlock();
void convertBlock(int16_t* destination, const float* source, int32_t frames);
