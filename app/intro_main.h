// The intro's main routine, shared by every platform entry: the platform hands in its
// display and sound devices and a millisecond tick count for the random start; a front end
// that keeps its own time also hands in its clock.
#pragma once

#include <cstdint>

#include "app/frame_pacer.h"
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

// Opens the 640x480 display named by the content's title, starts the content's song, builds the picture
// from the content and runs the frame loop: one step per flip, the screen pacing them. Returns 1 when the
// display, the music or the picture's surfaces cannot be started, and 0 once the user has
// asked a display that reports it to end (the Windows display ends the process itself
// instead, and never comes back).
int introMain(DisplayDevice& display, SoundDevice& sound, const IntroContent& content, uint32_t tickCountMs);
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

// The frame loop: each pass renders a frame, takes the user's doings from the display and
// presents the frame, until the user asks to end; then the display is closed. Returns 0,
// the program's status then. While the user has paused, no pass moves the picture on and
// the frame it stopped at is shown again; sound (may be null) follows the listening keys.
int runFrameLoop(Display& display, Intro& intro, SoundDevice* sound = nullptr);
// The paced frame loop (runPacedLoop over the display): steps at 60 per second of clock
// time, while the picture is hidden as well, until the user asks to end; then the display
// is closed. Returns 0, the program's status then. A pause holds the picture's step; on
// resume the schedule starts afresh from it, so picture and music go on together.
int runPacedFrameLoop(Display& display, Intro& intro, FrameClock& clock, PacingStats& stats,
                      SoundDevice* sound = nullptr);
