// Audio streaming: the looping output ring, the block filler and how it is fed.
//
// The device plays one ring of `blockCount` blocks of `blockFrames` 16-bit stereo frames
// for ever. Each block is re-rendered right after the device has played it, so a block
// sounds one ring length (about 2 s) after it is rendered. The stream sits above the
// player: a block is the player's render, converted into its place in the ring.
//
// The stream is fed one of three ways, chosen when it is opened:
// - a feeder thread, on the runner it is given (waveOut on Windows, SDL on the desktop):
//   a poll of the device's position every 5 ms, refilling what it has played;
// - pulled: no runner, and the device's owner calls feedPlayedBlocks after each pull of
//   frames from the ring (the page's AudioWorklet);
// - offline: no runner, and the caller renders block after block with fillBlock (the render
//   tool, the page's hash, tests).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/feeder_runner.h"
#include "audio/sound_device.h"
#include "music/module.h"
#include "music/player.h"

namespace audio {

// The output rates a stream opens at, frames per second: from telephone quality to the
// highest rate sound cards and browsers offer. Tools refuse others before they get here.
constexpr int32_t kLowestOutputRate = 8000;
constexpr int32_t kHighestOutputRate = 192000;

class Stream {
 public:
  Stream() = default;
  ~Stream();  // stops the feeder and closes the device
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Opens `device` at `rate` and derives the block and ring sizes. This is the one place
  // the rate is set: every song the stream plays is rendered at it. Each song's feeder
  // thread runs on `feeder`; without one the caller feeds the ring (pulled or offline).
  // False when the device fails or the rate is outside kLowestOutputRate..kHighestOutputRate.
  // The device and the runner must outlive the stream, or its closeAudio.
  bool openAudio(SoundDevice& device, int32_t rate, FeederRunner* feeder = nullptr);
  // Stops any song, resets and closes the device and releases the ring; harmless when
  // nothing is open.
  void closeAudio();

  // Plays `module` from its start on `player`, which is set up at this stream's rate:
  // pre-renders the whole ring, has the device play it and starts the feeder thread where
  // there is a runner. Until stopSong the feeder alone touches the player. False when no
  // device is open or memory runs out. The module must stay loaded until stopSong.
  bool startSong(music::Player& player, const music::Module& module);
  // Ends the feeder thread (it is joined, so nothing of the stream or the player is in use
  // afterwards), has the device let go of the ring and releases the mix buffer. The ring
  // itself is kept for the next song until closeAudio. Harmless when nothing plays.
  void stopSong();

  // Renders block blockCursor into the ring and advances the cursor.
  void fillBlock();
  // One poll of the feeder: renders every block between the cursor and the block the
  // device is playing now, which it finds by how far the device's byte counter has moved
  // since the last poll.
  void feedPlayedBlocks();
  // The feeder thread's body: a poll every 5 ms (the runner's sleep) until stopSong asks it
  // to end.
  void feederThread();

  int32_t outputRate() const { return outputRate_; }
  int32_t blockFrames() const { return blockFrames_; }
  int32_t ringFrames() const { return ringFrames_; }
  int32_t blockCount() const { return blockCount_; }
  int32_t blockCursor() const { return blockCursor_; }
  const int16_t* pcmRing() const { return pcmRing_; }
  const float* mixBuffer() const { return MixBuffer_; }
  const music::Player* currentPlayer() const { return player_; }
  // A feeder thread was started for the song now playing.
  bool feederRunning() const { return feederStarted_; }

 private:
  static void runFeeder(void* stream);
  bool allocateRing();
  bool allocateMixBuffer();
  void releaseMixBuffer();

  SoundDevice* device_ = nullptr;   // the open output; null while closed
  FeederRunner* feeder_ = nullptr;  // where each song's feeder thread runs; null: the caller feeds
  music::Player* player_ = nullptr;        // the player being streamed; null when stopped

  int32_t outputRate_ = 0;   // frames per second of the open output, kLowestOutputRate..kHighestOutputRate
  int32_t blockFrames_ = 0;  // frames per block: 20 ms, rounded up to a multiple of 4 (884)
  int32_t ringFrames_ = 0;   // frames of the ring: 100 blocks
  int32_t blockCount_ = 0;   // blocks in the ring (ringFrames / blockFrames)
  int32_t blockCursor_ = 0;  // the next block to render, 0 .. blockCount-1
  // Where the device plays, followed by the change of its byte counter from poll to poll.
  uint32_t lastBytesPlayed_ = 0;   // the device's byte counter at the last poll; wraps at 2^32
  uint32_t ringBytePosition_ = 0;  // bytes into the ring played, 0 .. ringFrames x 4 - 1

  // The ring the device plays: ringFrames frames of left, right; null until a song starts.
  int16_t* pcmRing_ = nullptr;
  int32_t ringAllocatedFrames_ = 0;  // frames pcmRing was allocated for
  bool ringPlaying_ = false;         // the device plays the ring
  // The float mix area, 16-byte aligned inside its allocation; block k is mixed in the
  // same frames it occupies in pcmRing. Null while no song plays.
  float* MixBuffer_ = nullptr;
  void* mixBufferAllocation_ = nullptr;

  // The one hand-off while the feeder runs: main -> feeder, end the thread. Everything
  // else the feeder uses is set before the thread starts and read back after the join.
  std::atomic<bool> stopRequested_{false};
  bool feederStarted_ = false;  // a feeder thread was started and not yet joined
};

// Float frames to 16-bit frames: nearest integer (ties to even), clamped.
void convertBlock(int16_t* destination, const float* source, int32_t frames);

}  // namespace audio
