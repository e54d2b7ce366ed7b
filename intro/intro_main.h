// The intro's main routine, shared by every platform entry: the platform hands in its
// display and sound devices, the runner of the music's feeder, a millisecond tick count for
// the random start and how the frames are paced, and gets the program's status back.
#pragma once

#include <cstdint>

#include "intro/frame_pacer.h"
#include "assets/content.h"
#include "assets/show.h"
#include "audio/feeder_runner.h"
#include "audio/sound_device.h"
#include "display/display.h"
#include "display/display_device.h"

namespace intro {

struct Intro;

// A monotonic clock and a wait on it, in microseconds: what a paced frame loop keeps time by.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual int64_t nowMicroseconds() = 0;
  // Returns at once when the time has passed.
  virtual void sleepUntil(int64_t microseconds) = 0;
};

// What a platform entry runs the intro on. The devices are not yet opened; introMain opens
// and closes them.
struct IntroDevices {
  display::DisplayDevice& display;
  audio::SoundDevice& sound;
  // Where the music's feeder thread runs; null for an output nothing refills (the silent
  // one, which plays only the song's first ring, to nobody).
  audio::FeederRunner* feeder = nullptr;
  // With Pacing::kPerFlip: the window the picture goes on in when the user asks for one
  // (Alt+Enter in the full screen), paced by the clock; null: the request is ignored.
  display::DisplayDevice* window = nullptr;
};

// Opens the 640x480 display named by the content's title, starts the content's song, builds
// the picture from the content and runs the frame loop, paced as `pacing` says by `clock`
// (which a per-flip run asks only once it has gone on in a window). Returns 1 when the
// display, the music or the picture's surfaces cannot be started (whatever was opened stays
// open: the program ends right after), and 0 once the user has asked to end (Escape, the
// window closed), with the run's figures in stats. Given a window, a request for one closes
// the display and the same picture and music go on in the window by the clock, the
// listening keys as they were; 1 when the window cannot be opened.
//
// A show that flashes (ShowContent::flashes) starts with the warning card (intro/warning_card.h)
// for kWarningCardFrames steps, 60 a second by the clock whatever the pacing (the one time a
// per-flip run asks the clock), before the music starts and the picture
// draws its frame 0; a key other than Escape, or a click, skips the rest of it, and Escape or
// the window closed ends the program there (0).
//
// On the way out the display is closed first, at once, and the music stops after it, as
// the music goes: the screen is the user's again without waiting on the sound, which the
// feeder's join and the output's reset end within a few milliseconds more.
int introMain(const IntroDevices& devices, const assets::IntroContent& content, uint32_t tickCountMs, Pacing pacing,
              FrameClock& clock, PacingStats& stats);
// The same drawing show over content (the show a pack carries), or the built-in
// choreography when show is null.
int introMain(const IntroDevices& devices, const assets::IntroContent& content, const assets::ShowContent* show,
              uint32_t tickCountMs, Pacing pacing, FrameClock& clock, PacingStats& stats);

// What the listening keys have set: the picture and music paused together, the music muted,
// and its volume in steps of a tenth, starting at full.
struct ListeningControls {
  static constexpr int32_t kVolumeSteps = 10;
  bool paused = false;
  bool muted = false;
  int32_t volumeStep = kVolumeSteps;  // 0..kVolumeSteps
};

// The gain the sound device plays at: 0 while muted, else the volume step's share of full.
float listeningGain(const ListeningControls& controls);
// Takes the keys of one poll into controls and hands what changed to the sound device (none
// when null): the pause to setPaused, the mute and volume to setOutputGain. The volume stays
// within its steps; set while muted, it is heard once unmuted.
void applyListeningKeys(ListeningControls& controls, const display::DisplayEvents& events, audio::SoundDevice* sound);

// One run of the frame loop over an open display and a started picture.
struct FrameLoop {
  Pacing pacing;
  FrameClock& clock;              // the schedule's time with Pacing::kClock; per flip never asked
  audio::SoundDevice* sound = nullptr;   // follows the listening keys; may be null
  ListeningControls controls{};   // the listening keys as the run starts
  bool windowCanGoOn = false;     // a request for a window ends the run; otherwise it is ignored
};

// How a run of the frame loop ended.
struct FrameLoopEnd {
  bool windowRequested = false;  // on the user's request for a window, not a quit
  ListeningControls controls;    // the listening keys as the run left them
};

// The frame loop over the intro (runFrameLoop over the display): each pass runs the steps
// due, takes the user's doings from the display and presents the frame, until the user asks
// to end (or for a window, where one can go on); then the display is closed. While the user
// has paused, no pass moves the picture on and the frame it stopped at is shown again; on
// resume a clock's schedule starts afresh from it, so picture and music go on together. A
// picture that goes on paused shows the frame it stopped at. The pass that sees the end
// shows nothing. The run's figures are in stats.
FrameLoopEnd runFrameLoop(display::Display& display, Intro& intro, const FrameLoop& loop, PacingStats& stats);

}  // namespace intro
