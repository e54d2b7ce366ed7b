#include "tools/render/wav_file.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerFrame = kChannels * kBitsPerSample / 8;
// The RIFF sizes are 32-bit: the data must stay below 4 GiB.
constexpr int64_t kMaximumDataBytes = 0xFFFFFFFFll - kHeaderBytes;
// Bytes gathered before they go out: a quarter of a megabyte, about 1.5 s of sound.
constexpr size_t kPendingBytes = size_t{1} << 18;

void putU16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void putU32(uint8_t* at, uint32_t value) {
  putU16(at, value & 0xFFFF);
  putU16(at + 2, value >> 16);
}

void buildHeader(uint8_t* header, int32_t framesPerSecond, uint32_t dataBytes) {
  std::memcpy(header, "RIFF", 4);
  putU32(header + 4, 36 + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  putU32(header + 16, 16);  // format chunk size
  putU16(header + 20, 1);   // PCM
  putU16(header + 22, kChannels);
  putU32(header + 24, static_cast<uint32_t>(framesPerSecond));
  putU32(header + 28, static_cast<uint32_t>(framesPerSecond) * kBytesPerFrame);
  putU16(header + 32, kBytesPerFrame);
  putU16(header + 34, kBitsPerSample);
  std::memcpy(header + 36, "data", 4);
  putU32(header + 40, dataBytes);
}

}  // namespace

base::Status WavFile::create(const std::string& target, const std::vector<std::string>& inputs, int32_t framesPerSecond,
                             int64_t expectedFrames) {
  if (expectedFrames > kMaximumFrames) {
    return base::refuse("a WAV file holds at most " + std::to_string(kMaximumFrames) + " frames");
  }
  output_.setInputs(inputs);
  if (base::Status opened = output_.open(target); !opened) return opened;
  if (!output_.seekable() && expectedFrames < 0) {
    output_.discard();
    return base::refuse(target + ": cannot go back to complete the header here; give the length with --seconds");
  }
  target_ = target == "-" ? std::string("standard output") : target;
  framesPerSecond_ = framesPerSecond;
  expectedFrames_ = expectedFrames;
  frames_ = 0;
  pending_.clear();
  uint8_t header[kHeaderBytes];
  buildHeader(header, framesPerSecond, static_cast<uint32_t>(expectedFrames > 0 ? expectedFrames * kBytesPerFrame : 0));
  failed_ = !output_.write(header, kHeaderBytes);
  if (failed_) return base::refuse(output_.commit().reason());  // fails, with the cause, and removes the temporary
  return {};
}

bool WavFile::write(const int16_t* frames, int32_t frameCount) {
  if (output_.stream() == nullptr || failed_ || frameCount <= 0) return !failed_;
  if ((frames_ + frameCount) * kBytesPerFrame > kMaximumDataBytes) {
    failed_ = true;
    tooLong_ = true;
    return false;
  }
  const size_t start = pending_.size();
  pending_.resize(start + static_cast<size_t>(frameCount) * kBytesPerFrame);
  uint8_t* bytes = pending_.data() + start;
  const size_t values = static_cast<size_t>(frameCount) * kChannels;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, frames, values * sizeof(int16_t));  // already the file's byte order
  } else {
    for (size_t i = 0; i < values; ++i) putU16(&bytes[2 * i], static_cast<uint16_t>(frames[i]));
  }
  frames_ += frameCount;
  if (pending_.size() >= kPendingBytes) return flushPending();
  return true;
}

bool WavFile::flushPending() {
  if (!pending_.empty() && !failed_) failed_ = !output_.write(pending_.data(), pending_.size());
  pending_.clear();
  return !failed_;
}

base::Status WavFile::finish() {
  if (output_.stream() == nullptr) return base::refuse("no output is open");
  flushPending();
  if (!failed_ && frames_ != expectedFrames_) {
    if (output_.seekable()) {
      uint8_t header[kHeaderBytes];
      buildHeader(header, framesPerSecond_, static_cast<uint32_t>(frames_ * kBytesPerFrame));
      if (std::fseek(output_.stream(), 0, SEEK_SET) != 0) {
        output_.discard();
        return base::refuse(target_ + ": cannot go back to complete the header");
      }
      output_.write(header, kHeaderBytes);
    } else {
      output_.discard();
      return base::refuse(target_ + ": ended before the length its header announced");
    }
  }
  if (tooLong_) {
    output_.discard();
    return base::refuse(target_ + ": a WAV file holds at most " + std::to_string(kMaximumFrames) + " frames");
  }
  // A failed write is reported by the commit, with its cause.
  return output_.commit();
}
