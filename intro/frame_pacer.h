// The picture's clock: 60 steps per second of wall time on any screen.
//
// Steps fall on an absolute schedule counted from the start, so rounding never adds up to
// drift, and after a stall the schedule starts again from the present instead of racing to
// catch up. A front end either samples it (the web page asks before each animation frame
// how many steps are due) or lets runPacedLoop drive its screen, which picks one of two
// ways of presenting:
//
// - vsync: the screen refreshes at a whole multiple n of 60 Hz (within 0.5%) and presenting
//   really waits for the refresh. Every present is one refresh and each step is shown for n
//   of them; where the refresh is a little off 60n Hz (59.94 Hz), a step is shown for one
//   refresh more or one less whenever the picture has drifted three quarters of a step from
//   the schedule, so it never drifts further.
// - clock: any other screen (50, 75, 144, 165 Hz, variable refresh, presents that do not
//   wait), and any screen while the picture is hidden. The loop sleeps until the next step
//   is due and presents it once, so each step is shown for as many refreshes as fall
//   before the next one: the whole or the next whole number of 60ths of the refresh rate.
#pragma once

#include <cstdint>
#include <string>

#include "display/display_device.h"

enum class PacingMode {
  vsync,  // one step per n refreshes, counted in presents
  clock,  // one present per step, at the schedule's times
};

// What the picture did over a run, for the user's report.
struct PacingStats {
  int64_t steps = 0;         // steps run, across restarts of the schedule
  int64_t skippedSteps = 0;  // steps run that never reached the screen
  int64_t microseconds = 0;  // from the first step to the end of the run
  int32_t refreshHz = 0;     // the screen's refresh rate as reported; 0 when unknown
  PacingMode mode = PacingMode::clock;
};

// "600 steps in 10.00 s = 60.00 steps/s, refresh 144 Hz, pacing clock, 0 skipped".
std::string describePacing(const PacingStats& stats);

class FramePacer {
 public:
  static constexpr int32_t kStepsPerSecond = 60;
  // Further behind than this (a suspended machine, a dragged window, a hidden page) the
  // schedule starts again: the picture skips the gap rather than rushing through it. A
  // shorter hiccup of a busy machine is caught up, as the music plays on through it.
  static constexpr int64_t kStallMicroseconds = 1'000'000;

  // Steps to run before showing the picture at nowMicroseconds (any monotonic clock).
  // The first call, the first after restart, one after a stall and one whose clock went
  // backwards start the schedule at now and answer 1.
  int32_t stepsDue(int64_t nowMicroseconds);
  // The next stepsDue starts the schedule afresh, e.g. when a paused picture resumes.
  void restart() { started_ = false; }
  // Steps run since the schedule last started.
  int64_t stepsSinceStart() const { return stepsRun_; }
  // When the step after the last one handed out is due (clock presenting sleeps until then).
  int64_t nextStepMicroseconds() const;

  // The screen presented on: vsync presenting where its timing allows, else clock. Judging
  // whether presenting really waits starts again; the schedule goes on.
  void useScreen(const ScreenTiming& timing);
  PacingMode mode() const { return mode_; }
  // Steps to run before a present at nowMicroseconds that will reach a screen presented on
  // in vsync mode: 1 every n presents, 0 or 2 where the picture has drifted from the
  // schedule. The same start and stall rules as stepsDue.
  int32_t stepsBeforeFlip(int64_t nowMicroseconds);
  // A present returned at nowMicroseconds; shown: it reached the screen (not hidden). Judges
  // whether presenting waits for the refresh, and falls back on clock presenting for good
  // (until the next useScreen) when it does not.
  void presented(int64_t nowMicroseconds, bool shown);

 private:
  void startSchedule(int64_t nowMicroseconds);
  void judgeFlip(int64_t nowMicroseconds);

  // The schedule.
  bool started_ = false;
  int64_t startMicroseconds_ = 0;  // the time step 0 was due
  int64_t stepsRun_ = 0;           // steps handed out since startMicroseconds_

  // Vsync presenting.
  PacingMode mode_ = PacingMode::clock;
  int32_t refreshHz_ = 0;         // the screen's reported refresh rate; 0 unknown
  int32_t refreshesPerStep_ = 1;  // n, with mode_ vsync
  // The picture's place in refreshes since startMicroseconds_: step stepsRun_ is on screen
  // from flip (stepsRun_ - 1) * n on. Valid while flipsCounted_.
  int64_t flips_ = 0;
  bool flipsCounted_ = false;
  bool anchorPending_ = false;  // the next flip's count starts the schedule at its present's return
  // Presents right after a start or a gap may return before their refresh while the
  // driver's queue of frames fills: this many pass before a run is judged.
  static constexpr int32_t kWarmUpFlips = 4;
  // The run of shown presents being judged: when it began and how many since.
  int64_t judgeStartMicroseconds_ = 0;
  int32_t judgedFlips_ = -kWarmUpFlips;  // negative: presents still to pass before a run
  int32_t slowRuns_ = 0;      // runs in a row that missed many refreshes
};

// What runPacedLoop drives: a clock, the picture's steps and a screen.
class PacedScreen {
 public:
  enum class Presented { shown, notShown, quit };

  virtual ~PacedScreen() = default;
  virtual int64_t nowMicroseconds() = 0;  // any monotonic clock
  virtual void sleepUntil(int64_t microseconds) = 0;
  // True once after the screen changed (and at the start), with what it is like now.
  virtual bool screenChanged(ScreenTiming& timing) = 0;
  virtual void runSteps(int32_t steps) = 0;
  // Shows the picture as the last step left it, waiting as the screen paces presents.
  // notShown: hidden, or the screen's memory could not be had; quit: the user asked to end.
  virtual Presented present() = 0;
  // The user has paused the picture: no steps run, and the schedule starts afresh on resume.
  virtual bool paused() { return false; }
};

// Steps and presents until the screen reports a quit; the run's figures in stats.
void runPacedLoop(FramePacer& pacer, PacedScreen& screen, PacingStats& stats);
