#include "intro/frame_pacer.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr int64_t kStepsPerSecond = FramePacer::kStepsPerSecond;
// Steps count as due this much before their time. Refreshes at a whole multiple of
// 60 Hz then land well clear of the step times (a tenth of a step away at 60, 120, 180
// and 240 Hz) instead of on them, where a timestamp a few microseconds early would hold
// a step back for a whole refresh and run two on the next.
constexpr int64_t kEarlyMicroseconds = kMicrosecondsPerSecond / kStepsPerSecond / 10;
constexpr int64_t kStallSteps =
    FramePacer::kStallMicroseconds * kStepsPerSecond / kMicrosecondsPerSecond;
// Vsync presenting holds a step for a refresh more, or one less, once the picture stands
// this far from the schedule: three quarters of a step, so that at 60 Hz, where the
// correction is a whole step, the picture lands a quarter of a step on the other side and
// the jitter of a present's return cannot swing it back.
constexpr int64_t kDriftMicroseconds = kMicrosecondsPerSecond / kStepsPerSecond * 3 / 4;
// A refresh counts as a whole multiple of 60 Hz within 1/200 of it.
constexpr int64_t kRefreshToleranceDivisor = 200;
// Presents are judged in runs this long: long enough that the jitter of single presents
// cannot move the measured refresh rate by a tenth of the tolerance.
constexpr int64_t kJudgedRunMicroseconds = 500'000;
// Runs in a row that missed a tenth of the refreshes before presenting stops counting them:
// the machine cannot present at the screen's rate, or the screen is being throttled.
constexpr int32_t kSlowRunsAllowed = 3;

const char* modeName(PacingMode mode) {
  return mode == PacingMode::vsync ? "vsync" : "clock";
}

}  // namespace

std::string describePacing(const PacingStats& stats) {
  const double seconds = static_cast<double>(stats.microseconds) / kMicrosecondsPerSecond;
  const double rate = seconds > 0 ? static_cast<double>(stats.steps) / seconds : 0.0;
  char refresh[32] = "unknown";
  if (stats.refreshHz > 0)
    std::snprintf(refresh, sizeof refresh, "%d Hz", static_cast<int>(stats.refreshHz));
  char line[160];
  std::snprintf(line, sizeof line,
                "%lld steps in %.2f s = %.2f steps/s, refresh %s, pacing %s, %lld skipped",
                static_cast<long long>(stats.steps), seconds, rate, refresh, modeName(stats.mode),
                static_cast<long long>(stats.skippedSteps));
  return line;
}

void FramePacer::startSchedule(int64_t nowMicroseconds) {
  started_ = true;
  startMicroseconds_ = nowMicroseconds;
  stepsRun_ = 1;
  flips_ = 0;
  flipsCounted_ = true;
  anchorPending_ = true;
}

int32_t FramePacer::stepsDue(int64_t nowMicroseconds) {
  if (!started_ || nowMicroseconds < startMicroseconds_) {
    startSchedule(nowMicroseconds);
    return 1;
  }
  // Step k is due at start + k / 60 s; the product is exact, so the hour's last step is
  // as punctual as the first.
  const int64_t elapsed = nowMicroseconds - startMicroseconds_ + kEarlyMicroseconds;
  const int64_t stepsDueByNow = elapsed * kStepsPerSecond / kMicrosecondsPerSecond + 1;
  const int64_t behind = stepsDueByNow - stepsRun_;
  if (behind > kStallSteps) {
    started_ = false;
    return stepsDue(nowMicroseconds);
  }
  if (behind <= 0) return 0;  // asked again within the same step
  stepsRun_ = stepsDueByNow;
  // Steps by the clock: vsync presenting takes its count of refreshes from here.
  flipsCounted_ = false;
  anchorPending_ = false;
  return static_cast<int32_t>(behind);
}

int64_t FramePacer::nextStepMicroseconds() const {
  // Step stepsRun_ (counted from 0) is the next; the first microsecond stepsDue hands it out.
  const int64_t due = (stepsRun_ * kMicrosecondsPerSecond + kStepsPerSecond - 1) / kStepsPerSecond;
  return startMicroseconds_ + due - kEarlyMicroseconds;
}

void FramePacer::useScreen(const ScreenTiming& timing) {
  refreshHz_ = timing.refreshHz > 0 ? timing.refreshHz : 0;
  const int32_t multiple = (refreshHz_ + kStepsPerSecond / 2) / kStepsPerSecond;
  const int64_t nearest = int64_t{multiple} * kStepsPerSecond;
  const bool wholeMultiple =
      multiple >= 1 && std::llabs(refreshHz_ - nearest) * kRefreshToleranceDivisor <= nearest;
  mode_ = timing.vsync && wholeMultiple ? PacingMode::vsync : PacingMode::clock;
  refreshesPerStep_ = multiple >= 1 ? multiple : 1;
  flipsCounted_ = false;
  judgedFlips_ = -kWarmUpFlips;
  slowRuns_ = 0;
}

int32_t FramePacer::stepsBeforeFlip(int64_t nowMicroseconds) {
  if (!started_ || nowMicroseconds < startMicroseconds_) {
    startSchedule(nowMicroseconds);
    return 1;
  }
  const int64_t perStep = refreshesPerStep_;
  const int64_t flipsPerSecond = kStepsPerSecond * perStep;
  // The first present has just returned, at the refresh that showed it: the schedule counts
  // from there, so that every later present's return lines up with its refresh.
  if (anchorPending_ && flipsCounted_) {
    startMicroseconds_ = nowMicroseconds - flips_ * kMicrosecondsPerSecond / flipsPerSecond;
    anchorPending_ = false;
  }
  // Back from steps by the clock: the picture's place in refreshes follows from its steps.
  if (!flipsCounted_) {
    flips_ = (stepsRun_ - 1) * perStep;
    flipsCounted_ = true;
  }
  // How far the picture (the present that has just returned) stands ahead of the schedule.
  const int64_t lead =
      flips_ * kMicrosecondsPerSecond / flipsPerSecond - (nowMicroseconds - startMicroseconds_);
  if (lead < -kStallMicroseconds) {
    startSchedule(nowMicroseconds);
    return 1;
  }
  int64_t advance = 1;
  if (lead > kDriftMicroseconds) advance = 0;   // a fast screen: show this step once more
  if (lead < -kDriftMicroseconds) advance = 2;  // a slow one: the next step a refresh early
  flips_ += advance;
  const int64_t steps = flips_ / perStep + 1 - stepsRun_;
  stepsRun_ += steps;
  return static_cast<int32_t>(steps);
}

void FramePacer::presented(int64_t nowMicroseconds, bool shown) {
  if (!shown) {
    flipsCounted_ = false;
    judgedFlips_ = -kWarmUpFlips;
    return;
  }
  if (mode_ == PacingMode::vsync) judgeFlip(nowMicroseconds);
}

// Whether presenting waits for the refresh: a run of presents is counted against the
// refreshes that fit into its time. More presents than refreshes cannot have waited (SDL
// and drivers claim vsync where there is none, or stand in for it with a coarse timer);
// refreshes that come at other than 60n Hz, or that the presents keep missing, are no
// ground for counting presents either. Each of these ends vsync presenting.
void FramePacer::judgeFlip(int64_t nowMicroseconds) {
  if (refreshHz_ <= 0) return;
  if (judgedFlips_ < 0) {
    judgedFlips_ += 1;
    if (judgedFlips_ == 0) judgeStartMicroseconds_ = nowMicroseconds;
    return;
  }
  judgedFlips_ += 1;
  const int64_t span = nowMicroseconds - judgeStartMicroseconds_;
  const int64_t refreshes =
      (span * refreshHz_ + kMicrosecondsPerSecond / 2) / kMicrosecondsPerSecond;
  bool waits = judgedFlips_ <= refreshes + 1;  // an early verdict on a screen that does not wait
  if (waits && span >= kJudgedRunMicroseconds) {
    const int64_t target = kStepsPerSecond * refreshesPerStep_;  // 60n Hz
    // refreshes / span against 60n, within the tolerance, in whole numbers.
    const int64_t offBy = std::llabs(refreshes * kMicrosecondsPerSecond - target * span);
    const bool onRate = offBy * kRefreshToleranceDivisor <= target * span;
    const bool slow = int64_t{judgedFlips_} * 10 < refreshes * 9;
    slowRuns_ = slow ? slowRuns_ + 1 : 0;
    waits = judgedFlips_ <= refreshes && onRate && slowRuns_ < kSlowRunsAllowed;
    judgeStartMicroseconds_ = nowMicroseconds;
    judgedFlips_ = 0;
  }
  if (!waits) mode_ = PacingMode::clock;
}

void runPacedLoop(FramePacer& pacer, PacedScreen& screen, PacingStats& stats) {
  stats = PacingStats{};
  bool showing = true;  // the last present reached the screen
  int64_t firstStep = 0;
  bool stepped = false;
  bool held = false;        // the last pass was paused
  int64_t heldSince = 0;    // when the pause began
  for (;;) {
    ScreenTiming timing;
    if (screen.screenChanged(timing)) {
      pacer.useScreen(timing);
      stats.refreshHz = timing.refreshHz;
    }
    const int64_t now = screen.nowMicroseconds();
    if (!stepped) firstStep = now;
    stepped = true;
    if (screen.paused()) {
      if (!held) heldSince = now;
      held = true;
      // The picture holds its step: shown again while the keys are watched, a step's time
      // apart. Paused presents are no measure of the screen's pacing.
      const PacedScreen::Presented outcome = screen.present();
      const int64_t after = screen.nowMicroseconds();
      if (outcome == PacedScreen::Presented::quit) {
        stats.microseconds = heldSince - firstStep;
        stats.mode = pacer.mode();
        return;
      }
      pacer.presented(after, false);
      screen.sleepUntil(after + kMicrosecondsPerSecond / kStepsPerSecond);
      continue;
    }
    if (held) {
      // Resumed: the schedule starts again from now, so the picture goes on from the step
      // it held instead of catching up with the pause; the pause is no part of the run's time.
      held = false;
      pacer.restart();
      firstStep += now - heldSince;
    }
    // Refreshes are counted only while presents reach the screen; otherwise the clock rules.
    const bool countFlips = showing && pacer.mode() == PacingMode::vsync;
    const int32_t steps = countFlips ? pacer.stepsBeforeFlip(now) : pacer.stepsDue(now);
    if (steps > 0) screen.runSteps(steps);

    const PacedScreen::Presented outcome = screen.present();
    const int64_t after = screen.nowMicroseconds();
    // The steps of the pass that saw the quit were never meant for the screen.
    if (outcome == PacedScreen::Presented::quit) {
      stats.microseconds = after - firstStep;
      stats.mode = pacer.mode();
      return;
    }
    stats.steps += steps;
    showing = outcome == PacedScreen::Presented::shown;
    // A present shows the last step run; the ones before it were never on screen.
    if (steps > 0) stats.skippedSteps += showing ? steps - 1 : steps;
    pacer.presented(after, showing);
    // Vsync presents wait for the screen; anything else waits for the next step.
    if (!showing || pacer.mode() == PacingMode::clock)
      screen.sleepUntil(pacer.nextStepMicroseconds());
  }
}
