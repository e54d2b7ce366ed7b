// A 16-bit stereo PCM WAV file written through an OutputFile: beside the target and
// renamed into place when complete, or straight into a device or pipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "tools/common/output_file.h"

class WavFile {
 public:
  // Frames of audio a WAV file can hold: its sizes are 32-bit byte counts.
  static constexpr int64_t kMaximumFrames = (0xFFFFFFFFll - 36) / 4;

  // Opens the output for `target`, refused when it is one of `inputs`. expectedFrames is the length when known in advance, else
  // -1; an output that cannot seek back to complete the header (a pipe) needs it.
  // Refused, with a one-line reason, when the target is.
  base::Status create(const std::string& target, const std::vector<std::string>& inputs, int32_t framesPerSecond,
                      int64_t expectedFrames);
  // Appends interleaved left, right frames; false once the output has failed.
  bool write(const int16_t* frames, int32_t frameCount);
  // Completes the header and puts the file in place; refused with what went wrong.
  base::Status finish();

  int64_t framesWritten() const { return frames_; }

 private:
  OutputFile output_;
  std::string target_;  // as the messages name it
  int32_t framesPerSecond_ = 0;
  int64_t expectedFrames_ = -1;
  int64_t frames_ = 0;
  bool failed_ = false;
  bool tooLong_ = false;  // the data outgrew what a WAV file's sizes can say
  // Frames converted to bytes and not yet handed to the output: one write per many
  // blocks instead of one per block.
  std::vector<uint8_t> pending_;

  bool flushPending();
};
