#include "intro/intro_main.h"

#include <algorithm>

#include "intro/intro.h"
#include "intro/music_start.h"
#include "intro/warning_card.h"
#include "gfx/frame.h"
#include "mixer/mixer.h"

namespace intro {

namespace {

// The frame loop's view of the display: the intro's steps, the display's presents and
// reports, and the front end's clock.
class IntroScreen final : public PacedScreen {
 public:
  // The picture goes on from the frame a pass last drew, if one has.
  IntroScreen(display::Display& display, Intro& intro, const FrameLoop& loop)
      : display_(display),
        intro_(intro),
        clock_(loop.clock),
        sound_(loop.sound),
        controls_(loop.controls),
        windowCanGoOn_(loop.windowCanGoOn),
        frame_(intro.started && intro.sceneFrame > 0 ? intro.frame.pixels : nullptr) {}

  int64_t nowMicroseconds() override { return clock_.nowMicroseconds(); }
  void sleepUntil(int64_t microseconds) override { clock_.sleepUntil(microseconds); }
  bool screenChanged(display::ScreenTiming& timing) override {
    if (display_.screenChanges == screenChangesSeen_) return false;
    screenChangesSeen_ = display_.screenChanges;
    timing = display_.timing;
    return true;
  }
  // Only the last step's frame can reach the screen.
  void runSteps(int32_t steps) override {
    for (int32_t i = 0; i < steps; ++i) frame_ = runFramePass(intro_);
    stepped_ = stepped_ || steps > 0;
  }
  // The user's doings are taken once a pass, right before the present; a frame no step has
  // changed since it was shown is shown again as the device has it.
  Presented present() override {
    const display::DisplayEvents events = display::pollDisplay(display_);
    applyListeningKeys(controls_, events, sound_);
    if (events.windowRequested && windowCanGoOn_) return Presented::kWindowRequested;
    if (display_.quitRequested) return Presented::kQuit;
    const bool ok = stepped_ ? display::presentFrame(display_, frame_) : display::presentFrameAgain(display_, frame_);
    stepped_ = false;
    return ok && display_.active ? Presented::kShown : Presented::kNotShown;
  }
  bool paused() override { return controls_.paused; }
  const ListeningControls& controls() const { return controls_; }

 private:
  display::Display& display_;
  Intro& intro_;
  FrameClock& clock_;
  audio::SoundDevice* sound_;
  ListeningControls controls_;
  bool windowCanGoOn_;
  int32_t screenChangesSeen_ = -1;  // the screen as opened counts as a change
  const uint8_t* frame_ = nullptr;  // the last step's frame; null before one or when none was drawn
  bool stepped_ = true;             // the frame has changed since the last present
};

// The warning card's run, before the show and its music: each step shows the card, 60 a
// second by the clock, until kWarningCardFrames steps have been shown, a key or a click skips the
// rest, or the user quits. Nothing else is listened to: the music has not started, and a
// request for a window waits for the show.
class CardScreen final : public PacedScreen {
 public:
  CardScreen(display::Display& display, const uint8_t* card, FrameClock& clock)
      : display_(display), card_(card), clock_(clock) {}

  int64_t nowMicroseconds() override { return clock_.nowMicroseconds(); }
  void sleepUntil(int64_t microseconds) override { clock_.sleepUntil(microseconds); }
  bool screenChanged(display::ScreenTiming& timing) override {
    if (display_.screenChanges == screenChangesSeen_) return false;
    screenChangesSeen_ = display_.screenChanges;
    timing = display_.timing;
    return true;
  }
  void runSteps(int32_t steps) override { steps_ += steps; }
  // The step after the card's last is the show's frame 0: the card's run ends there, showing
  // nothing, so the show's first present is that frame.
  Presented present() override {
    const display::DisplayEvents events = display::pollDisplay(display_);
    if (display_.quitRequested) return Presented::kQuit;
    if (events.skipPressed || steps_ > kWarningCardFrames) {
      over_ = true;
      return Presented::kQuit;
    }
    const bool ok = display::presentFrameAgain(display_, card_);
    return ok && display_.active ? Presented::kShown : Presented::kNotShown;
  }
  bool paused() override { return false; }
  // The card ran its course or was skipped, rather than the user quitting.
  bool over() const { return over_; }

 private:
  display::Display& display_;
  const uint8_t* card_;
  FrameClock& clock_;
  int32_t screenChangesSeen_ = -1;
  int64_t steps_ = 0;
  bool over_ = false;
};

// Shows the card on the open display; false when the user quit meanwhile or the card could
// not be drawn (the display stays open either way). The card is paced by the clock even
// where the show is paced per flip: its 5 s are the viewer's, whatever the screen's refresh
// (and a flip that does not wait, as under some drivers, would cut it to nothing).
bool runWarningCard(display::Display& display, gfx::Surface& card, FrameClock& clock, bool& drawn) {
  drawn = drawWarningCard(card);
  if (!drawn) return false;
  FramePacer pacer;
  PacingStats cardStats;  // the run's figures are the show's
  CardScreen screen(display, card.pixels, clock);
  runFrameLoop(screen, Pacing::kClock, pacer, cardStats);
  return screen.over();
}

// The music and the picture, in this order; false when one of them cannot be started.
bool startShow(IntroMusic& music, Intro& intro, const IntroDevices& devices, const assets::IntroContent& content,
               const assets::ShowContent* show, uint32_t tickCountMs) {
  if (!music.start(devices.sound, devices.feeder, content, mixer::kStandardRate)) return false;
  return show != nullptr ? startIntroPicture(intro, content, *show, tickCountMs)
                         : startIntroPicture(intro, content, tickCountMs);
}

}  // namespace

float listeningGain(const ListeningControls& controls) {
  if (controls.muted) return 0.0f;
  return static_cast<float>(controls.volumeStep) / static_cast<float>(ListeningControls::kVolumeSteps);
}

void applyListeningKeys(ListeningControls& controls, const display::DisplayEvents& events, audio::SoundDevice* sound) {
  if (events.pauseToggled) {
    controls.paused = !controls.paused;
    if (sound != nullptr) sound->setPaused(controls.paused);
  }
  const ListeningControls before = controls;
  if (events.muteToggled) controls.muted = !controls.muted;
  // Widened first: a count of presses never overflows the sum.
  const int64_t step = int64_t{controls.volumeStep} + events.volumeSteps;
  controls.volumeStep = static_cast<int32_t>(std::clamp<int64_t>(step, 0, ListeningControls::kVolumeSteps));
  // A step set while muted is heard only on unmute.
  const bool gainChanged =
      before.muted != controls.muted || (!controls.muted && before.volumeStep != controls.volumeStep);
  if (gainChanged && sound != nullptr) sound->setOutputGain(listeningGain(controls));
}

int introMain(const IntroDevices& devices, const assets::IntroContent& content, uint32_t tickCountMs, Pacing pacing,
              FrameClock& clock, PacingStats& stats) {
  return introMain(devices, content, nullptr, tickCountMs, pacing, clock, stats);
}

int introMain(const IntroDevices& devices, const assets::IntroContent& content, const assets::ShowContent* show,
              uint32_t tickCountMs, Pacing pacing, FrameClock& clock, PacingStats& stats) {
  // Declared so that the picture goes last and the music before it: leaving, the frame
  // loop has closed the display, then the music stops (its feeder joined, the output closed).
  // The card outlives the display that showed it.
  gfx::Surface card;
  Intro intro;
  IntroMusic music;
  display::Display display;
  // The display stays as it is after a failure: the program ends right after.
  if (!display::openDisplay(display, devices.display, content.title.c_str(), gfx::kFrameWidth, gfx::kFrameHeight)) return 1;
  // A show that flashes starts with the warning card; its music starts with its frame 0,
  // after the card, so picture and song go together as without one.
  if (showsWarningCard(show)) {
    bool drawn = false;
    if (!runWarningCard(display, card, clock, drawn)) {
      if (!drawn) return 1;
      display::closeDisplay(display);
      return 0;
    }
  }
  if (!startShow(music, intro, devices, content, show, tickCountMs)) return 1;
  const bool windowCanGoOn = pacing == Pacing::kPerFlip && devices.window != nullptr;
  const FrameLoopEnd end =
      runFrameLoop(display, intro, FrameLoop{pacing, clock, &devices.sound, {}, windowCanGoOn}, stats);
  if (!end.windowRequested) return 0;
  // The full screen is given back; the music has played on meanwhile and goes on as it is.
  if (!display::openDisplay(display, *devices.window, content.title.c_str(), gfx::kFrameWidth, gfx::kFrameHeight)) return 1;
  runFrameLoop(display, intro, FrameLoop{Pacing::kClock, clock, &devices.sound, end.controls}, stats);
  return 0;
}

FrameLoopEnd runFrameLoop(display::Display& display, Intro& intro, const FrameLoop& loop, PacingStats& stats) {
  FramePacer pacer;
  IntroScreen screen(display, intro, loop);
  const PacedScreen::Presented outcome = runFrameLoop(screen, loop.pacing, pacer, stats);
  display::closeDisplay(display);
  return FrameLoopEnd{outcome == PacedScreen::Presented::kWindowRequested, screen.controls()};
}

}  // namespace intro
