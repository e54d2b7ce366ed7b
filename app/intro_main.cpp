#include "app/intro_main.h"

#include "app/intro.h"
#include "app/music_start.h"
#include "gfx/frame.h"

namespace {

constexpr const char* introName = "QuorrelCracktro";  // window class and title

// Finished frames go to the screen; the loop ignores whether a frame was shown.
class ScreenSink final : public FrameSink {
 public:
  explicit ScreenSink(Display& display) : display_(display) {}
  bool presentFrame(const uint8_t* pixels) override { return ::presentFrame(display_, pixels); }

 private:
  Display& display_;
};

// Steps of the paced loop render into the frame only; the loop presents the last one.
class StepSink final : public FrameSink {
 public:
  bool presentFrame(const uint8_t*) override { return true; }
};

// The paced loop's view of the display: the intro's steps, the display's presents and
// reports, and the front end's clock.
class IntroScreen final : public PacedScreen {
 public:
  IntroScreen(Display& display, Intro& intro, FrameClock& clock)
      : display_(display), intro_(intro), clock_(clock) {}

  int64_t nowMicroseconds() override { return clock_.nowMicroseconds(); }
  void sleepUntil(int64_t microseconds) override { clock_.sleepUntil(microseconds); }
  bool screenChanged(ScreenTiming& timing) override {
    if (display_.screenChanges == screenChangesSeen_) return false;
    screenChangesSeen_ = display_.screenChanges;
    timing = display_.timing;
    return true;
  }
  void runSteps(int32_t steps) override {
    StepSink sink;
    for (int32_t i = 0; i < steps; ++i) runFramePass(intro_, sink);
    stepped_ = stepped_ || steps > 0;
  }
  // A frame no step has changed since it was shown is shown again as the device has it.
  Presented present() override {
    const uint8_t* pixels = intro_.started ? intro_.frame.pixels : nullptr;
    const bool ok = stepped_ ? presentFrame(display_, pixels) : presentFrameAgain(display_, pixels);
    stepped_ = false;
    if (display_.quitRequested) return Presented::quit;
    return ok && display_.active ? Presented::shown : Presented::notShown;
  }

 private:
  Display& display_;
  Intro& intro_;
  FrameClock& clock_;
  int32_t screenChangesSeen_ = -1;  // the screen as opened counts as a change
  bool stepped_ = true;             // the frame has changed since the last present
};

// Display, music and picture, in this order; false when one of them cannot be started.
// The display stays as it is after a failure: the process ends right after.
bool startIntro(Display& display, DisplayDevice& device, IntroMusic& music, SoundDevice& sound,
                Intro& intro, const IntroContent& content, uint32_t tickCountMs) {
  if (!openDisplay(display, device, introName, kFrameWidth, kFrameHeight)) return false;
  if (!music.start(sound, content)) return false;
  return startIntroPicture(intro, content, tickCountMs);
}

}  // namespace

int introMain(DisplayDevice& device, SoundDevice& sound, const IntroContent& content, uint32_t tickCountMs) {
  Display display;
  IntroMusic music;
  Intro intro;
  if (!startIntro(display, device, music, sound, intro, content, tickCountMs)) return 1;
  return runFrameLoop(display, intro);
}

int introMain(DisplayDevice& device, SoundDevice& sound, const IntroContent& content, uint32_t tickCountMs,
              FrameClock& clock, PacingStats& stats) {
  Display display;
  IntroMusic music;
  Intro intro;
  if (!startIntro(display, device, music, sound, intro, content, tickCountMs)) return 1;
  return runPacedFrameLoop(display, intro, clock, stats);
}

int runFrameLoop(Display& display, Intro& intro) {
  ScreenSink screen(display);
  while (!display.quitRequested) runFramePass(intro, screen);
  closeDisplay(display);
  return 0;
}

int runPacedFrameLoop(Display& display, Intro& intro, FrameClock& clock, PacingStats& stats) {
  FramePacer pacer;
  IntroScreen screen(display, intro, clock);
  runPacedLoop(pacer, screen, stats);
  closeDisplay(display);
  return 0;
}
