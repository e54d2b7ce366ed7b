// The progress line of a tool's long run: one line on standard error, rewritten in place
// ("\r", then the line, then cleared to its end) with the share done, what is done of how
// much, the speed against real time and the time left:
//
//    42% 2520/6000 frames, 3.14x realtime, 0:12 left
//    97% 42.7/44.0 s, 185x realtime, 0:01 left
//
// Shown only where standard error is a terminal and the run was not asked to be quiet, and
// only once the run has gone on for its delay (a run that ends sooner shows none); ended by
// finish() with a line break, so the tool's last line stands under it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

enum class ProgressUnit {
  kFrames,        // picture frames, 60 to a second of the intro
  kSoundSeconds,  // sound frames, shown as seconds of sound
};

// The line's text, without "\r" or clearing: done of total units (total above 0), where
// unitsPerSecond of them make a second of real time, after elapsedSeconds of wall time.
// The speed and the time left show as "--" until something is done in a measurable time.
std::string progressText(ProgressUnit unit, int64_t done, int64_t total, int64_t unitsPerSecond,
                         double elapsedSeconds);

// Whether a run shows its progress: standard error is a terminal and --quiet was not given.
bool progressWanted(bool quiet);

// A run's delay before its line shows: `usual` milliseconds, unless QUORREL_PROGRESS_AFTER_MS
// holds a whole number of milliseconds (the tests set 0).
int64_t progressDelayMs(int64_t usual);

class ProgressLine {
 public:
  struct Setup {
    ProgressUnit unit = ProgressUnit::kFrames;
    int64_t total = 1;
    int64_t unitsPerSecond = 60;
    int64_t delayMs = 0;  // wall time before the line first shows
    bool shown = true;    // false: the line never shows (progressWanted)
  };
  // Milliseconds of a steady clock.
  using Clock = std::function<int64_t()>;
  static int64_t steadyMilliseconds();

  explicit ProgressLine(const Setup& setup, std::FILE* out = stderr,
                        Clock clock = &steadyMilliseconds);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // done units so far: the line is redrawn once the delay is over, at most ten times a second.
  void update(int64_t done);
  // Redraws the line with the last figures and ends it, when it has shown; else nothing.
  void finish();

 private:
  void draw(int64_t done, int64_t now);

  Setup setup_;
  std::FILE* out_;
  Clock clock_;
  int64_t startMs_;
  int64_t lastDrawMs_ = 0;
  int64_t done_ = 0;
  size_t drawnLength_ = 0;  // of the line drawn last
  bool drawn_ = false;
  bool finished_ = false;
};
