// The XM loader: turns an Extended Module read through the song stream into a
// Song that owns its patterns (unpacked into 5-byte cells), its instruments and
// their samples (16-bit PCM with guard values, ready for the interpolating mixer).
//
// Sample data layout: `data` points one value past a leading zero, and
// `length` + 8 zero-initialised guard values follow the frames, so the mixer may
// read data[-1] (a ping-pong reflection at a loop starting at 0) and
// data[loopStart + loopLength] (interpolation across the loop end). freeSong
// releases the block from data - 1.
#pragma once

#include <cstdint>

#include "music/song.h"

// Why a module was refused.
enum class LoadError : uint8_t {
  None,                // the module loaded
  CannotOpen,          // the song stream could not be opened (callbacks missing or open failed)
  NotExtendedModule,   // the first 17 bytes are not "Extended Module: "
  TooManyPatterns,     // the header stores more than 256 patterns
  TooManyInstruments,  // the header declares more than 128 instruments
  TooManySamples,      // an instrument declares more than 16 samples
  OutOfMemory,         // an allocation for the song failed
};

// One line of text for tools, e.g. "an instrument declares more than 16 samples".
const char* loadErrorText(LoadError error);

// Loads the module that the installed stream callbacks open under `name`.
// Returns null when it is refused; nothing stays allocated then.
Song* loadSong(const char* name, SampleLoadHook hook);

// As loadSong, and tells why a module was refused (None when it loaded).
Song* loadSongWithReason(const char* name, SampleLoadHook hook, LoadError* reason);

// Releases a song and everything it owns; null is ignored. Waits for the feeder
// to leave its block fill and stops playback before anything is released.
void freeSong(Song* song);

// Limits of the records; a module beyond them is clamped or refused.
constexpr int kMaxStoredPatterns = 256;
constexpr int kMaxInstruments = 128;
constexpr int kMaxSamplesPerInstrument = 16;
constexpr int kMaxPatternRows = 256;
constexpr int kMaxOrders = 256;
constexpr int kEmptyPatternRows = 64;    // rows of a pattern the orders name but the file lacks
constexpr int kSampleGuardValues = 8;    // zero values after the frames
constexpr int kSampleLeadValues = 1;     // zero value before the frames
constexpr int16_t kFallbackBpm = 125;    // a header tempo of 0 BPM plays at the XM default
