#include "tools/check/pcm_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int16_t readS16(const uint8_t* p) { return int16_t(readU16(p)); }

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

}  // namespace

bool parseWav(const std::vector<uint8_t>& bytes, PcmClip& clip, std::string& reason) {
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    reason = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  uint16_t channels = 0;
  uint16_t bitsPerSample = 0;
  uint32_t rate = 0;
  // Walk the chunks; every length is checked against what is left of the file.
  size_t at = 12;
  while (at + 8 <= size) {
    const uint8_t* header = bytes.data() + at;
    const uint32_t length = readU32(header + 4);
    const size_t body = at + 8;
    const size_t available = size - body;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (length < 16 || length > available) {
        reason = "damaged format chunk";
        return false;
      }
      const uint8_t* fmt = bytes.data() + body;
      uint16_t tag = readU16(fmt);
      channels = readU16(fmt + 2);
      rate = readU32(fmt + 4);
      bitsPerSample = readU16(fmt + 14);
      if (tag == WAVE_FORMAT_EXTENSIBLE && length >= 26) tag = readU16(fmt + 24);
      if (tag != WAVE_FORMAT_PCM || bitsPerSample != 16 || (channels != 1 && channels != 2) ||
          rate == 0 || rate > 1000000) {
        reason = "only 16-bit PCM, mono or stereo, is read";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) {
        reason = "data chunk before the format chunk";
        return false;
      }
      // A writer that could not seek back may leave the length too large: take what is there.
      const size_t dataBytes = length < available ? length : available;
      const size_t frameBytes = size_t(channels) * 2;
      const size_t frames = dataBytes / frameBytes;
      const uint8_t* data = bytes.data() + body;
      clip.framesPerSecond = int32_t(rate);
      clip.samples.resize(frames * 2);
      for (size_t f = 0; f < frames; ++f) {
        const int16_t left = readS16(data + f * frameBytes);
        const int16_t right = channels == 2 ? readS16(data + f * frameBytes + 2) : left;
        clip.samples[2 * f] = left;
        clip.samples[2 * f + 1] = right;
      }
      return true;
    }
    // Chunks are padded to an even length.
    const size_t next = body + size_t(length) + (length & 1);
    if (next <= at || next > size) break;
    at = next;
  }
  reason = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

void parseRawStereo(const std::vector<uint8_t>& bytes, int32_t framesPerSecond, PcmClip& clip) {
  const size_t frames = bytes.size() / 4;
  clip.framesPerSecond = framesPerSecond;
  clip.samples.resize(frames * 2);
  for (size_t i = 0; i < frames * 2; ++i) clip.samples[i] = readS16(bytes.data() + 2 * i);
}

bool readPcmFile(const std::string& path, int32_t rawFramesPerSecond, PcmClip& clip,
                 std::string& reason) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    reason = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    if (!parseWav(bytes, clip, reason)) {
      reason = path + ": " + reason;
      return false;
    }
    return true;
  }
  parseRawStereo(bytes, rawFramesPerSecond, clip);
  return true;
}
