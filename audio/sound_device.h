// What audio streaming needs from the machine: one looping ring of 16-bit stereo
// frames played from its start, a byte counter of what has been played, and a
// feeder thread with a millisecond sleep. waveOut, SDL and the tests' fake device
// each implement it; the streaming logic never sees which one it has.
#pragma once

#include <cstdint>

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Opens the default output for signed 16-bit stereo at framesPerSecond; false when there is none.
  virtual bool open(int32_t framesPerSecond) = 0;
  // Stops playing and closes; harmless when nothing is open.
  virtual void close() = 0;

  // Hands the ring to the device (not yet playing), replacing and stopping any ring it
  // held before. byteCount = frames x 4.
  virtual void prepareRing(int16_t* ring, uint32_t byteCount) = 0;
  // Starts playing the prepared ring from frame 0, looping it without a gap.
  virtual void playRing() = 0;
  // Bytes played since playRing, counting on through the loops; wraps at 2^32. The stream
  // follows its change from one poll to the next, so it never steps back.
  virtual uint32_t bytesPlayed() = 0;
  // Takes the ring back from the device.
  virtual void unprepareRing() = 0;

  // How loud the output plays the ring, from 0 (silent) to 1 (as rendered). Applied where
  // the device plays, so it is heard at once and the ring's bytes never change.
  virtual void setOutputGain(float /*gain*/) {}
  // Holds the output where it is, or plays on from there. bytesPlayed stands still while
  // held, so the feeder renders nothing and the music resumes exactly where it stopped.
  virtual void setPaused(bool /*paused*/) {}

  // Starts body(context) on a new thread at the highest priority the platform offers.
  virtual bool startThread(void (*body)(void* context), void* context) = 0;
  // Waits for the thread started last to end and forgets it; harmless when none runs.
  virtual void joinThread() = 0;
  virtual void sleepMilliseconds(uint32_t milliseconds) = 0;
};
