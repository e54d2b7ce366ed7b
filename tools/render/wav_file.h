// A 16-bit stereo PCM WAV file written under a temporary name in the target's folder
// and renamed into place only when complete, so a half-written file never stands
// under the target name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
 public:
  WavFile() = default;
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Creates the temporary file next to `target`; false (with a reason) when it cannot.
  bool create(const std::string& target, int32_t framesPerSecond, std::string* reason);
  // Appends interleaved left, right frames.
  bool write(const int16_t* frames, int32_t frameCount);
  // Completes the header and renames the file to the target.
  bool finish(std::string* reason);

  int64_t framesWritten() const { return frames_; }

 private:
  void discard();

  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
  int32_t framesPerSecond_ = 0;
  int64_t frames_ = 0;
  bool failed_ = false;
};
