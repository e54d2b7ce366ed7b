// Audio streaming: the looping output ring, the block filler and the feeder thread.
//
// The device plays one ring of `blockCount` blocks of `blockFrames` 16-bit stereo frames
// for ever. The feeder re-renders each block right after the device has played it, so a
// block sounds one ring length (about 2 s) after it is rendered. Ticks of the song fall
// anywhere inside blocks: every tick lasts exactly samplesPerTick frames.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/sound_device.h"
#include "music/song.h"

// Frames per second of the open output (44,100 in the intro).
extern int32_t outputRate;
// Frames per block: 20 ms rounded up to a multiple of 4 (884 at 44,100 Hz).
extern int32_t blockFrames;
// Frames of the ring: 100 blocks.
extern int32_t ringFrames;
// Blocks in the ring (ringFrames / blockFrames).
extern int32_t blockCount;
// The next block to render, 0 .. blockCount-1.
extern int32_t blockCursor;
// The ring the device plays: ringFrames frames of left, right; null until a song starts.
extern int16_t* pcmRing;
// The float mix area, 16-byte aligned; block k is mixed in the same frames it occupies
// in pcmRing. Null while no song plays.
extern float* MixBuffer;
// The song being played; null when stopped.
extern Song* currentSong;

// Cross-thread flags; each is written by one thread and read by the other.
extern std::atomic<bool> stopRequested;  // main -> feeder: end the thread
extern std::atomic<bool> feederBusy;     // feeder -> main: inside fillBlock
extern std::atomic<bool> feederDone;     // feeder -> main: no feeder thread running

// Opens `device` at `rate` and derives the block, ring and ramp sizes; resets the voices.
// False while the song stream's callbacks are not all installed or when the device fails.
bool openAudio(SoundDevice& device, int32_t rate);
// Stops the device and closes it; harmless when nothing is open.
void closeAudio();
// Plays `song` from its start: pre-renders the whole ring, hands it to the device and
// starts the feeder thread. False only for a null song or when no device is open.
bool startSong(Song* song);
// Ends the feeder thread and releases the mix buffer; the device keeps looping the ring.
// False only for a null song.
bool stopSong(Song* song);
// Renders block blockCursor into the ring and advances the cursor.
void fillBlock();
// One poll of the feeder: renders every block between the cursor and the block the
// device is playing now.
void feedPlayedBlocks();
// The feeder thread's body: a poll every 5 ms until stopRequested.
void feederThread();
// Float frames to 16-bit frames: nearest integer (ties to even), clamped.
void convertBlock(int16_t* destination, const float* source, int32_t frames);
