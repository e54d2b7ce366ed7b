#include "intro/frame_pacer.h"

#include <cstdio>
#include <cstdlib>

namespace intro {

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
  return mode == PacingMode::kVsync ? "vsync" : "clock";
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

void FramePacer::useScreen(const display::ScreenTiming& timing) {
  refreshHz_ = timing.refreshHz > 0 ? timing.refreshHz : 0;
  const int32_t multiple = (refreshHz_ + kStepsPerSecond / 2) / kStepsPerSecond;
  const int64_t nearest = int64_t{multiple} * kStepsPerSecond;
  const bool wholeMultiple =
      multiple >= 1 && std::llabs(refreshHz_ - nearest) * kRefreshToleranceDivisor <= nearest;
  mode_ = timing.vsync && wholeMultiple ? PacingMode::kVsync : PacingMode::kClock;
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
  if (mode_ == PacingMode::kVsync) judgeFlip(nowMicroseconds);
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
  if (!waits) mode_ = PacingMode::kClock;
}

namespace {

using Presented = PacedScreen::Presented;

bool endsTheLoop(Presented outcome) {
  return outcome == Presented::kQuit || outcome == Presented::kWindowRequested;
}

// What the frame loop keeps from one pass to the next. Each pass is one of three kinds:
// one step per flip, the steps due by the clock, or paused.
struct LoopState {
  bool showing = true;     // the last present reached the screen
  int64_t firstStep = 0;   // when the run's first pass began (clock pacing)
  bool stepped = false;    // a pass has begun
  bool held = false;       // the last pass was paused
  int64_t heldSince = 0;   // when the pause began (clock pacing)
};

// One step, then a present whose flip waits for the screen: nothing to time.
Presented perFlipPass(PacedScreen& screen, PacingStats& stats) {
  screen.runSteps(1);
  const Presented outcome = screen.present();
  if (endsTheLoop(outcome)) return outcome;
  stats.steps += 1;
  if (outcome != Presented::kShown) stats.skippedSteps += 1;
  return outcome;
}

// The steps due on the schedule, a present, and a wait for the next step unless the
// present itself waited for the refresh.
Presented clockPass(PacedScreen& screen, FramePacer& pacer, PacingStats& stats, LoopState& state, int64_t now) {
  if (state.held) {
    // Resumed: the schedule starts again from now, so the picture goes on from the step
    // it held instead of catching up with the pause; the pause is no part of the run's time.
    state.held = false;
    pacer.restart();
    state.firstStep += now - state.heldSince;
  }
  // Refreshes are counted only while presents reach the screen; otherwise the clock rules.
  const bool countFlips = state.showing && pacer.mode() == PacingMode::kVsync;
  const int32_t steps = countFlips ? pacer.stepsBeforeFlip(now) : pacer.stepsDue(now);
  if (steps > 0) screen.runSteps(steps);

  const Presented outcome = screen.present();
  const int64_t after = screen.nowMicroseconds();
  // The steps of the pass that saw the end were never meant for the screen.
  if (endsTheLoop(outcome)) {
    stats.microseconds = after - state.firstStep;
    return outcome;
  }
  stats.steps += steps;
  state.showing = outcome == Presented::kShown;
  // A present shows the last step run; the ones before it were never on screen.
  if (steps > 0) stats.skippedSteps += state.showing ? steps - 1 : steps;
  pacer.presented(after, state.showing);
  // Vsync presents wait for the screen; anything else waits for the next step.
  if (!state.showing || pacer.mode() == PacingMode::kClock) screen.sleepUntil(pacer.nextStepMicroseconds());
  return outcome;
}

// The picture holds its step: shown again while the keys are watched. Per flip the flip
// waits; by the clock the pass waits a step's time, and paused presents are no measure of
// the screen's pacing.
Presented pausedPass(PacedScreen& screen, Pacing pacing, FramePacer& pacer, PacingStats& stats, LoopState& state,
                     int64_t now) {
  if (!state.held) state.heldSince = now;
  state.held = true;
  const Presented outcome = screen.present();
  if (pacing == Pacing::kPerFlip) return outcome;
  if (endsTheLoop(outcome)) {
    stats.microseconds = state.heldSince - state.firstStep;
    return outcome;
  }
  const int64_t after = screen.nowMicroseconds();
  pacer.presented(after, false);
  screen.sleepUntil(after + kMicrosecondsPerSecond / kStepsPerSecond);
  return outcome;
}

}  // namespace

Presented runFrameLoop(PacedScreen& screen, Pacing pacing, FramePacer& pacer, PacingStats& stats) {
  stats = PacingStats{};
  LoopState state;
  for (;;) {
    const bool byClock = pacing == Pacing::kClock;
    display::ScreenTiming timing;
    if (byClock && screen.screenChanged(timing)) {
      pacer.useScreen(timing);
      stats.refreshHz = timing.refreshHz;
    }
    const int64_t now = byClock ? screen.nowMicroseconds() : 0;
    if (!state.stepped) state.firstStep = now;
    state.stepped = true;
    Presented outcome;
    if (screen.paused()) {
      outcome = pausedPass(screen, pacing, pacer, stats, state, now);
    } else if (byClock) {
      outcome = clockPass(screen, pacer, stats, state, now);
    } else {
      state.held = false;
      outcome = perFlipPass(screen, stats);
    }
    if (endsTheLoop(outcome)) {
      stats.mode = pacer.mode();
      return outcome;
    }
  }
}

}  // namespace intro
