// The SDL sound device with SDL's disk audio driver, which writes what would be heard to a
// file: the ring plays from its first frame, loops without a gap, and the byte counter
// matches what reached the output; an output that goes away is reopened and plays on in time.
#include "audio/sdl_sound_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SdlSoundDevice, PlaysTheRingFromItsStartInAGaplessLoop) {
  const std::string capturePath = std::string(QUORREL_TEST_OUTPUT_DIR) + "/sdl_ring_capture.raw";
  std::filesystem::create_directories(QUORREL_TEST_OUTPUT_DIR);
  std::remove(capturePath.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capturePath.c_str(), 1);

  // Every frame differs from silence and from its neighbours, so a skipped, repeated or
  // misplaced frame shows.
  constexpr int ringFrames = 3000;  // not a multiple of SDL's callback size
  std::vector<int16_t> ring(ringFrames * 2);
  for (int i = 0; i < ringFrames; ++i) {
    ring[2 * i] = int16_t(i + 1);
    ring[2 * i + 1] = int16_t(-i - 1);
  }

  uint32_t played = 0;
  {
    audio::SdlSoundDevice device;
    ASSERT_TRUE(device.open(44100)) << SDL_GetError();
    SDL_Delay(50);  // some silence before the ring starts
    device.play(ring.data(), ringFrames * 4);
    while (device.position() < 3u * ringFrames * 4) SDL_Delay(5);
    device.stop();
    played = device.position();
    device.close();
  }

  std::ifstream file(capturePath, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size() % 4, 0u);
  const auto* frames = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t frameCount = bytes.size() / 4;

  size_t start = 0;
  while (start < frameCount && frames[2 * start] == 0 && frames[2 * start + 1] == 0) ++start;
  ASSERT_LT(start, frameCount) << "nothing but silence reached the output";
  size_t ringFramesOut = 0;
  for (size_t f = start; f < frameCount; ++f, ++ringFramesOut) {
    if (frames[2 * f] == 0 && frames[2 * f + 1] == 0) break;  // after stop
    const size_t expected = ringFramesOut % ringFrames;
    ASSERT_EQ(frames[2 * f], ring[2 * expected]) << "output frame " << f;
    ASSERT_EQ(frames[2 * f + 1], ring[2 * expected + 1]) << "output frame " << f;
  }
  EXPECT_EQ(ringFramesOut * 4, played);
  for (size_t f = start + ringFramesOut; f < frameCount; ++f) {
    ASSERT_EQ(frames[2 * f], 0) << "the ring played on after it was taken back";
  }
}

// The gain scales what reaches the output at once and leaves the ring alone; a pause holds
// the position (the output plays silence meanwhile) and the ring resumes at the very frame
// after the last one played.
TEST(SdlSoundDevice, GainScalesTheOutputAndAPauseHoldsThePosition) {
  const std::string capturePath = std::string(QUORREL_TEST_OUTPUT_DIR) + "/sdl_gain_pause.raw";
  std::filesystem::create_directories(QUORREL_TEST_OUTPUT_DIR);
  std::remove(capturePath.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capturePath.c_str(), 1);

  // Even values, so half of each is exact; none is silence.
  constexpr int ringFrames = 30000;
  std::vector<int16_t> ring(ringFrames * 2);
  for (int i = 0; i < ringFrames; ++i) {
    ring[2 * i] = int16_t(2 * (i % 16000) + 2);
    ring[2 * i + 1] = int16_t(-2 * (i % 16000) - 2);
  }
  const std::vector<int16_t> rendered = ring;
  uint32_t heldAt = 0, heldLater = 0;
  {
    audio::SdlSoundDevice device;
    ASSERT_TRUE(device.open(44100)) << SDL_GetError();
    device.play(ring.data(), ringFrames * 4);
    while (device.position() < 8000u * 4) SDL_Delay(2);
    device.setOutputGain(0.5f);
    while (device.position() < 16000u * 4) SDL_Delay(2);
    device.setPaused(true);
    heldAt = device.position();
    SDL_Delay(250);
    heldLater = device.position();
    device.setPaused(false);
    while (device.position() < 40000u * 4) SDL_Delay(2);
    device.stop();
    device.close();
  }
  EXPECT_EQ(heldLater, heldAt) << "the position moved while paused";
  EXPECT_EQ(ring, rendered) << "the ring's bytes changed";

  std::ifstream file(capturePath, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto* frames = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t frameCount = bytes.size() / 4;
  size_t next = 0;           // the ring frame the output should play next
  size_t silentRun = 0, longestSilence = 0;
  bool halved = false;
  for (size_t f = 0; f < frameCount && next < 40000; ++f) {
    if (frames[2 * f] == 0 && frames[2 * f + 1] == 0) {
      longestSilence = std::max(longestSilence, ++silentRun);
      continue;
    }
    silentRun = 0;
    const int16_t full = ring[2 * (next % ringFrames)];
    // Full gain until the change, half from then on; never back.
    if (!halved && frames[2 * f] != full) halved = true;
    ASSERT_EQ(frames[2 * f], halved ? full / 2 : full) << "output frame " << f << ", ring frame " << next;
    ASSERT_EQ(frames[2 * f + 1], -frames[2 * f]) << "output frame " << f;
    ++next;
  }
  EXPECT_EQ(next, 40000u) << "the output did not play the ring on after the pause";
  EXPECT_TRUE(halved);
  EXPECT_GE(longestSilence, 44100u / 5) << "the pause was not silent for its 250 ms";
}

// The place in the ring follows the byte counter's changes, which stay right through its
// wraps at 2^32 bytes; the counter itself, taken modulo the ring, would jump at each wrap
// (2^32 is no whole number of rings). A 64-bit count of all that played tells the true
// place; the device sees only the low 32 bits, once every 2.7 hours here.
TEST(SdlSoundDevice, FindsItsPlaceInTheRingAcrossTheCountersWraps) {
  constexpr uint32_t ringBytes = 2 * 44100 * 4;
  constexpr uint64_t wrap = uint64_t{1} << 32;
  const uint64_t steps[] = {1'700'000'000, 1'700'000'000, wrap - 3'400'000'000 % wrap, 1,
                            ringBytes,     wrap - 1,      4'000'000'000, 123'456'789,
                            2'999'999'999, 3'000'000'001};
  uint64_t total = 0;
  uint32_t place = 0;
  for (const uint64_t step : steps) {
    const auto countThen = static_cast<uint32_t>(total);
    total += step;
    place = audio::SdlSoundDevice::ringPlaceAt(place, countThen, static_cast<uint32_t>(total), ringBytes);
    ASSERT_EQ(place, total % ringBytes) << "after " << total << " bytes";
  }
  EXPECT_GE(total / wrap, 3u) << "fewer than three wraps were crossed";
}

// SDL's disk driver loses its output when a write fails, as on /dev/full: the output goes
// away mid-song. The loss is reported once (though /dev/full is opened again and lost again
// in between), the position goes on with the clock, and once an output can be had again it
// plays on from the ring where the clock has got to: in time, as if it had never stopped.
// The byte counter starts half a second before its wrap, which it passes while the output
// is gone, as it would 6 h 45 min into the song.
TEST(SdlSoundDevice, PlaysOnInTimeAfterTheOutputGoesAndComesBack) {
  namespace fs = std::filesystem;
  using Clock = std::chrono::steady_clock;
  const fs::path folder = QUORREL_TEST_OUTPUT_DIR;
  fs::create_directories(folder);
  const fs::path output = folder / "sound_output", capture = folder / "sound_after_loss.raw";
  fs::remove(output);
  fs::remove(capture);
  fs::create_symlink("/dev/full", output);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);

  // Three seconds, every frame telling its place in the ring.
  constexpr int ringFrames = 3 * 44100;
  std::vector<int16_t> ring(ringFrames * 2);
  for (int i = 0; i < ringFrames; ++i) {
    ring[2 * i] = int16_t(i % 30000 + 1);
    ring[2 * i + 1] = int16_t(i / 30000 + 1);
  }
  constexpr uint32_t startCount = 0u - 44100u * 4u / 2u;
  const auto secondsPlayed = [](uint32_t bytes) { return (bytes - startCount) / 4 / 44100.0; };
  const auto waitFor = [](auto done, int milliseconds) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && Clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  };

  std::atomic<int> reports{0};
  audio::SdlSoundDevice device;
  device.setLossReport([](void* count) { static_cast<std::atomic<int>*>(count)->fetch_add(1); },
                       &reports);
  ASSERT_TRUE(device.open(44100)) << SDL_GetError();
  device.startCountingAt(startCount);
  const Clock::time_point start = Clock::now();
  device.play(ring.data(), ringFrames * 4);
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  ASSERT_TRUE(waitFor([&] { return device.outputLost(); }, 2000))
      << "the failed writes did not lose the output";

  // While the output is gone the position follows the clock. It is compared over the gap
  // itself: before the loss it followed what the output took, which a loaded machine's
  // file output lets fall behind the clock.
  const double playedAtLoss = secondsPlayed(device.position()), lostAt = elapsed();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_NEAR(secondsPlayed(device.position()) - playedAtLoss, elapsed() - lostAt, 0.05)
      << "the position while the output is gone";

  // An output can be had again.
  std::ofstream(capture.c_str()).close();
  fs::create_symlink(capture, folder / "sound_output.next");
  fs::rename(folder / "sound_output.next", output);
  ASSERT_TRUE(waitFor([&] { return !device.outputLost(); }, 3000))
      << "the output was not opened again";
  const double backAt = secondsPlayed(device.position());
  EXPECT_LT(device.position(), startCount) << "the counter did not wrap while the output was gone";
  // A tenth of a second of the new output, however slowly a loaded machine writes it.
  waitFor([&] { return fs::file_size(capture) >= 8820u * 4u; }, 3000);
  device.stop();
  device.close();
  EXPECT_EQ(reports.load(), 1);

  std::ifstream file(capture, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto* frames = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t frameCount = bytes.size() / 4;
  size_t first = 0;
  while (first < frameCount && frames[2 * first] == 0) ++first;
  ASSERT_LT(first + 4410, frameCount) << "less than 0.1 s reached the new output";
  const auto placeInRing = [&](size_t f) {
    return (frames[2 * f + 1] - 1) * 30000 + frames[2 * f] - 1;
  };
  const int resumedAt = placeInRing(first);
  EXPECT_NEAR(resumedAt / 44100.0, std::fmod(backAt, 3.0), 0.1) << "the music came back where the clock had got to";
  for (size_t f = first; f < first + 4410; ++f) {
    ASSERT_EQ(placeInRing(f), (resumedAt + int(f - first)) % ringFrames) << "output frame " << f;
  }
}

}  // namespace
