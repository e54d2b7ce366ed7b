#include "intro/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000;

struct Screen {
  double hz;
  int64_t jitterMicroseconds;  // each refresh's timestamp off by up to this much either way
};

// A simulated screen: refreshes at `hz` from time 0, with a reproducible jitter on each
// timestamp, the pacer asked once per refresh. Records how many refreshes each step was
// the one on screen.
struct PacedRun {
  std::vector<int32_t> refreshesShown;  // by step number
  int64_t steps = 0;
  int64_t worstLagSteps = 0;  // largest distance from 60 steps per second of elapsed time

  PacedRun(Screen screen, int64_t duration) {
    intro::FramePacer pacer;
    uint32_t noise = 12345;
    const auto refreshCount =
        static_cast<int64_t>(std::ceil(screen.hz * static_cast<double>(duration) / kSecond));
    for (int64_t i = 0; i < refreshCount; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const int64_t jitter =
          screen.jitterMicroseconds == 0
              ? 0
              : static_cast<int64_t>(noise >> 8) % (2 * screen.jitterMicroseconds + 1) -
                    screen.jitterMicroseconds;
      const auto now = std::llround(static_cast<double>(i) * kSecond / screen.hz) + jitter;
      steps += pacer.stepsDue(now);
      if (refreshesShown.size() < static_cast<size_t>(steps)) refreshesShown.resize(steps, 0);
      refreshesShown[steps - 1] += 1;
      const int64_t ideal = now * intro::FramePacer::kStepsPerSecond / kSecond + 1;
      worstLagSteps = std::max(worstLagSteps, std::abs(steps - ideal));
    }
  }
};

// clang-format off
const Screen kScreens[] = {
    {50, 0}, {59.94, 0}, {60, 0}, {75, 0}, {120, 0}, {144, 0}, {165, 0}, {240, 0},
    // Browsers coarsen their timestamps and vsync wobbles a little.
    {60, 300}, {120, 300}, {144, 300}, {240, 300},
};
// clang-format on

TEST(FramePacer, RunsSixtyStepsPerSecondOnEveryScreen) {
  for (const Screen& screen : kScreens) {
    PacedRun run(screen, 10 * kSecond);
    EXPECT_NEAR(run.steps, 600, 1) << screen.hz << " Hz";
  }
}

TEST(FramePacer, ShowsEachStepForAsEvenAShareOfRefreshesAsTheScreenAllows) {
  for (const Screen& screen : kScreens) {
    PacedRun run(screen, 10 * kSecond);
    const auto fewest = static_cast<int32_t>(std::floor(screen.hz / 60));
    const auto most = static_cast<int32_t>(std::ceil(screen.hz / 60));
    // The last step may still be on screen when the run ends.
    for (size_t step = 0; step + 1 < run.refreshesShown.size(); ++step) {
      const int32_t shown = run.refreshesShown[step];
      ASSERT_TRUE(shown == fewest || shown == most)
          << screen.hz << " Hz: step " << step << " shown for " << shown << " refreshes";
    }
  }
}

TEST(FramePacer, DoesNotDriftOverAnHour) {
  for (const Screen& screen : kScreens) {
    PacedRun run(screen, 3600 * kSecond);
    EXPECT_NEAR(run.steps, 3600 * 60, 1) << screen.hz << " Hz";
    EXPECT_LE(run.worstLagSteps, 1) << screen.hz << " Hz";
  }
}

TEST(FramePacer, StartsAgainFromNowAfterAStallButCatchesUpAShortDelay) {
  struct Case {
    const char* name;
    int64_t gap;            // time from the last refresh to the next call
    int32_t stepsAfterGap;  // what the next call answers
  };
  const Case cases[] = {
      {"a 3 s stall restarts", 3 * kSecond, 1},
      {"a 100 ms hiccup is caught up", 100'000, 6},
      {"a clock that went back restarts", -2 * kSecond, 1},
  };
  for (const Case& c : cases) {
    intro::FramePacer pacer;
    int64_t now = 10 * kSecond;
    for (int i = 0; i < 60; ++i, now += kSecond / 60) pacer.stepsDue(now);
    now -= kSecond / 60;
    now += c.gap;
    EXPECT_EQ(pacer.stepsDue(now), c.stepsAfterGap) << c.name;
    // Then one second more at 60 Hz runs 60 steps, whatever happened before.
    const int64_t before = pacer.stepsSinceStart();
    for (int i = 0; i < 60; ++i) {
      now += kSecond / 60;
      pacer.stepsDue(now);
    }
    EXPECT_NEAR(pacer.stepsSinceStart() - before, 60, 1) << c.name;
  }
}

TEST(FramePacer, RestartBeginsANewScheduleAtTheNextCall) {
  intro::FramePacer pacer;
  EXPECT_EQ(pacer.stepsDue(0), 1);
  EXPECT_EQ(pacer.stepsDue(kSecond / 60), 1);
  EXPECT_EQ(pacer.stepsDue(kSecond / 60), 0) << "asked twice within one step";
  pacer.restart();
  EXPECT_EQ(pacer.stepsDue(kSecond / 20), 1)
      << "a resumed picture shows one step, not the ones it missed";
  EXPECT_EQ(pacer.stepsSinceStart(), 1);
  EXPECT_EQ(pacer.stepsDue(kSecond / 20 + kSecond / 60), 1);
}

// --- Presenting through the frame loop by the clock on a simulated screen ---

constexpr int64_t kMusicFramesPerSecond = 44100;
constexpr int64_t kMusicFramesPerStep = kMusicFramesPerSecond / intro::FramePacer::kStepsPerSecond;  // 735

struct ScreenModel {
  double hz;           // the real refresh rate
  int32_t reportedHz;  // what the platform says, in whole hertz as SDL does
  bool claimsVsync;    // what the platform says about presenting
  bool waits;          // whether presenting really waits for the next refresh
};

// A simulated clock and screen. The screen refreshes at hz from time 0, and the program
// starts 5 ms later (no screen refreshes in step with a program's start); a present is
// latched at the first refresh after it and, where presenting waits, returns a little
// after that refresh (with a reproducible jitter); otherwise it returns at once. Each step
// costs a millisecond of rendering. Records how many refreshes showed each step and how
// far the picture's steps move from the music, which plays 44,100 frames per simulated
// second from time 0. Stalls (a present that does not return) and a hidden window can be
// put anywhere.
class SimulatedScreen final : public intro::PacedScreen {
 public:
  SimulatedScreen(const ScreenModel& model, int64_t duration)
      : model_(model), duration_(duration) {}

  int32_t queuedPresents = 0;  // the first presents return at once, as a driver fills its queue
  int64_t stallAt = -1;        // the first present at or after this time takes stallFor
  int64_t stallFor = 0;
  int64_t hiddenFrom = -1, hiddenUntil = -1;  // presents in between are not shown

  std::vector<int32_t> refreshesShown;  // by step, counted from 0
  int64_t steps = 0;  // up to the last present; the pass that sees the end is not counted
  int64_t presents = 0;
  int64_t hiddenPresents = 0;
  std::vector<std::pair<int64_t, int32_t>> stepsRunAt;  // (time, steps) of every runSteps
  double driftFrom = 0;        // steps ahead of the music at the first present after a second
  double worstDriftSteps = 0;  // the largest change of that since

  int64_t nowMicroseconds() override { return now_; }
  void sleepUntil(int64_t microseconds) override { advanceTo(std::max(now_, microseconds)); }
  bool screenChanged(display::ScreenTiming& timing) override {
    if (timingReported_) return false;
    timingReported_ = true;
    timing = display::ScreenTiming{model_.reportedHz, model_.claimsVsync};
    return true;
  }
  void runSteps(int32_t count) override {
    stepsRunAt.emplace_back(now_, count);
    stepsRun_ += count;
    advanceTo(now_ + 1000 * count);
  }
  Presented present() override {
    if (now_ >= duration_) return Presented::kQuit;
    steps = stepsRun_;
    noteDrift();
    ++presents;
    if (now_ >= hiddenFrom && now_ < hiddenUntil) {
      ++hiddenPresents;
      return Presented::kNotShown;
    }
    pendingStep_ = steps - 1;
    pendingSince_ = now_;
    int64_t returns = now_ + 300;
    if (model_.waits && queuedPresents > 0) {
      --queuedPresents;
    } else if (model_.waits) {
      noise_ = noise_ * 1664525u + 1013904223u;
      returns = refreshTime(refreshAfter(now_)) + 20 + static_cast<int64_t>(noise_ >> 8) % 500;
    }
    if (stallAt >= 0 && now_ >= stallAt) {
      returns += stallFor;
      stallAt = -1;
    }
    advanceTo(returns);
    return Presented::kShown;
  }

 private:
  int64_t refreshTime(int64_t index) const {
    return std::llround(static_cast<double>(index) * kSecond / model_.hz);
  }
  // The first refresh strictly after time t.
  int64_t refreshAfter(int64_t t) const {
    auto index = static_cast<int64_t>(static_cast<double>(t) * model_.hz / kSecond);
    while (refreshTime(index) <= t) ++index;
    while (index > 0 && refreshTime(index - 1) > t) --index;
    return index;
  }
  void advanceTo(int64_t t) {
    for (int64_t r = refreshAfter(now_); refreshTime(r) <= t; ++r) {
      if (pendingStep_ >= 0 && pendingSince_ < refreshTime(r)) {
        onScreen_ = pendingStep_;
        pendingStep_ = -1;
      }
      if (onScreen_ < 0) continue;
      if (refreshesShown.size() <= static_cast<size_t>(onScreen_))
        refreshesShown.resize(onScreen_ + 1, 0);
      refreshesShown[onScreen_] += 1;
    }
    now_ = t;
  }
  void noteDrift() {
    const double musicSteps =
        static_cast<double>(now_ * kMusicFramesPerSecond / kSecond) / kMusicFramesPerStep;
    const double ahead = static_cast<double>(steps) - musicSteps;
    if (now_ < kSecond) return;
    if (!driftNoted_) {
      driftFrom = ahead;
      driftNoted_ = true;
    }
    worstDriftSteps = std::max(worstDriftSteps, std::abs(ahead - driftFrom));
  }

  ScreenModel model_;
  int64_t duration_;
  int64_t now_ = 5000;
  int64_t stepsRun_ = 0;
  uint32_t noise_ = 12345;
  bool timingReported_ = false;
  bool driftNoted_ = false;
  int64_t pendingStep_ = -1;  // presented, waiting for its refresh
  int64_t pendingSince_ = 0;
  int64_t onScreen_ = -1;  // the step the screen shows
};

struct PresentedRun {
  SimulatedScreen screen;
  intro::PacingStats stats;
  PresentedRun(const ScreenModel& model, int64_t duration) : screen(model, duration) {}
  void run() {
    intro::FramePacer pacer;
    intro::runFrameLoop(screen, intro::Pacing::kClock, pacer, stats);
  }
};

std::string describe(const ScreenModel& model) {
  return std::to_string(model.hz) + " Hz" + (model.waits ? ", vsync waits" : ", no vsync") +
         (model.claimsVsync && !model.waits ? " (claimed)" : "");
}

// clang-format off
const ScreenModel kPresentedScreens[] = {
    // Presenting waits for the refresh.
    {50, 50, true, true}, {59.94, 60, true, true}, {60, 60, true, true}, {75, 75, true, true},
    {120, 120, true, true}, {144, 144, true, true}, {165, 165, true, true}, {240, 240, true, true},
    // It does not.
    {50, 50, false, false}, {59.94, 60, false, false}, {60, 60, false, false}, {75, 75, false, false},
    {120, 120, false, false}, {144, 144, false, false}, {165, 165, false, false}, {240, 240, false, false},
};
// clang-format on

// The refreshes at a whole multiple of 60 Hz (within half a percent) where presenting
// waits are counted; everything else follows the clock.
intro::PacingMode expectedMode(const ScreenModel& model) {
  const double multiple = std::round(model.hz / 60);
  const bool wholeMultiple =
      multiple >= 1 && std::abs(model.hz - 60 * multiple) <= 0.005 * 60 * multiple;
  return model.waits && wholeMultiple ? intro::PacingMode::kVsync : intro::PacingMode::kClock;
}

TEST(PacedLoop, RunsSixtyStepsPerSecondShowingEachForAsManyRefreshesAsTheScreenAllows) {
  for (const ScreenModel& model : kPresentedScreens) {
    PresentedRun run(model, 10 * kSecond);
    run.run();
    EXPECT_NEAR(run.screen.steps, 600, 1) << describe(model);
    EXPECT_EQ(run.stats.mode, expectedMode(model)) << describe(model);
    EXPECT_EQ(run.stats.steps, run.screen.steps) << describe(model);
    const auto fewest = static_cast<int32_t>(std::floor(model.hz / 60));
    const auto most = static_cast<int32_t>(std::ceil(model.hz / 60));
    const std::vector<int32_t>& shown = run.screen.refreshesShown;
    // The last step may still be on screen when the run ends.
    for (size_t step = 0; step + 1 < shown.size(); ++step) {
      ASSERT_TRUE(shown[step] == fewest || shown[step] == most)
          << describe(model) << ": step " << step << " shown for " << shown[step] << " refreshes";
    }
  }
}

TEST(PacedLoop, KeepsPictureAndMusicTogetherOverAnHour) {
  for (const ScreenModel& model : kPresentedScreens) {
    PresentedRun run(model, 3600 * kSecond);
    run.run();
    EXPECT_NEAR(run.screen.steps, 3600 * 60, 1) << describe(model);
    EXPECT_LE(run.screen.worstDriftSteps, 1.0) << describe(model);
  }
}

// SDL claims vsync for renderers that cannot wait, and stands in for it with a timer of
// whole milliseconds (16 ms at 60 Hz): presents that come quicker than the refresh, or at a
// rate off 60n Hz, end vsync presenting within a second.
TEST(PacedLoop, FallsBackOnTheClockWhereClaimedVsyncDoesNotWait) {
  const ScreenModel models[] = {
      {60, 60, true, false}, {120, 120, true, false}, {62.5, 60, true, true}};
  for (const ScreenModel& model : models) {
    PresentedRun run(model, 10 * kSecond);
    run.run();
    EXPECT_EQ(run.stats.mode, intro::PacingMode::kClock) << model.hz;
    EXPECT_NEAR(run.screen.steps, 600, 1) << model.hz;
    // Presents beyond one per step and the judging second would mean counting went on.
    EXPECT_LT(run.screen.presents, 600 + 2 * model.hz) << model.hz;
  }
}

// Drivers queue a few frames: the first presents return at once, the later ones a refresh
// apart. That is no ground for giving up vsync presenting.
TEST(PacedLoop, CountsRefreshesWhereTheFirstPresentsFillADriversQueue) {
  for (const ScreenModel& model : {ScreenModel{60, 60, true, true}, ScreenModel{120, 120, true, true},
                                   ScreenModel{240, 240, true, true}}) {
    PresentedRun run(model, 10 * kSecond);
    run.screen.queuedPresents = 3;
    run.run();
    EXPECT_EQ(run.stats.mode, intro::PacingMode::kVsync) << describe(model);
    EXPECT_NEAR(run.screen.steps, 600, 1) << describe(model);
    const std::vector<int32_t>& shown = run.screen.refreshesShown;
    const auto perStep = static_cast<int32_t>(model.hz / 60);
    for (size_t step = 60; step + 1 < shown.size(); ++step) {
      ASSERT_EQ(shown[step], perStep) << describe(model) << ": step " << step;
    }
  }
}

TEST(PacedLoop, StartsAgainFromNowAfterAThreeSecondStall) {
  for (const ScreenModel& model :
       {ScreenModel{60, 60, true, true}, ScreenModel{144, 144, true, true},
        ScreenModel{144, 144, false, false}}) {
    PresentedRun run(model, 10 * kSecond);
    run.screen.stallAt = 5 * kSecond;
    run.screen.stallFor = 3 * kSecond;
    run.run();
    // The first steps after the stall: one, not the 180 it missed.
    const auto& runs = run.screen.stepsRunAt;
    const auto after = std::find_if(runs.begin(), runs.end(),
                                    [](const auto& r) { return r.first >= 8 * kSecond; });
    ASSERT_NE(after, runs.end());
    EXPECT_EQ(after->second, 1) << describe(model);
    // Then 60 steps in each second, as before it.
    int64_t lastSecond = 0;
    for (const auto& [time, count] : runs) lastSecond += time >= 9 * kSecond ? count : 0;
    EXPECT_NEAR(lastSecond, 60, 1) << describe(model);
    EXPECT_NEAR(run.screen.steps, 600 - 180, 2) << describe(model);
  }
}

// Hidden, the picture neither races (a present that returns at once) nor stops: its steps
// follow the clock, and it is back on the schedule when it shows again.
TEST(PacedLoop, KeepsTimeWhileHidden) {
  for (const ScreenModel& model :
       {ScreenModel{60, 60, true, true}, ScreenModel{144, 144, true, true}}) {
    PresentedRun run(model, 10 * kSecond);
    run.screen.hiddenFrom = 3 * kSecond;
    run.screen.hiddenUntil = 6 * kSecond;
    run.run();
    EXPECT_NEAR(run.screen.steps, 600, 1) << describe(model);
    EXPECT_NEAR(run.screen.hiddenPresents, 180, 2) << describe(model);
    EXPECT_LE(run.screen.worstDriftSteps, 1.0) << describe(model);
    EXPECT_NEAR(run.stats.skippedSteps, 180, 2) << "hidden steps are never shown";
  }
}

TEST(PacedLoop, ReportsItsFiguresInOneLine) {
  intro::PacingStats stats;
  stats.steps = 600;
  stats.microseconds = 10 * kSecond;
  stats.refreshHz = 144;
  stats.mode = intro::PacingMode::kClock;
  EXPECT_EQ(intro::describePacing(stats),
            "600 steps in 10.00 s = 60.00 steps/s, refresh 144 Hz, pacing clock, 0 skipped");
  stats = intro::PacingStats{};
  stats.steps = 1;
  stats.skippedSteps = 3;
  stats.mode = intro::PacingMode::kVsync;
  EXPECT_EQ(intro::describePacing(stats),
            "1 steps in 0.00 s = 0.00 steps/s, refresh unknown, pacing vsync, 3 skipped");
}

}  // namespace
