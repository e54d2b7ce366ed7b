// The XM loader: turns an Extended Module read through the song stream into a
// Module that owns its patterns (unpacked into 5-byte cells), its instruments and
// their samples (16-bit PCM with guard values, ready for the interpolating mixer).
// The loaded module is read-only: players and mixers only read it.
//
// Sample data layout: `data` points one value past a leading zero, and
// `length` + 8 zero-initialised guard values follow the frames, so the mixer may
// read data[-1] (a ping-pong reflection at a loop starting at 0) and
// data[loopStart + loopLength] (interpolation across the loop end). freeSong
// releases the block from data - 1.
//
// Freeing a module never touches playback: whoever plays it stops first.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "base/result.h"
#include "music/module.h"
#include "music/song_stream.h"

namespace music {

// Asked for each sample's stored bytes instead of the stream, when given: `buffer` holds
// length x 2 + 16 zero bytes, `byteCount` is the size of the sample's frames in the file
// (the odd last byte of 16-bit data stored with an odd count belongs to no frame).
using SampleLoadHook = void (*)(void* buffer, int32_t byteCount, int32_t bitsPerSample,
                                int32_t instrumentIndex, int32_t sampleIndex);

// The tracker family a header's 20-byte tracker name (not terminated) names.
TrackerFamily trackerFamilyFor(const char* trackerName);

// The rules a module of this tracker family plays by.
PlayRules playRulesFor(TrackerFamily family);

// Releases a module and everything it owns; null is ignored. Nothing may play it any more.
void freeSong(const Module* module);

// A loaded module that frees itself.
struct ModuleDeleter {
  void operator()(const Module* module) const { freeSong(module); }
};
using LoadedModule = std::unique_ptr<const Module, ModuleDeleter>;

// Loads the module that `callbacks` open under `name`; `hook` may be null. A refused module
// comes back as its reason, one line such as "the module stores more than 256 patterns"
// (without the file's name); nothing stays allocated then.
base::Result<LoadedModule> loadSong(const FileCallbacks& callbacks, const char* name, SampleLoadHook hook);

// Loads the module held in bytes (a song carried in the intro's content, or a file read
// whole). The module keeps copies of what it needs, so the bytes may go once it returns.
base::Result<LoadedModule> loadSongBytes(std::span<const uint8_t> bytes);

// The module of a load, or null where the caller has no use for the reason it was refused.
inline LoadedModule moduleOrNull(base::Result<LoadedModule> loaded) {
  return loaded ? std::move(loaded).value() : nullptr;
}

// Limits of the records; a module beyond them is clamped or refused.
constexpr int kMaxStoredPatterns = 256;
constexpr int kMaxInstruments = 128;
constexpr int kMaxSamplesPerInstrument = 256;  // the key map's byte reaches no further
constexpr int kMaxPatternRows = 256;
constexpr int kMaxOrders = 256;
constexpr int kEmptyPatternRows = 64;    // rows of a pattern the orders name but the file lacks
constexpr int kSampleGuardValues = 8;    // zero values after the frames
constexpr int kSampleLeadValues = 1;     // zero value before the frames
constexpr int16_t kFallbackBpm = 125;    // a header tempo of 0 BPM plays at the XM default

}  // namespace music
