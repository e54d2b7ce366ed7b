// The picture's clock (60 steps per second of wall time on any screen) and the one frame
// loop every front end with a screen runs, paced one of two ways (Pacing).
//
// Steps fall on an absolute schedule counted from the start, so rounding never adds up to
// drift, and after a stall the schedule starts again from the present instead of racing to
// catch up. A front end either samples it (the web page asks before each animation frame
// how many steps are due) or lets runFrameLoop drive its screen by the clock, which picks
// one of two ways of presenting:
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

namespace intro {

enum class PacingMode {
  kVsync,  // one step per n refreshes, counted in presents
  kClock,  // one present per step, at the schedule's times
};

// What the picture did over a run, for the user's report.
struct PacingStats {
  int64_t steps = 0;         // steps run, across restarts of the schedule
  int64_t skippedSteps = 0;  // steps run that never reached the screen
  int64_t microseconds = 0;  // from the first step to the end of the run
  int32_t refreshHz = 0;     // the screen's refresh rate as reported; 0 when unknown
  PacingMode mode = PacingMode::kClock;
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
  void useScreen(const display::ScreenTiming& timing);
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
  PacingMode mode_ = PacingMode::kClock;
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

// How the frame loop paces the picture's steps, chosen by the front end for its screen.
// Whatever the pacing, a pass the user has paused runs no step and shows the held frame
// again: the flip waits for it per flip, the clock a step's time.
enum class Pacing {
  // One step per present, the present waiting for the screen's flip: the Windows full
  // screen, whose exclusive mode flips at the refresh. The clock is never asked.
  kPerFlip,
  // 60 steps per second of the front end's clock on any screen, presented in vsync or
  // clock mode as the FramePacer judges the screen; hidden, the schedule goes on.
  kClock,
};

// What runFrameLoop drives: a clock, the picture's steps and a screen.
class PacedScreen {
 public:
  enum class Presented {
    kShown,            // the picture reached the screen
    kNotShown,         // hidden, or the screen's memory could not be had
    kQuit,             // the user asked to end: nothing was shown
    kWindowRequested,  // the user asked for the picture in a window: nothing was shown
  };

  virtual ~PacedScreen() = default;
  virtual int64_t nowMicroseconds() = 0;  // any monotonic clock
  virtual void sleepUntil(int64_t microseconds) = 0;
  // True once after the screen changed (and at the start), with what it is like now.
  virtual bool screenChanged(display::ScreenTiming& timing) = 0;
  virtual void runSteps(int32_t steps) = 0;
  // Takes the user's doings, then shows the picture as the last step left it, waiting as
  // the screen paces presents.
  virtual Presented present() = 0;
  // The user has paused the picture: no steps run, and the schedule starts afresh on resume.
  virtual bool paused() { return false; }
};

// The frame loop: steps and presents as pacing says until the screen reports a quit or a
// request for a window, which it returns; the run's figures in stats (its time only with
// Pacing::kClock: per flip the loop asks no clock). It never ends the process itself: the
// caller unwinds to the program's entry, which returns the status.
PacedScreen::Presented runFrameLoop(PacedScreen& screen, Pacing pacing, FramePacer& pacer, PacingStats& stats);

}  // namespace intro
