// What audio streaming needs from a sound output: opened at a rate, it plays one looping
// ring of 16-bit stereo frames from its start and counts the bytes it has played, at a gain,
// held or playing. waveOut, SDL, the page, the offline device and the tests' fakes each
// implement it; the streaming logic never sees which one it has. Who refills the ring behind
// the output (a feeder thread, the output's own pulls, or an offline caller) is the Stream's
// business, not the device's: no device starts, joins or sleeps a thread for it.
#pragma once

#include <cstdint>

namespace audio {

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Opens the default output for signed 16-bit stereo at framesPerSecond; false when there is none.
  virtual bool open(int32_t framesPerSecond) = 0;
  // Stops playing and closes; harmless when nothing is open.
  virtual void close() = 0;

  // Plays ring (byteCount = frames x 4, already filled) from frame 0, looping it without a
  // gap, in place of any ring played before; the position counts from 0 again.
  virtual void play(int16_t* ring, uint32_t byteCount) = 0;
  // Lets go of the ring, which its owner may then free or fill afresh; harmless when none plays.
  virtual void stop() = 0;
  // Bytes played since play, counting on through the loops; wraps at 2^32. The stream
  // follows its change from one poll to the next, so it never steps back.
  virtual uint32_t position() = 0;

  // How loud the output plays the ring, from 0 (silent) to 1 (as rendered). Applied where
  // the device plays, so it is heard at once and the ring's bytes never change.
  virtual void setOutputGain(float /*gain*/) {}
  // Holds the output where it is, or plays on from there. The position stands still while
  // held, so nothing is refilled and the music resumes exactly where it stopped.
  virtual void setPaused(bool /*paused*/) {}
};

}  // namespace audio
