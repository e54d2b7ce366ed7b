#include "tools/video/video_encoder.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "gfx/frame.h"

namespace {

constexpr int32_t kStepsPerSecond = 60;

// Joins pieces of text; GCC 12 warns wrongly about `"literal" + std::string` at -O3.
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace

base::Result<VideoLayout> planVideoLayout(int32_t width, int32_t height, VideoPreset preset) {
  const int32_t scale = std::min(width / gfx::kFrameWidth, height / gfx::kFrameHeight);
  if (scale < 1) return base::refuse("--size must be at least 640x480");
  if (preset == VideoPreset::kShare && (width % 2 != 0 || height % 2 != 0)) {
    return base::refuse("--size must be even in both directions for the share preset (yuv420p)");
  }
  if (width > 7680 || height > 4320) return base::refuse("--size is at most 7680x4320");
  return VideoLayout{width, height, scale};
}

std::vector<std::string> ffmpegArguments(const VideoLayout& layout, VideoPreset preset,
                                         VideoContainer container, int32_t soundRate,
                                         const std::string& soundInput, const std::string& path) {
  std::vector<std::string> a = {
      "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
      // The picture: raw frames as the intro draws them; their fourth byte is never shown.
      "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size",
      join({std::to_string(gfx::kFrameWidth), "x", std::to_string(gfx::kFrameHeight)}), "-framerate",
      std::to_string(kStepsPerSecond), "-i", "pipe:0",
      // The sound: 16-bit little-endian stereo, exactly what quorrel-render writes.
      "-f", "s16le", "-ar", std::to_string(soundRate), "-ac", "2", "-i", soundInput,
      "-map", "0:v", "-map", "1:a"};
  if (layout.scale != 1 || layout.width != gfx::kFrameWidth || layout.height != gfx::kFrameHeight) {
    // Whole-pixel steps, then a black border centred around the picture.
    const int32_t w = gfx::kFrameWidth * layout.scale;
    const int32_t h = gfx::kFrameHeight * layout.scale;
    const int32_t x = (layout.width - w) / 2 & ~1;
    const int32_t y = (layout.height - h) / 2 & ~1;
    a.insert(a.end(), {"-vf", join({"scale=", std::to_string(w), ":", std::to_string(h),
                                    ":flags=neighbor,pad=", std::to_string(layout.width), ":",
                                    std::to_string(layout.height), ":", std::to_string(x), ":",
                                    std::to_string(y), ":black"})});
  }
  if (preset == VideoPreset::kLossless) {
    // H.264's lossless RGB mode keeps every pixel and is several times faster and smaller
    // than FFV1 on these pictures.
    a.insert(a.end(), {"-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast", "-pix_fmt", "bgr0",
                       "-c:a", "flac"});
  } else {
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "16", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-b:a", "256k"});
  }
  if (container == VideoContainer::kMp4) {
    a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
  } else {
    a.insert(a.end(), {"-f", "matroska"});
  }
  a.push_back(path);
  return a;
}

std::string ffmpegCause(const std::string& said) {
  if (said.find("No space left on device") != std::string::npos) return "the disk is full";
  if (said.find("File too large") != std::string::npos) return "the file-size limit was reached";
  return {};
}

std::string ffmpegFailure(std::string said) {
  // Said anywhere in its complaints, these name the cause better than its last line.
  std::string cause = ffmpegCause(said);
  if (!cause.empty()) return cause;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  const size_t lastLine = said.rfind('\n');
  if (lastLine != std::string::npos) said = said.substr(lastLine + 1);
  while (!said.empty() && said.back() == '\r') said.pop_back();
  return said.empty() ? std::string("ffmpeg failed") : join({"ffmpeg failed: ", said});
}

base::Status checkEncodedVideo(const std::string& path, uint32_t frames) {
  const int64_t bytes = encodedFileBytes(path);
  if (bytes <= 0) {
    return base::refuse(bytes < 0 ? "ffmpeg reported success but left no file"
                                  : "ffmpeg reported success but wrote nothing");
  }
  const int64_t counted = countVideoFrames(path);
  if (counted == -2) return base::refuse("ffmpeg reported success but ffprobe cannot read what it wrote");
  if (counted >= 0 && counted < int64_t{frames}) {
    return base::refuse(join({"ffmpeg reported success but wrote ", std::to_string(counted), " of the ",
                              std::to_string(frames), " frames sent"}));
  }
  return {};
}
