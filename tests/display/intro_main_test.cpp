#include "intro/intro_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "intro/intro.h"
#include "intro/warning_card.h"
#include "assets/built_in_content.h"
#include "audio/offline_sound_device.h"
#include "display/pixel_convert.h"
#include "tests/display/fake_display_device.h"

namespace {

// How many times the display was asked for one call, such as a frame lent for conversion.
int countCalls(const FakeDisplayDevice& device, const std::string& call) {
  return static_cast<int>(std::count(device.calls.begin(), device.calls.end(), call));
}

// A sound output that is never there.
class MissingSoundDevice : public audio::SoundDevice {
 public:
  int opens = 0;
  bool open(int32_t) override {
    ++opens;
    return false;
  }
  void close() override {}
  void play(int16_t*, uint32_t) override {}
  void stop() override {}
  uint32_t position() override { return 0; }
};

// The clock of a run paced per flip, which must never be asked: the Windows full screen
// would set the system's timer resolution for nothing.
class UnaskedClock final : public intro::FrameClock {
 public:
  int64_t nowMicroseconds() override {
    ADD_FAILURE() << "a run paced per flip asked the time";
    return 0;
  }
  void sleepUntil(int64_t) override { ADD_FAILURE() << "a run paced per flip slept on the clock"; }
};

// A sound output that records what the listening keys ask of it and, given a clock, plays
// in time with it except while held.
class ListeningSoundDevice : public MissingSoundDevice {
 public:
  std::vector<std::string> calls;
  void setOutputGain(float gain) override { calls.push_back("gain " + std::to_string(gain).substr(0, 3)); }
  void setPaused(bool paused) override {
    calls.push_back(paused ? "pause" : "resume");
    if (clock == nullptr) return;
    if (paused) playedBefore += *clock - playingSince;
    playingSince = *clock;
  }
  // Microseconds of music played by now.
  int64_t played(bool paused) const { return playedBefore + (paused ? 0 : *clock - playingSince); }

  const int64_t* clock = nullptr;
  int64_t playingSince = 0;
  int64_t playedBefore = 0;
};

display::DisplayEvents keys(bool pause, bool mute, int32_t volume) {
  display::DisplayEvents events;
  events.pauseToggled = pause;
  events.muteToggled = mute;
  events.volumeSteps = volume;
  return events;
}

// Each poll's keys move the controls on from where the last left them; the sound device
// hears of each change once, and of nothing else.
TEST(ListeningKeys, PauseMuteAndVolumeReachTheSoundDevice) {
  using Calls = std::vector<std::string>;
  const struct {
    display::DisplayEvents events;
    bool paused, muted;
    int32_t step;
    Calls calls;
  } polls[] = {
      {keys(false, false, 0), false, false, 10, {}},
      {keys(false, false, 3), false, false, 10, {}},  // already at full
      {keys(false, false, -4), false, false, 6, {"gain 0.6"}},
      {keys(true, false, 0), true, false, 6, {"pause"}},
      {keys(false, true, 0), true, true, 6, {"gain 0.0"}},
      {keys(false, false, -2), true, true, 4, {}},  // set while muted, heard on unmute
      {keys(true, true, 3), false, false, 7, {"resume", "gain 0.7"}},
      {keys(false, false, -100), false, false, 0, {"gain 0.0"}},
      {keys(false, false, 1), false, false, 1, {"gain 0.1"}},
      {keys(false, false, INT32_MAX), false, false, 10, {"gain 1.0"}},
  };
  intro::ListeningControls controls;
  ListeningSoundDevice sound;
  int poll = 0;
  for (const auto& p : polls) {
    sound.calls.clear();
    intro::applyListeningKeys(controls, p.events, &sound);
    EXPECT_EQ(controls.paused, p.paused) << "poll " << poll;
    EXPECT_EQ(controls.muted, p.muted) << "poll " << poll;
    EXPECT_EQ(controls.volumeStep, p.step) << "poll " << poll;
    EXPECT_EQ(sound.calls, p.calls) << "poll " << poll;
    ++poll;
  }
  intro::applyListeningKeys(controls, keys(true, true, -1), nullptr);  // no device: the state alone
  EXPECT_TRUE(controls.paused && controls.muted);
}

// A 640x480 screen over the fake device (active unless asked otherwise) with a started
// picture (unless asked otherwise), as introMain leaves them before its frame loop.
struct RunningIntro {
  explicit RunningIntro(display::ScreenTiming timing = {}, bool active = true, bool startPicture = true) {
    device.screen.active = active;
    device.screen.timing = timing;
    device.pitch = 640 * 4;
    device.rows.assign(640 * 480 * 4, 0);
    opened = display::openDisplay(display, device, "QuorrelCracktro", 640, 480) &&
             (!startPicture || intro::startIntroPicture(intro, assets::builtInContent(), 0));
  }
  FakeDisplayDevice device;
  display::Display display;
  intro::Intro intro;
  bool opened = false;
};

// Start-up gives up with status 1 at the first part that cannot start: without a display
// before the music is tried; without sound once the display is open (it stays open: the
// process ends right after).
TEST(IntroMain, StartUpEndsWithOneAtThePartThatCannotStart) {
  using Calls = std::vector<std::string>;
  const struct {
    bool displayOpens;
    int soundOpens;
    Calls displayCalls;
  } cases[] = {
      {false, 0, {"open QuorrelCracktro 640x480"}},
      {true, 1, {"open QuorrelCracktro 640x480", "takeOver"}},
  };
  for (const auto& c : cases) {
    FakeDisplayDevice display;
    display.opens = c.displayOpens;
    MissingSoundDevice sound;
    UnaskedClock clock;
    intro::PacingStats stats;
    EXPECT_EQ(intro::introMain(intro::IntroDevices{display, sound}, assets::builtInContent(), 0, intro::Pacing::kPerFlip, clock, stats), 1)
        << c.displayOpens;
    EXPECT_EQ(sound.opens, c.soundOpens) << c.displayOpens;
    EXPECT_EQ(display.calls, c.displayCalls) << c.displayOpens;
  }
}

// Paced per flip, every pass runs one step and takes the user's doings once, whether it has
// a frame to show (active), only waits (switched away) or has none (the picture could not
// start); the pass that sees Escape shows nothing, and the loop then closes the display.
TEST(IntroMain, FrameLoopPollsEveryPassUntilTheUserEndsIt) {
  using Calls = std::vector<std::string>;
  struct Case {
    const char* what;
    bool active;
    bool startPicture;
    Calls pass;          // the device calls of each pass before the one that sees Escape
    int32_t sceneFrame;  // the pass that sees Escape still moves a started picture on
  };
  const Case cases[] = {
      {"active", true, true, {"pollEvents", "lockRows", "unlockRows lent"}, 4},
      {"switched away", false, true, {"pollEvents", "waitWhileInactive"}, 4},
      {"no picture", true, false, {"pollEvents"}, 0},
  };
  for (const Case& c : cases) {
    RunningIntro running({}, c.active, c.startPicture);
    ASSERT_TRUE(running.opened) << c.what;
    FakeDisplayDevice& device = running.device;
    device.events.resize(3);  // three passes with nothing happening, then Escape
    device.events.push_back(display::DisplayEvents{true, false, false});
    device.calls.clear();
    UnaskedClock clock;
    intro::PacingStats stats;
    const intro::FrameLoop loop{intro::Pacing::kPerFlip, clock};
    EXPECT_FALSE(intro::runFrameLoop(running.display, running.intro, loop, stats).windowRequested) << c.what;
    Calls expected;
    for (int pass = 0; pass < 3; ++pass) {
      expected.insert(expected.end(), c.pass.begin(), c.pass.end());
    }
    expected.insert(expected.end(), {"pollEvents", "close"});
    EXPECT_EQ(device.calls, expected) << c.what;
    EXPECT_EQ(running.intro.sceneFrame, c.sceneFrame) << c.what;
  }
}

// Per flip, a paused pass moves the picture not at all and shows the frame it stopped at
// once more; the sound is held and resumed with it.
TEST(IntroMain, FrameLoopHoldsThePictureWhilePaused) {
  RunningIntro running;
  ASSERT_TRUE(running.opened);
  FakeDisplayDevice& device = running.device;
  device.presentsAgain = true;
  device.events.resize(5);
  device.events.push_back(keys(true, false, 0));  // pass 6 pauses
  device.events.resize(16);
  device.events.push_back(keys(true, false, 0));  // pass 17 resumes
  device.events.resize(20);
  device.events.push_back(display::DisplayEvents{true, false, false});
  device.calls.clear();
  ListeningSoundDevice sound;
  UnaskedClock clock;
  intro::PacingStats stats;
  intro::runFrameLoop(running.display, running.intro, intro::FrameLoop{intro::Pacing::kPerFlip, clock, &sound}, stats);
  // Passes 7..17 started paused; the other ten moved the picture, the one that quit too.
  EXPECT_EQ(running.intro.sceneFrame, 10);
  EXPECT_EQ(countCalls(device, "presentAgain"), 11);
  EXPECT_EQ(countCalls(device, "unlockRows lent"), 9);
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"pause", "resume"}));
}

// A request for a window ends the loop only where the caller can go on in one: the
// pass that sees it shows nothing, the display is closed, and the listening keys are
// handed over. Elsewhere the loop runs on until the user quits.
TEST(IntroMain, FrameLoopHandsOverOnARequestForAWindow) {
  for (const bool canGoOn : {true, false}) {
    SCOPED_TRACE(canGoOn ? "with a hand-over" : "without");
    RunningIntro running;
    ASSERT_TRUE(running.opened);
    FakeDisplayDevice& device = running.device;
    device.events.push_back(keys(false, true, -3));  // muted, three steps down
    device.events.resize(3);
    display::DisplayEvents window;
    window.windowRequested = true;
    device.events.push_back(window);
    device.events.resize(6);
    device.events.push_back(display::DisplayEvents{true, false, false});
    device.calls.clear();
    UnaskedClock clock;
    intro::PacingStats stats;
    const intro::FrameLoopEnd handOver =
        intro::runFrameLoop(running.display, running.intro, intro::FrameLoop{intro::Pacing::kPerFlip, clock, nullptr, {}, canGoOn}, stats);
    EXPECT_EQ(handOver.windowRequested, canGoOn);
    EXPECT_EQ(countCalls(device, "unlockRows lent"), canGoOn ? 3 : 6);
    EXPECT_EQ(running.intro.sceneFrame, canGoOn ? 4 : 7);
    EXPECT_EQ(device.calls.back(), "close");
    EXPECT_EQ(countCalls(device, "close"), 1);
    if (canGoOn) {
      EXPECT_TRUE(handOver.controls.muted);
      EXPECT_EQ(handOver.controls.volumeStep, 7);
    }
  }
}

// A clock that moves only when the loop sleeps.
class SteppedClock final : public intro::FrameClock {
 public:
  int64_t now = 1'000'000;
  int64_t nowMicroseconds() override { return now; }
  void sleepUntil(int64_t microseconds) override { now = std::max(now, microseconds); }
};

// The paced loop keeps the picture at 60 steps per second of its clock, shown or hidden (a
// hidden picture neither races nor stops), and ends on the user's quit with the display
// closed and its figures told.
TEST(IntroMain, PacedFrameLoopStepsByTheClockShownOrHidden) {
  RunningIntro running;
  ASSERT_TRUE(running.opened);
  FakeDisplayDevice& device = running.device;
  display::Display& display = running.display;
  intro::Intro& intro = running.intro;
  // A poll per pass: 60 shown, 60 hidden, 60 shown again, then Escape.
  device.events.resize(60);
  device.events.push_back(display::DisplayEvents{false, true, false});
  device.events.resize(120);
  device.events.push_back(display::DisplayEvents{false, true, true});
  device.events.resize(180);
  device.events.push_back(display::DisplayEvents{true, false, false});
  device.calls.clear();

  SteppedClock clock;
  intro::PacingStats stats;
  EXPECT_FALSE(intro::runFrameLoop(display, intro, intro::FrameLoop{intro::Pacing::kClock, clock}, stats).windowRequested);
  EXPECT_EQ(device.calls.back(), "close");
  EXPECT_EQ(countCalls(device, "pollEvents"), 181) << "one poll a pass, the hidden ones too";
  EXPECT_EQ(countCalls(device, "unlockRows lent"), 120);
  EXPECT_EQ(countCalls(device, "waitWhileInactive"), 60);
  EXPECT_EQ(stats.steps, 180);
  EXPECT_EQ(stats.skippedSteps, 60) << "the hidden steps were never shown";
  EXPECT_EQ(stats.mode, intro::PacingMode::kClock) << "the fake screen says nothing of its refresh";
  EXPECT_NEAR(static_cast<double>(stats.microseconds), 3e6, 1e6 / 60)
      << "180 steps take three seconds";
  EXPECT_EQ(intro.sceneFrame, 181);  // the pass that saw the quit still moved the picture on
}

// The screen the device opened, and each one it reports later (a switch to full screen, a
// move to another monitor), reaches the pacing: its figures name the last one.
TEST(IntroMain, PacedFrameLoopFollowsTheScreenTheDeviceReports) {
  RunningIntro running(display::ScreenTiming{120, true});
  ASSERT_TRUE(running.opened);
  FakeDisplayDevice& device = running.device;
  display::Display& display = running.display;
  intro::Intro& intro = running.intro;
  display::DisplayEvents moved;
  moved.screenChanged = true;
  moved.timing = display::ScreenTiming{75, true};
  for (const bool moveFirst : {false, true}) {
    device.events.clear();
    if (moveFirst) device.events.push_back(moved);
    device.events.resize(20);
    device.events.push_back(display::DisplayEvents{true, false, false});
    display.quitRequested = false;
    SteppedClock clock;
    intro::PacingStats stats;
    intro::runFrameLoop(display, intro, intro::FrameLoop{intro::Pacing::kClock, clock}, stats);
    EXPECT_EQ(stats.refreshHz, moveFirst ? 75 : 120);
    // A screen whose presents return at once is no vsync screen, whatever it claims.
    EXPECT_EQ(stats.mode, intro::PacingMode::kClock);
  }
}

// A 120 Hz screen whose presents wait for the refresh: each present moves the clock on to
// the next one.
class WaitingDisplayDevice final : public FakeDisplayDevice {
 public:
  explicit WaitingDisplayDevice(SteppedClock& clock) : clock_(clock), start_(clock.now) {}
  void unlockRows(const display::ScreenRows& rows) override {
    FakeDisplayDevice::unlockRows(rows);
    nextRefresh();
  }
  bool presentAgain() override {
    FakeDisplayDevice::presentAgain();
    nextRefresh();
    return true;
  }

 private:
  // The first refresh after now: the clock may have moved on by itself between presents.
  void nextRefresh() {
    do {
      ++refreshes_;
    } while (start_ + refreshes_ * 1'000'000 / 120 <= clock_.now);
    clock_.now = start_ + refreshes_ * 1'000'000 / 120;
  }
  SteppedClock& clock_;
  int64_t start_;
  int64_t refreshes_ = 0;
};

// On it every step is shown for two refreshes: presented once, then shown again as the
// device has it, without its rows converted a second time.
TEST(IntroMain, PacedFrameLoopShowsEachStepForTwoRefreshesAt120Hz) {
  SteppedClock clock;
  WaitingDisplayDevice device(clock);
  device.screen.active = true;
  device.screen.timing = display::ScreenTiming{120, true};
  device.pitch = 640 * 4;
  device.rows.assign(640 * 480 * 4, 0);
  display::Display display;
  ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480));
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, assets::builtInContent(), 0));
  device.events.resize(240);  // two seconds of refreshes, then Escape
  device.events.push_back(display::DisplayEvents{true, false, false});
  device.calls.clear();
  intro::PacingStats stats;
  intro::runFrameLoop(display, intro, intro::FrameLoop{intro::Pacing::kClock, clock}, stats);
  EXPECT_EQ(stats.mode, intro::PacingMode::kVsync);
  EXPECT_EQ(stats.steps, 120);
  EXPECT_EQ(countCalls(device, "unlockRows lent"), 120);
  EXPECT_EQ(countCalls(device, "presentAgain"), 120);
}

}  // namespace

namespace {

// Picture and music stay in step across pauses: the clock runs on through them, but each
// resumes where it stopped, so after every pause the steps run match the music played (a
// step is 1/60 s), and the pause's time is left out of the run's figures.
TEST(IntroMain, PacedFrameLoopKeepsPictureAndMusicInStepAcrossPauses) {
  for (const bool vsync : {false, true}) {
    SteppedClock clock;
    WaitingDisplayDevice device(clock);
    device.screen.active = true;
    device.screen.timing = display::ScreenTiming{vsync ? 120 : 0, vsync};
    device.pitch = 640 * 4;
    device.rows.assign(640 * 480 * 4, 0);
    device.presentsAgain = true;
    display::Display display;
    ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480));
    intro::Intro intro;
    ASSERT_TRUE(intro::startIntroPicture(intro, assets::builtInContent(), 0));
    ListeningSoundDevice sound;
    sound.clock = &clock.now;
    sound.playingSince = clock.now;
    // Run 100 polls, pause for 50 (at least 50 steps' time), run 77, pause for 31, run 40.
    for (const int32_t polls : {100, 50, 77, 31, 40}) {
      device.events.resize(device.events.size() + polls - 1);
      device.events.push_back(keys(true, false, 0));
    }
    device.events.back() = display::DisplayEvents{true, false, false};
    intro::PacingStats stats;
    intro::runFrameLoop(display, intro, intro::FrameLoop{intro::Pacing::kClock, clock, &sound}, stats);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
    const double musicSteps = static_cast<double>(sound.played(false)) * 60 / 1e6;
    EXPECT_NEAR(static_cast<double>(stats.steps), musicSteps, 1.5) << "vsync " << vsync;
    EXPECT_NEAR(static_cast<double>(stats.microseconds), musicSteps * 1e6 / 60, 1e6 / 20) << "vsync " << vsync;
    EXPECT_GT(clock.now - 1'000'000, stats.microseconds + 1'000'000) << "the pauses took over a second";
  }
}

}  // namespace

namespace {

// A device that keeps a copy of every frame it was lent rows for.
class KeepingDisplayDevice final : public FakeDisplayDevice {
 public:
  explicit KeepingDisplayDevice(bool active) {
    screen.active = active;
    pitch = 640 * 4;
    rows.assign(640 * 480 * 4, 0);
  }
  void unlockRows(const display::ScreenRows& lent) override {
    FakeDisplayDevice::unlockRows(lent);
    shown.push_back(rows);
  }
  std::vector<std::vector<uint8_t>> shown;
};

// A sound output that opens, and records its start-up and what the listening keys ask.
class RecordingSoundDevice final : public audio::OfflineSoundDevice {
 public:
  std::vector<std::string> calls;
  bool open(int32_t framesPerSecond) override {
    calls.push_back("open");
    return audio::OfflineSoundDevice::open(framesPerSecond);
  }
  void play(int16_t* ring, uint32_t byteCount) override {
    calls.push_back("play");
    audio::OfflineSoundDevice::play(ring, byteCount);
  }
  void setOutputGain(float gain) override { calls.push_back("gain " + std::to_string(gain).substr(0, 3)); }
  void setPaused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
};

// The built-in picture after a number of passes, as the fakes' 32-bit screen holds it; drawn
// with show when one is given, the built-in choreography otherwise.
std::vector<uint8_t> pictureAfter(int32_t passes, const assets::ShowContent* show = nullptr) {
  intro::Intro intro;
  EXPECT_TRUE(show != nullptr ? intro::startIntroPicture(intro, assets::builtInContent(), *show, 0)
                              : intro::startIntroPicture(intro, assets::builtInContent(), 0));
  const uint8_t* frame = nullptr;
  for (int32_t i = 0; i < passes; ++i) frame = intro::runFramePass(intro);
  std::vector<uint8_t> screen(640 * 480 * 4);
  display::convertToX8R8G8B8(frame, screen.data(), 640 * 480);
  return screen;
}

// Alt+Enter in the full screen: the full screen is closed before the window opens, and the
// window goes on with the same picture (from the pass after the last one, or held where it
// was paused) and the same music, started once, its listening keys as they were.
TEST(IntroMain, FullScreenGoesOnInAWindowWithThePictureAndMusicAsTheyWere) {
  display::DisplayEvents request;
  request.windowRequested = true;
  struct Case {
    const char* what;
    std::vector<display::DisplayEvents> fullScreen;  // one poll a pass
    std::vector<display::DisplayEvents> window;      // one poll a pass, then Escape
    int32_t firstWindowPasses;              // the passes that drew the window's first frame
    std::vector<std::string> sound;         // after the music's start
  };
  const Case cases[] = {
      {"mute carried, M unmutes",
       {{}, keys(false, true, 0), {}, {}, {}, request},
       {{}, {}, keys(false, true, 0), {}},
       7,
       {"gain 0.0", "gain 1.0"}},
      {"paused: held, then resumed",
       {{}, {}, {}, keys(true, false, 0), request},
       {{}, {}, {}, keys(true, false, 0), {}},
       4,
       {"pause", "resume"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeepingDisplayDevice fullScreen(true);
    fullScreen.events.assign(c.fullScreen.begin(), c.fullScreen.end());
    KeepingDisplayDevice window(true);
    window.events.assign(c.window.begin(), c.window.end());
    window.events.push_back(display::DisplayEvents{true, false, false});
    SteppedClock clock;
    RecordingSoundDevice sound;
    intro::PacingStats stats;
    EXPECT_EQ(intro::introMain(intro::IntroDevices{fullScreen, sound, nullptr, &window}, assets::builtInContent(), 0, intro::Pacing::kPerFlip, clock,
                        stats),
              0);

    EXPECT_EQ(fullScreen.calls.back(), "close");
    EXPECT_EQ(window.calls.front(), "open QuorrelCracktro 640x480");
    EXPECT_EQ(window.calls.back(), "close");
    std::vector<std::string> expectedSound{"open", "play"};
    expectedSound.insert(expectedSound.end(), c.sound.begin(), c.sound.end());
    EXPECT_EQ(sound.calls, expectedSound);
    ASSERT_FALSE(window.shown.empty());
    EXPECT_TRUE(window.shown.front() == pictureAfter(c.firstWindowPasses)) << "the window's first frame";
    EXPECT_FALSE(window.shown.back() == window.shown.front()) << "the picture moves on in the window";
  }
}

// Given a show (a pack's), the intro draws that show from its first frame; without one, the
// built-in choreography.
TEST(IntroMain, DrawsTheShowItIsGiven) {
  assets::ShowContent show = assets::builtInShow(assets::builtInContent());
  show.scenes[0].effect = assets::SceneEffect::kStarfield;
  show.scenes[0].fade = assets::SceneFade::kCut;
  show.logo.x = 0;
  const assets::ShowContent* const shows[] = {&show, nullptr};
  for (const assets::ShowContent* given : shows) {
    KeepingDisplayDevice display(true);
    display.events.resize(3);
    display.events.push_back(display::DisplayEvents{true, false, false});
    SteppedClock clock;
    RecordingSoundDevice sound;
    intro::PacingStats stats;
    EXPECT_EQ(intro::introMain(intro::IntroDevices{display, sound}, assets::builtInContent(), given, 0,
                               intro::Pacing::kPerFlip, clock, stats),
              0);
    ASSERT_EQ(display.shown.size(), 3u);
    EXPECT_TRUE(display.shown.back() == pictureAfter(3, given)) << (given ? "the show given" : "no show");
    EXPECT_FALSE(display.shown.back() == pictureAfter(3, given ? nullptr : &show)) << "the other choreography";
  }
}

// A sound output that notes how many frames the display had shown when the music opened it.
class WatchedSoundDevice final : public audio::OfflineSoundDevice {
 public:
  explicit WatchedSoundDevice(const KeepingDisplayDevice& display) : display_(display) {}
  bool open(int32_t framesPerSecond) override {
    shownAtOpen = static_cast<int>(display_.shown.size());
    return audio::OfflineSoundDevice::open(framesPerSecond);
  }
  int shownAtOpen = -1;  // never opened

 private:
  const KeepingDisplayDevice& display_;
};

// A show that flashes starts with the warning card: 300 frames of it (or fewer, skipped by a
// key or a click), then the show's frame 0 with its music opened just before it; Escape on
// the card ends the program with the music never started.
TEST(IntroMain, AShowThatFlashesStartsWithTheCardThenFrameZeroAndItsMusic) {
  assets::ShowContent show = assets::builtInShow(assets::builtInContent());
  show.flashes = true;
  gfx::Surface drawn;
  ASSERT_TRUE(intro::drawWarningCard(drawn));
  std::vector<uint8_t> card(640 * 480 * 4);
  display::convertToX8R8G8B8(drawn.pixels, card.data(), 640 * 480);
  display::DisplayEvents skip;
  skip.skipPressed = true;
  const display::DisplayEvents quit{true, false, false};
  struct Case {
    const char* what;
    intro::Pacing pacing;
    int skipAtPoll;  // 0: no skip
    bool quitOnCard;
    int cardFrames;  // shown before the show's frame 0
  };
  const Case cases[] = {
      {"its whole time, per flip", intro::Pacing::kPerFlip, 0, false, intro::kWarningCardFrames},
      {"its whole time, by the clock", intro::Pacing::kClock, 0, false, intro::kWarningCardFrames},
      {"skipped at the tenth pass", intro::Pacing::kPerFlip, 10, false, 9},
      {"Escape on the card", intro::Pacing::kPerFlip, 0, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeepingDisplayDevice display(true);
    const int cardPolls = c.skipAtPoll > 0 ? c.skipAtPoll : c.cardFrames + 1;
    display.events.resize(static_cast<size_t>(c.quitOnCard ? c.cardFrames : cardPolls));
    if (c.skipAtPoll > 0) display.events.back() = skip;
    if (!c.quitOnCard) display.events.resize(display.events.size() + 2);  // the show's frames 0 and 1
    display.events.push_back(quit);
    SteppedClock clock;
    WatchedSoundDevice sound(display);
    intro::PacingStats stats;
    EXPECT_EQ(intro::introMain(intro::IntroDevices{display, sound}, assets::builtInContent(), &show, 0, c.pacing,
                               clock, stats),
              0);
    EXPECT_EQ(display.calls.back(), "close");
    const size_t showFrames = c.quitOnCard ? 0 : 2;
    ASSERT_EQ(display.shown.size(), static_cast<size_t>(c.cardFrames) + showFrames);
    for (int n = 0; n < c.cardFrames; ++n) ASSERT_TRUE(display.shown[static_cast<size_t>(n)] == card) << "frame " << n;
    if (c.quitOnCard) {
      EXPECT_EQ(sound.shownAtOpen, -1) << "the music started under the card";
      continue;
    }
    EXPECT_EQ(sound.shownAtOpen, c.cardFrames);
    EXPECT_TRUE(display.shown[static_cast<size_t>(c.cardFrames)] == pictureAfter(1, &show)) << "the show's frame 0";
    EXPECT_TRUE(display.shown.back() == pictureAfter(2, &show)) << "the show's frame 1";
  }
}

}  // namespace
