#include "tools/check/pcm_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "base/byte_reader.h"

namespace {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

bool isTag(std::span<const uint8_t> bytes, size_t at, const char* tag) {
  return bytes.size() - at >= 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

}  // namespace

base::Result<PcmClip> parseWav(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  if (size < 12 || !isTag(bytes, 0, "RIFF") || !isTag(bytes, 8, "WAVE")) return base::refuse("not a RIFF/WAVE file");
  bool haveFormat = false;
  uint16_t channels = 0;
  uint16_t bitsPerSample = 0;
  uint32_t rate = 0;
  // Walk the chunks; every length is checked against what is left of the file.
  const base::ByteReader file(bytes);
  size_t at = 12;
  while (at + 8 <= size) {
    base::ByteReader header = file.part(at + 4, 4);
    const uint32_t length = header.u32le();
    const size_t body = at + 8;
    const size_t available = size - body;
    if (isTag(bytes, at, "fmt ")) {
      if (length < 16 || length > available) return base::refuse("damaged format chunk");
      base::ByteReader fmt = file.part(body, length);
      uint16_t tag = fmt.u16le();
      channels = fmt.u16le();
      rate = fmt.u32le();
      fmt.skip(6);  // the byte rate and the block size, which follow from the rest
      bitsPerSample = fmt.u16le();
      if (tag == kWaveFormatExtensible && length >= 26) {
        fmt.seek(24);  // the sub-format's first field is the format tag proper
        tag = fmt.u16le();
      }
      if (tag != kWaveFormatPcm || bitsPerSample != 16 || (channels != 1 && channels != 2) || rate == 0 ||
          rate > 1000000) {
        return base::refuse("only 16-bit PCM, mono or stereo, is read");
      }
      haveFormat = true;
    } else if (isTag(bytes, at, "data")) {
      if (!haveFormat) return base::refuse("data chunk before the format chunk");
      // A writer that could not seek back may leave the length too large: take what is there.
      const size_t dataBytes = length < available ? length : available;
      const size_t frames = dataBytes / (size_t(channels) * 2);
      base::ByteReader data = file.part(body, dataBytes);
      PcmClip clip;
      clip.framesPerSecond = int32_t(rate);
      clip.samples.resize(frames * 2);
      for (size_t f = 0; f < frames; ++f) {
        const int16_t left = int16_t(data.u16le());
        const int16_t right = channels == 2 ? int16_t(data.u16le()) : left;
        clip.samples[2 * f] = left;
        clip.samples[2 * f + 1] = right;
      }
      return clip;
    }
    // Chunks are padded to an even length.
    const size_t next = body + size_t(length) + (length & 1);
    if (next <= at || next > size) break;
    at = next;
  }
  return base::refuse(haveFormat ? "no data chunk" : "no format chunk");
}

PcmClip parseRawStereo(std::span<const uint8_t> bytes, int32_t framesPerSecond) {
  base::ByteReader reader(bytes);
  PcmClip clip;
  clip.framesPerSecond = framesPerSecond;
  clip.samples.resize(bytes.size() / 4 * 2);
  for (int16_t& sample : clip.samples) sample = int16_t(reader.u16le());
  return clip;
}

base::Result<PcmClip> readPcmFile(const std::string& path, int32_t rawFramesPerSecond) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::refuse("cannot open " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!isTag(bytes, 0, "RIFF")) return parseRawStereo(bytes, rawFramesPerSecond);
  base::Result<PcmClip> clip = parseWav(bytes);
  if (!clip) return base::refuse(path + ": " + clip.reason());
  return clip;
}
