// The intro's main routine, shared by every platform entry: the platform hands in its
// display and sound devices and a millisecond tick count for the random start; a front end
// that keeps its own time also hands in its clock.
#pragma once

#include <cstdint>

#include "intro/frame_pacer.h"
#include "assets/content.h"
#include "audio/sound_device.h"
#include "display/display.h"
#include "display/display_device.h"

struct Intro;

// A monotonic clock and a wait on it, in microseconds: what a paced frame loop keeps time by.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual int64_t nowMicroseconds() = 0;
  // Returns at once when the time has passed.
  virtual void sleepUntil(int64_t microseconds) = 0;
};

// A window the full-screen intro can go on in: its device, not yet opened, and the clock
// that paces it.
struct WindowToGoOn {
  DisplayDevice& device;
  FrameClock& clock;
};

// Opens the 640x480 display named by the content's title, starts the content's song, builds the picture
// from the content and runs the frame loop: one step per flip, the screen pacing them. Returns 1 when the
// display, the music or the picture's surfaces cannot be started, and 0 once the user has
// asked a display that reports it to end (the Windows display ends the process itself
// instead, and never comes back). Given a window, a request for one (Alt+Enter) closes the
// display and the same picture and music go on in the window through the paced frame loop,
// the listening keys as they were; 1 when the window cannot be opened.
int introMain(DisplayDevice& display, SoundDevice& sound, const IntroContent& content, uint32_t tickCountMs,
              const WindowToGoOn* window = nullptr);
// The same with the paced frame loop: 60 steps per second of clock time on any screen. The
// run's figures are in stats once it returns 0.
int introMain(DisplayDevice& display, SoundDevice& sound, const IntroContent& content, uint32_t tickCountMs,
              FrameClock& clock, PacingStats& stats);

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
void applyListeningKeys(ListeningControls& controls, const DisplayEvents& events, SoundDevice* sound);

// What the frame loop hands to the loop that goes on with the same picture and music.
struct LoopHandOver {
  ListeningControls controls;    // the listening keys as the loop left them
  bool windowRequested = false;  // the loop ended on the user's request for a window
};

// The frame loop: each pass renders a frame, takes the user's doings from the display and
// presents the frame, until the user asks to end; then the display is closed. Returns 0,
// the program's status then. While the user has paused, no pass moves the picture on and
// the frame it stopped at is shown again; sound (may be null) follows the listening keys.
// Given handOver, a request for a window ends the loop as well (the display closed, the
// frame of that pass not shown) and handOver says so and holds the listening keys' state;
// without, the request is ignored.
int runFrameLoop(Display& display, Intro& intro, SoundDevice* sound = nullptr, LoopHandOver* handOver = nullptr);
// The paced frame loop (runPacedLoop over the display): steps at 60 per second of clock
// time, while the picture is hidden as well, until the user asks to end; then the display
// is closed. Returns 0, the program's status then. A pause holds the picture's step; on
// resume the schedule starts afresh from it, so picture and music go on together. The
// listening keys start as controls says; a picture that goes on paused shows the frame it
// stopped at.
int runPacedFrameLoop(Display& display, Intro& intro, FrameClock& clock, PacingStats& stats,
                      SoundDevice* sound = nullptr, const ListeningControls& controls = ListeningControls{});
