#include "tools/common/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ProgressText, ShowsShareAmountSpeedAndTimeLeft) {
  struct Case {
    ProgressUnit unit;
    int64_t done;
    int64_t total;
    int64_t perSecond;
    double elapsed;
    const char* text;
  };
  const Case cases[] = {
      // Nothing done, or no time gone by: neither speed nor time left is known.
      {ProgressUnit::kFrames, 0, 600, 60, 0.0, "  0% 0/600 frames, --x realtime, --:-- left"},
      {ProgressUnit::kFrames, 30, 600, 60, 0.0, "  5% 30/600 frames, --x realtime, --:-- left"},
      // 120 frames, 2 s of picture, in 4 s: half real time, 4 s of picture left take 8 s.
      {ProgressUnit::kFrames, 120, 360, 60, 4.0, " 33% 120/360 frames, 0.50x realtime, 0:08 left"},
      // The share is rounded down: 99.9% is not yet 100%.
      {ProgressUnit::kFrames, 5994, 6000, 60, 100.0,
       " 99% 5994/6000 frames, 1.00x realtime, 0:01 left"},
      {ProgressUnit::kFrames, 6000, 6000, 60, 100.0,
       "100% 6000/6000 frames, 1.00x realtime, 0:00 left"},
      // A part of a second left is a whole one; from an hour on, hours are shown.
      {ProgressUnit::kFrames, 1, 216000, 60, 1.0,
       "  0% 1/216000 frames, 0.02x realtime, 59:59:59 left"},
      {ProgressUnit::kFrames, 1000, 7000, 60, 10.0,
       " 14% 1000/7000 frames, 1.67x realtime, 1:00 left"},
      // Sound: seconds of sound to one decimal, speeds of tens and hundreds with fewer decimals.
      {ProgressUnit::kSoundSeconds, 441000, 1940400, 44100, 0.5,
       " 22% 10.0/44.0 s, 20.0x realtime, 0:02 left"},
      {ProgressUnit::kSoundSeconds, 1940400, 1940400, 44100, 0.2,
       "100% 44.0/44.0 s, 220x realtime, 0:00 left"},
      {ProgressUnit::kSoundSeconds, 24000, 48000, 48000, 0.25,
       " 50% 0.5/1.0 s, 2.00x realtime, 0:01 left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressText(c.unit, c.done, c.total, c.perSecond, c.elapsed), c.text);
  }
}

// The line drawn into a file, by a clock the test sets.
class ProgressLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override { std::fclose(file_); }

  std::string written() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
      text.push_back(static_cast<char>(c));
    return text;
  }
  ProgressLine::Clock clock() {
    return [this] { return now_; };
  }
#ifdef _WIN32
  static constexpr const char* kClear = "";
#else
  static constexpr const char* kClear = "\033[K";
#endif

  std::FILE* file_ = nullptr;
  int64_t now_ = 1000;
};

TEST_F(ProgressLineTest, ShowsAfterItsDelayAtMostTenTimesASecondAndEndsTheLine) {
  ProgressLine line({.unit = ProgressUnit::kFrames,
                     .total = 600,
                     .unitsPerSecond = 60,
                     .delayMs = 10000,
                     .shown = true},
                    file_, clock());
  now_ += 9999;
  line.update(300);
  EXPECT_EQ(written(), "") << "before its delay";
  now_ += 1;
  line.update(300);
  const std::string first =
      std::string("\r") + " 50% 300/600 frames, 0.50x realtime, 0:10 left" + kClear;
  EXPECT_EQ(written(), first);
  now_ += 99;
  line.update(360);
  EXPECT_EQ(written(), first) << "redrawn within 100 ms";
  now_ += 1;
  line.update(420);
  now_ += 50;
  line.update(600);
  line.finish();
  line.finish();
  EXPECT_EQ(written(), first + "\r" + " 70% 420/600 frames, 0.69x realtime, 0:05 left" + kClear +
                           "\r" + "100% 600/600 frames, 0.99x realtime, 0:00 left" + kClear + "\n");
}

TEST_F(ProgressLineTest, ARunShorterThanItsDelayOrNotShownWritesNothing) {
  for (const bool shown : {true, false}) {
    ProgressLine line({.unit = ProgressUnit::kSoundSeconds,
                       .total = 44100,
                       .unitsPerSecond = 44100,
                       .delayMs = shown ? 10000 : 0,
                       .shown = shown},
                      file_, clock());
    for (int step = 1; step <= 10; ++step) {
      now_ += 500;
      line.update(step * 4410);
    }
    line.finish();
    EXPECT_EQ(written(), "") << (shown ? "shorter than its delay" : "not shown");
  }
}

}  // namespace
