#include "intro/intro_main.h"

#include <algorithm>

#include "intro/intro.h"
#include "intro/music_start.h"
#include "gfx/frame.h"
#include "mixer/mixer.h"

namespace {

// The paced loop's view of the display: the intro's steps, the display's presents and
// reports, and the front end's clock.
class IntroScreen final : public PacedScreen {
 public:
  // The picture goes on from the frame a pass last drew, if one has.
  IntroScreen(Display& display, Intro& intro, FrameClock& clock, SoundDevice* sound, const ListeningControls& controls)
      : display_(display),
        intro_(intro),
        clock_(clock),
        sound_(sound),
        controls_(controls),
        frame_(intro.started && intro.sceneFrame > 0 ? intro.frame.pixels : nullptr) {}

  int64_t nowMicroseconds() override { return clock_.nowMicroseconds(); }
  void sleepUntil(int64_t microseconds) override { clock_.sleepUntil(microseconds); }
  bool screenChanged(ScreenTiming& timing) override {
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
    applyListeningKeys(controls_, pollDisplay(display_), sound_);
    if (display_.quitRequested) return Presented::quit;
    const bool ok = stepped_ ? presentFrame(display_, frame_) : presentFrameAgain(display_, frame_);
    stepped_ = false;
    return ok && display_.active ? Presented::shown : Presented::notShown;
  }
  bool paused() override { return controls_.paused; }

 private:
  Display& display_;
  Intro& intro_;
  FrameClock& clock_;
  SoundDevice* sound_;
  ListeningControls controls_;
  int32_t screenChangesSeen_ = -1;  // the screen as opened counts as a change
  const uint8_t* frame_ = nullptr;  // the last step's frame; null before one or when none was drawn
  bool stepped_ = true;             // the frame has changed since the last present
};

// Display, music and picture, in this order; false when one of them cannot be started.
// The display stays as it is after a failure: the process ends right after.
bool startIntro(Display& display, DisplayDevice& device, IntroMusic& music, SoundDevice& sound,
                Intro& intro, const IntroContent& content, uint32_t tickCountMs) {
  if (!openDisplay(display, device, content.title.c_str(), kFrameWidth, kFrameHeight)) return false;
  if (!music.start(sound, content, mixer::kStandardRate)) return false;
  return startIntroPicture(intro, content, tickCountMs);
}

}  // namespace

float listeningGain(const ListeningControls& controls) {
  if (controls.muted) return 0.0f;
  return static_cast<float>(controls.volumeStep) / static_cast<float>(ListeningControls::kVolumeSteps);
}

void applyListeningKeys(ListeningControls& controls, const DisplayEvents& events, SoundDevice* sound) {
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

int introMain(DisplayDevice& device, SoundDevice& sound, const IntroContent& content, uint32_t tickCountMs,
              const WindowToGoOn* window) {
  Display display;
  IntroMusic music;
  Intro intro;
  if (!startIntro(display, device, music, sound, intro, content, tickCountMs)) return 1;
  if (window == nullptr) return runFrameLoop(display, intro, &sound);
  LoopHandOver handOver;
  const int status = runFrameLoop(display, intro, &sound, &handOver);
  if (!handOver.windowRequested) return status;
  // The full screen is given back; the music has played on meanwhile and goes on as it is.
  if (!openDisplay(display, window->device, content.title.c_str(), kFrameWidth, kFrameHeight)) return 1;
  PacingStats stats;
  return runPacedFrameLoop(display, intro, window->clock, stats, &sound, handOver.controls);
}

int introMain(DisplayDevice& device, SoundDevice& sound, const IntroContent& content, uint32_t tickCountMs,
              FrameClock& clock, PacingStats& stats) {
  Display display;
  IntroMusic music;
  Intro intro;
  if (!startIntro(display, device, music, sound, intro, content, tickCountMs)) return 1;
  return runPacedFrameLoop(display, intro, clock, stats, &sound);
}

int runFrameLoop(Display& display, Intro& intro, SoundDevice* sound, LoopHandOver* handOver) {
  ListeningControls controls;
  const uint8_t* frame = nullptr;
  while (!display.quitRequested) {
    // A pass that starts paused holds the picture: the frame it stopped at is shown again.
    const bool held = controls.paused;
    if (!held) frame = runFramePass(intro);
    const DisplayEvents events = pollDisplay(display);
    applyListeningKeys(controls, events, sound);
    if (events.windowRequested && handOver != nullptr) {
      handOver->controls = controls;
      handOver->windowRequested = true;
      break;
    }
    if (held) {
      presentFrameAgain(display, frame);
    } else {
      presentFrame(display, frame);
    }
  }
  closeDisplay(display);
  return 0;
}

int runPacedFrameLoop(Display& display, Intro& intro, FrameClock& clock, PacingStats& stats,
                      SoundDevice* sound, const ListeningControls& controls) {
  FramePacer pacer;
  IntroScreen screen(display, intro, clock, sound, controls);
  runPacedLoop(pacer, screen, stats);
  closeDisplay(display);
  return 0;
}
