#include "tools/render/wav_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerFrame = kChannels * kBitsPerSample / 8;
// The RIFF sizes are 32-bit: the data must stay below 4 GiB.
constexpr int64_t kMaximumDataBytes = 0xFFFFFFFFll - kHeaderBytes;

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

WavFile::~WavFile() { discard(); }

void WavFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    temporary_.clear();
  }
}

bool WavFile::create(const std::string& target, int32_t framesPerSecond, std::string* reason) {
  const std::filesystem::path path(target);
  std::random_device random;
  for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
    std::filesystem::path candidate = path.parent_path();
    candidate /= path.filename();
    candidate += ".part-";
    candidate += std::to_string(random() % 1000000);
    file_ = std::fopen(candidate.string().c_str(), "wbx");  // never reuses an existing file
    if (file_ != nullptr) temporary_ = candidate.string();
  }
  if (file_ == nullptr) {
    *reason = "cannot create a file next to " + target + ": " + std::strerror(errno);
    return false;
  }
  target_ = target;
  framesPerSecond_ = framesPerSecond;
  uint8_t header[kHeaderBytes];
  buildHeader(header, framesPerSecond, 0);
  failed_ = std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes;
  return !failed_;
}

bool WavFile::write(const int16_t* frames, int32_t frameCount) {
  if (file_ == nullptr || failed_ || frameCount <= 0) return !failed_;
  if ((frames_ + frameCount) * kBytesPerFrame > kMaximumDataBytes) {
    failed_ = true;
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(frameCount) * kBytesPerFrame);
  for (size_t i = 0; i < static_cast<size_t>(frameCount) * kChannels; ++i) {
    putU16(&bytes[2 * i], static_cast<uint16_t>(frames[i]));
  }
  failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
  frames_ += frameCount;
  return !failed_;
}

bool WavFile::finish(std::string* reason) {
  if (file_ == nullptr) return false;
  uint8_t header[kHeaderBytes];
  buildHeader(header, framesPerSecond_, static_cast<uint32_t>(frames_ * kBytesPerFrame));
  if (!failed_) {
    failed_ = std::fseek(file_, 0, SEEK_SET) != 0 ||
              std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes;
  }
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) {
    *reason = "cannot write " + target_ + " (disk full or file too large)";
    discard();
    return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary_, target_, error);
  if (error) {
    *reason = "cannot rename the finished file to " + target_ + ": " + error.message();
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}
