// The audio checker: what it reads from WAV files and captures, and how it lines a
// capture up with its reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/check/audio_compare.h"
#include "tools/check/pcm_file.h"

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void putU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// A WAV image; dataLength lets a case claim more data than follows.
std::vector<uint8_t> wavImage(uint16_t channels, uint16_t bits, const std::vector<int16_t>& samples,
                              uint32_t dataLength) {
  std::vector<uint8_t> out;
  putTag(out, "RIFF");
  putU32(out, 0);
  putTag(out, "WAVE");
  putTag(out, "LIST");  // a chunk the reader must step over
  putU32(out, 3);
  out.insert(out.end(), {1, 2, 3, 0});  // odd length, padded
  putTag(out, "fmt ");
  putU32(out, 16);
  putU16(out, 1);
  putU16(out, channels);
  putU32(out, 44100);
  putU32(out, 44100u * channels * bits / 8);
  putU16(out, uint16_t(channels * bits / 8));
  putU16(out, bits);
  putTag(out, "data");
  putU32(out, dataLength);
  for (int16_t s : samples) putU16(out, uint16_t(s));
  return out;
}

TEST(PcmFile, ReadsWavFiles) {
  const std::vector<int16_t> stereo = {1, -1, 2, -2, 3, -3};
  base::Result<PcmClip> clip = parseWav(wavImage(2, 16, stereo, 12));
  ASSERT_TRUE(clip) << clip.reason();
  EXPECT_EQ(clip->framesPerSecond, 44100);
  EXPECT_EQ(clip->samples, stereo);

  // Mono sounds the same on both sides.
  clip = parseWav(wavImage(1, 16, {5, -7}, 4));
  ASSERT_TRUE(clip) << clip.reason();
  EXPECT_EQ(clip->samples, (std::vector<int16_t>{5, 5, -7, -7}));

  // A writer that never went back to fill in the length: take the frames that are there.
  clip = parseWav(wavImage(2, 16, stereo, 0xFFFFFFFF));
  ASSERT_TRUE(clip) << clip.reason();
  EXPECT_EQ(clip->samples, stereo);
}

TEST(PcmFile, RefusesWhatItCannotRead) {
  std::vector<uint8_t> cutHeader = wavImage(2, 16, {1, 2}, 4);
  cutHeader.resize(30);  // ends inside the format chunk's own header
  std::vector<uint8_t> cutBody = wavImage(2, 16, {1, 2}, 4);
  cutBody.resize(40);  // ends inside the format chunk's fields
  struct Case {
    std::vector<uint8_t> wav;
    const char* reason;
  };
  for (const Case& c : {Case{wavImage(2, 8, {}, 0), "only 16-bit PCM, mono or stereo, is read"},
                        Case{{'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"}, Case{cutHeader, "no format chunk"},
                        Case{cutBody, "damaged format chunk"}}) {
    const base::Result<PcmClip> clip = parseWav(c.wav);
    EXPECT_FALSE(clip);
    EXPECT_EQ(clip.reason(), c.reason);
  }
}

TEST(PcmFile, ReadsHeaderlessCapturesAsWholeStereoFrames) {
  const std::vector<uint8_t> raw = {0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0xFE, 0xFF, 0x03};
  EXPECT_EQ(parseRawStereo(raw, 44100).samples, (std::vector<int16_t>{1, -1, 2, -2}));
}

// Something music-like that does not repeat within the test's lengths.
PcmClip tone(size_t frames, double seed) {
  PcmClip clip;
  clip.framesPerSecond = 44100;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i);
    const double v = 6000 * std::sin(t * 0.031 * seed + 9 * std::sin(t * 0.00021)) +
                     3000 * std::sin(t * 0.0047 * seed * seed);
    clip.samples.push_back(int16_t(v));
    clip.samples.push_back(int16_t(-v / 2));
  }
  return clip;
}

PcmClip slice(const PcmClip& clip, size_t leadingSilence, size_t from, size_t frames) {
  PcmClip out;
  out.framesPerSecond = clip.framesPerSecond;
  out.samples.assign(leadingSilence * 2, 0);
  out.samples.insert(out.samples.end(), clip.samples.begin() + long(from * 2),
                     clip.samples.begin() + long((from + frames) * 2));
  return out;
}

TEST(MatchClips, FindsTheOffsetEitherWay) {
  const PcmClip reference = tone(200000, 1.0);
  struct Case {
    size_t leadingSilence, from, frames;
    int64_t offset;
  };
  // A capture that starts late (silence first) or joins the song after its start.
  for (const Case& c : {Case{12345, 0, 100000, 12345}, Case{0, 777, 150000, -777},
                        Case{0, 0, 200000, 0}}) {
    const AudioMatch match = matchClips(slice(reference, c.leadingSilence, c.from, c.frames),
                                        reference, 44100, 32768);
    EXPECT_EQ(match.offsetFrames, c.offset);
    EXPECT_EQ(match.comparedFrames, c.frames);
    EXPECT_GT(match.correlation, 0.999999);
    EXPECT_NEAR(match.captureRms, match.referenceRms, 1e-9);
  }
}

TEST(MatchClips, TellsDifferentOrSilentSoundApart) {
  const PcmClip reference = tone(100000, 1.0);
  EXPECT_LT(matchClips(tone(100000, 1.37), reference, 44100, 32768).correlation, 0.5);

  PcmClip silence;
  silence.framesPerSecond = 44100;
  silence.samples.assign(200000, 0);
  const AudioMatch quiet = matchClips(silence, reference, 44100, 32768);
  EXPECT_EQ(quiet.captureRms, 0.0);
  EXPECT_EQ(quiet.correlation, 0.0);
  EXPECT_EQ(matchClips(PcmClip{}, reference, 44100, 32768).comparedFrames, 0u);
}

// Two players' renderings of a song that opens with a soft held tone, which the two play
// in a different phase (as players that differ in a vibrato's or a sample's start do),
// then gets loud: ours lags the peer by 200 frames (4.5 ms) from the loud part on.
struct QuietOpening {
  PcmClip ours, peer;
};

QuietOpening quietOpeningPair(size_t quietFrames, size_t loudFrames, int64_t lag) {
  QuietOpening pair;
  pair.ours.framesPerSecond = pair.peer.framesPerSecond = 44100;
  const PcmClip loud = tone(loudFrames + size_t(std::abs(lag)), 1.0);
  const auto softTone = [](size_t f, double phaseFrames) {
    return int16_t(150 * std::sin((double(f) + phaseFrames) * 2 * 3.141592653589793 / 147.0));
  };
  for (size_t f = 0; f < quietFrames + loudFrames; ++f) {
    const bool quiet = f < quietFrames;
    // The loud part, with its own level swells so the envelope has a shape to follow.
    const auto loudAt = [&](int64_t frame, int side) {
      if (frame < 0) return int16_t(0);
      const double swell = 0.3 + 0.7 * std::fabs(std::sin(double(frame) / 3000.0));
      return int16_t(swell * loud.samples[size_t(frame) * 2 + size_t(side)]);
    };
    const int64_t loudFrame = int64_t(f) - int64_t(quietFrames);
    for (int side = 0; side < 2; ++side) {
      pair.peer.samples.push_back(quiet ? softTone(f, 0) : loudAt(loudFrame, side));
      pair.ours.samples.push_back(quiet ? softTone(f, 70 + double(lag)) : loudAt(loudFrame - lag, side));
    }
  }
  return pair;
}

TEST(MatchRenderings, TakesTheLagFromWhereBothAreLoudWithinTenMilliseconds) {
  struct Case {
    size_t quietFrames;
    int64_t lag;
  };
  // Openings shorter and longer than the 2 s window, lags either way up to the limit.
  for (const Case& c : {Case{110250, 200}, Case{30000, -300}, Case{0, 441}, Case{110250, -441}}) {
    SCOPED_TRACE(std::to_string(c.quietFrames) + " quiet frames, lag " + std::to_string(c.lag));
    const QuietOpening pair = quietOpeningPair(c.quietFrames, 88200, c.lag);
    const AudioMatch match = matchRenderings(pair.ours, pair.peer, 441, 88200, 882);
    EXPECT_EQ(match.offsetFrames, c.lag);
    EXPECT_GT(envelopeCorrelation(pair.ours, pair.peer, match.offsetFrames, 882), 0.99);
  }
  // A lag past the limit is not looked for: the best within it is taken.
  const QuietOpening far = quietOpeningPair(0, 88200, 2000);
  EXPECT_LE(std::abs(matchRenderings(far.ours, far.peer, 441, 88200, 882).offsetFrames), 441);
}

}  // namespace
