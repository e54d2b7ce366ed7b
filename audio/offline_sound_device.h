// A sound device with no output: it holds the ring and reports whatever play position it
// is told. The render tool drives the block filler with it directly (a stream fed offline),
// and tests move its position by hand.
#pragma once

#include <cstdint>

#include "audio/sound_device.h"

namespace audio {

class OfflineSoundDevice : public SoundDevice {
 public:
  bool open(int32_t framesPerSecond) override {
    framesPerSecond_ = framesPerSecond;
    return true;
  }
  void close() override { ring_ = nullptr; }
  void play(int16_t* ring, uint32_t byteCount) override {
    ring_ = ring;
    ringBytes_ = byteCount;
    position_ = 0;
  }
  void stop() override { ring_ = nullptr; }
  uint32_t position() override { return position_; }

  void setPosition(uint32_t bytes) { position_ = bytes; }
  const int16_t* ring() const { return ring_; }
  uint32_t ringBytes() const { return ringBytes_; }
  int32_t framesPerSecond() const { return framesPerSecond_; }

 private:
  int16_t* ring_ = nullptr;
  uint32_t ringBytes_ = 0;
  uint32_t position_ = 0;
  int32_t framesPerSecond_ = 0;
};

}  // namespace audio
