// The Windows display device over a recording fake of its DirectDraw and Win32 calls, under
// the portable display: the open sequence and its fallbacks, the activity gating, the frame's
// way into the back buffer, and the window procedure that ends the program.
#include "display/ddraw_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/display.h"
#include "tests/display/fake_direct_draw.h"

namespace {

using Calls = std::vector<std::string>;

const Calls shutdownCalls = {"releasePrimarySurface", "restoreDisplayMode", "setCooperativeLevel 0x8",
                             "releaseDirectDraw",     "destroyWindow",      "freeLibrary",
                             "setScreenSaverActive 1"};

class DirectDrawDeviceTest : public ::testing::Test {
 protected:
  FakeDirectDraw calls;
  display::DirectDrawDevice device{calls};
  display::Display display;

  bool open(int32_t width = 640, int32_t height = 480) {
    return display::openDisplay(display, device, "QuorrelCracktro", width, height);
  }
  // Opens, forgets the open's calls, and makes the program active.
  void openActive(int32_t width, int32_t height) {
    ASSERT_TRUE(open(width, height));
    calls.calls.clear();
    device.windowProc(display::WM_ACTIVATEAPP_MESSAGE, 1, 0);
  }
  // What the frame loop does with each pass's frame: take the user's doings, then present.
  bool pollAndPresent(const std::vector<uint8_t>& frame) {
    display::pollDisplay(display);
    return display::presentFrame(display, frame.data());
  }
  Calls callsFrom(size_t first) const { return Calls(calls.calls.begin() + first, calls.calls.end()); }
};

TEST_F(DirectDrawDeviceTest, OpenTakesTheScreenInOrder) {
  ASSERT_TRUE(open());
  EXPECT_EQ(calls.calls, (Calls{"loadDirectDraw", "createWindow QuorrelCracktro", "setCooperativeLevel 0x11",
                                "setDisplayMode 640x480x32", "createPrimarySurface 0x21 2 0x4218",
                                "getAttachedBackBuffer", "getPixelFormat", "setScreenSaverActive 0"}));
  EXPECT_EQ(display.pixelConverter, display::convertToX8R8G8B8);
}

// The first depth the driver accepts is used, with the converter its masks select.
TEST_F(DirectDrawDeviceTest, FallsBackThroughDepthsAndPicksTheMatchingConverter) {
  struct Case {
    std::set<int32_t> accepted;
    display::DirectDrawPixelFormat format;
    Calls modes;
    display::PixelConverter converter;
  };
  const Case cases[] = {
      {{24, 16}, {display::DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF}, {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24"},
       display::convertToR8G8B8},
      {{24}, {display::DDPF_RGB, 24, 0xFF, 0xFF00, 0xFF0000}, {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24"},
       display::convertToB8G8R8},
      {{16},
       {display::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F},
       {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24", "setDisplayMode 640x480x16"},
       display::convertToR5G6B5},
      {{16},
       {display::DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F},
       {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24", "setDisplayMode 640x480x16"},
       display::convertToX1R5G5B5},
  };
  for (const Case& c : cases) {
    calls = FakeDirectDraw{};
    calls.acceptedDepths = c.accepted;
    calls.format = c.format;
    ASSERT_TRUE(open());
    Calls modes;
    std::copy_if(calls.calls.begin(), calls.calls.end(), std::back_inserter(modes),
                 [](const std::string& call) { return call.rfind("setDisplayMode", 0) == 0; });
    EXPECT_EQ(modes, c.modes);
    EXPECT_EQ(display.pixelConverter, c.converter);
  }
}

TEST_F(DirectDrawDeviceTest, FallsBackFromTwoBackBuffersToOne) {
  calls.mostBackBuffers = 1;
  ASSERT_TRUE(open());
  EXPECT_EQ(callsFrom(4), (Calls{"createPrimarySurface 0x21 2 0x4218", "createPrimarySurface 0x21 1 0x4218",
                                 "getAttachedBackBuffer", "getPixelFormat", "setScreenSaverActive 0"}));
}

// A lone primary surface is accepted but has no back buffer to draw into.
TEST_F(DirectDrawDeviceTest, LonePrimarySurfaceFailsAtTheBackBuffer) {
  calls.mostBackBuffers = 0;
  EXPECT_FALSE(open());
  EXPECT_EQ(callsFrom(4), (Calls{"createPrimarySurface 0x21 2 0x4218", "createPrimarySurface 0x21 1 0x4218",
                                 "createPrimarySurface 0x1 0 0x4200", "getAttachedBackBuffer"}));
}

// Each failure stops the open at once: nothing later runs, the screen saver stays as it was.
TEST_F(DirectDrawDeviceTest, OpenFailsAtTheFirstRefusal) {
  struct Case {
    const char* name;
    void (*refuse)(FakeDirectDraw&);
    const char* lastCall;
  };
  const Case cases[] = {
      {"no DirectDraw", [](FakeDirectDraw& d) { d.directDrawLoads = false; }, "loadDirectDraw"},
      {"no exclusive mode", [](FakeDirectDraw& d) { d.cooperativeLevelAccepted = false; },
       "setCooperativeLevel 0x11"},
      {"no depth", [](FakeDirectDraw& d) { d.acceptedDepths.clear(); }, "setDisplayMode 640x480x16"},
      {"no surface",
       [](FakeDirectDraw& d) {
         d.mostBackBuffers = 0;
         d.lonePrimaryAccepted = false;
       },
       "createPrimarySurface 0x1 0 0x4200"},
      {"no pixel format", [](FakeDirectDraw& d) { d.pixelFormatReadable = false; }, "getPixelFormat"},
      {"not RGB", [](FakeDirectDraw& d) { d.format.flags = 0x20; }, "getPixelFormat"},
      {"unknown masks", [](FakeDirectDraw& d) { d.format.redMask = 0xFF000000; }, "getPixelFormat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = FakeDirectDraw{};
    c.refuse(calls);
    EXPECT_FALSE(open());
    EXPECT_EQ(calls.calls.back(), c.lastCall);
  }
}

TEST_F(DirectDrawDeviceTest, InactiveProgramDrawsNothingUntilActivated) {
  ASSERT_TRUE(open(4, 2));
  calls.calls.clear();
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x77);
  EXPECT_TRUE(pollAndPresent(frame));
  EXPECT_EQ(calls.calls, (Calls{"pumpMessages", "sleep 1"}));

  // Activated, switched away, activated again: only the active presents draw.
  calls.screen.assign(2 * 16, 0);
  calls.pitch = 16;
  for (uintptr_t active : {uintptr_t{1}, uintptr_t{0}, uintptr_t{2}}) {
    calls.queue.push_back({display::WM_ACTIVATEAPP_MESSAGE, active, 0});
    calls.calls.clear();
    EXPECT_TRUE(pollAndPresent(frame));
    EXPECT_EQ(calls.calls.size(), active != 0 ? 6u : 2u) << "active " << active;
  }
}

// Windows activates the program while the screen is being taken over; that activation counts
// from the first frame on.
TEST_F(DirectDrawDeviceTest, ActivationDuringTheOpenCountsFromTheFirstFrame) {
  calls.activatesOnExclusiveMode = true;
  ASSERT_TRUE(open(4, 2));
  calls.screen.assign(2 * 16, 0);
  calls.pitch = 16;
  calls.calls.clear();
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x77);
  EXPECT_TRUE(pollAndPresent(frame));
  EXPECT_EQ(calls.calls.back(), "sleep 0");
}

// Each row gets exactly width pixels at its pitch; the slack past them is left alone.
TEST_F(DirectDrawDeviceTest, PresentConvertsEveryRowAtThePitchAndFlips) {
  calls.acceptedDepths = {16};
  calls.format = {display::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F};
  openActive(3, 2);
  calls.pitch = 10;  // 6 bytes of pixels and 4 of slack per row
  calls.screen.assign(2 * 10, 0xEE);
  std::vector<uint8_t> frame(3 * 2 * 4);
  for (size_t i = 0; i < frame.size(); i += 4) {
    const uint8_t shade = static_cast<uint8_t>(i * 8);
    frame[i] = shade, frame[i + 1] = 0, frame[i + 2] = 0xFF, frame[i + 3] = 0xFF;  // red plus some blue
  }
  EXPECT_TRUE(pollAndPresent(frame));
  std::vector<uint8_t> expected(2 * 10, 0xEE);
  for (int y = 0; y < 2; ++y) {
    display::convertToR5G6B5(frame.data() + y * 12, expected.data() + y * 10, 3);
  }
  EXPECT_EQ(calls.screen, expected);
  EXPECT_EQ(calls.calls, (Calls{"pumpMessages", "restorePrimarySurface", "lockBackBuffer",
                                "unlockBackBuffer locked", "flip", "sleep 0"}));
}

TEST_F(DirectDrawDeviceTest, FailedLockSkipsTheFrameWithoutFlipping) {
  openActive(4, 2);
  calls.lockSucceeds = false;
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x11);
  EXPECT_FALSE(pollAndPresent(frame));
  EXPECT_EQ(calls.calls, (Calls{"pumpMessages", "restorePrimarySurface", "lockBackBuffer"}));
}

TEST_F(DirectDrawDeviceTest, LockWithoutMemoryIsUnlockedAndSkipped) {
  openActive(4, 2);
  calls.lockHasMemory = false;
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x11);
  EXPECT_FALSE(pollAndPresent(frame));
  EXPECT_EQ(calls.calls.back(), "unlockBackBuffer locked");
}

// Escape (by its low 8 bits) and a close request come back from the pump as a quit, and
// nothing more is shown; the display is left for its owner to close (the window staying
// till then). Other keys are swallowed.
TEST_F(DirectDrawDeviceTest, EscapeOrCloseIsReportedAsAQuit) {
  struct Case {
    QueuedMessage message;
    bool quits;
  };
  const Case cases[] = {
      {{display::WM_KEYDOWN_MESSAGE, 0x1B, 0}, true},   {{display::WM_KEYDOWN_MESSAGE, 0x11B, 0}, true},
      {{display::WM_CLOSE_MESSAGE, 0, 0}, true},        {{display::WM_KEYDOWN_MESSAGE, 0x20, 0}, false},
      {{display::WM_KEYDOWN_MESSAGE, 0x1C, 0}, false},
  };
  const std::vector<uint8_t> frame(4 * 2 * 4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message.message << " wParam 0x"
                                    << c.message.wParam);
    calls = FakeDirectDraw{};
    ASSERT_TRUE(open(4, 2));
    calls.calls.clear();
    calls.queue.push_back(c.message);
    pollAndPresent(frame);
    EXPECT_EQ(display.quitRequested, c.quits);
    // The open left the program inactive: a frame that is not shown only waits.
    EXPECT_EQ(calls.calls, (c.quits ? Calls{"pumpMessages"} : Calls{"pumpMessages", "sleep 1"}));
    if (c.quits) {
      display::closeDisplay(display);
      Calls expected{"pumpMessages"};
      expected.insert(expected.end(), shutdownCalls.begin(), shutdownCalls.end());
      EXPECT_EQ(calls.calls, expected);
    }
  }
}

// A fresh key press other than Escape, or a mouse button, skips the warning card; a held
// key's repeats and Escape do not.
TEST_F(DirectDrawDeviceTest, AKeyOrAClickSkipsTheWarningCard) {
  const intptr_t repeat = display::KEY_WAS_DOWN;
  const struct {
    QueuedMessage message;
    bool skips;
  } cases[] = {
      {{display::WM_KEYDOWN_MESSAGE, 'A', 0}, true},   {{display::WM_KEYDOWN_MESSAGE, 0x20, 0}, true},
      {{display::WM_LBUTTONDOWN_MESSAGE, 0, 0}, true},  {{display::WM_RBUTTONDOWN_MESSAGE, 0, 0}, true},
      {{display::WM_KEYDOWN_MESSAGE, 'A', repeat}, false}, {{display::WM_KEYDOWN_MESSAGE, 0x1B, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message.message << " wParam 0x"
                                    << c.message.wParam);
    calls = FakeDirectDraw{};
    ASSERT_TRUE(open(4, 2));
    calls.queue.push_back(c.message);
    EXPECT_EQ(display::pollDisplay(display).skipPressed, c.skips);
  }
}

// The listening keys reach the next poll's events: toggles by the parity of fresh presses
// (a held key's repeats do not toggle again), volume steps as presses up minus presses down.
TEST_F(DirectDrawDeviceTest, ListeningKeysAreReportedWithTheNextPoll) {
  struct Case {
    const char* name;
    std::vector<QueuedMessage> messages;
    bool pauseToggled;
    bool muteToggled;
    int32_t volumeSteps;
  };
  constexpr intptr_t repeat = display::KEY_WAS_DOWN;
  const Case cases[] = {
      {"P", {{display::WM_KEYDOWN_MESSAGE, 'P', 0}}, true, false, 0},
      {"Space", {{display::WM_KEYDOWN_MESSAGE, 0x20, 0}}, true, false, 0},
      {"P then Space undo each other", {{display::WM_KEYDOWN_MESSAGE, 'P', 0}, {display::WM_KEYDOWN_MESSAGE, 0x20, 0}}, false, false, 0},
      {"a held P toggles once", {{display::WM_KEYDOWN_MESSAGE, 'P', 0}, {display::WM_KEYDOWN_MESSAGE, 'P', repeat}}, true, false, 0},
      {"M", {{display::WM_KEYDOWN_MESSAGE, 'M', 0}}, false, true, 0},
      {"= and keypad +", {{display::WM_KEYDOWN_MESSAGE, 0xBB, 0}, {display::WM_KEYDOWN_MESSAGE, 0x6B, 0}}, false, false, 2},
      {"held - repeats", {{display::WM_KEYDOWN_MESSAGE, 0xBD, 0}, {display::WM_KEYDOWN_MESSAGE, 0xBD, repeat}}, false, false, -2},
      {"keypad - after +", {{display::WM_KEYDOWN_MESSAGE, 0xBB, 0}, {display::WM_KEYDOWN_MESSAGE, 0x6D, 0}}, false, false, 0},
      {"other keys", {{display::WM_KEYDOWN_MESSAGE, 'Q', 0}, {display::WM_KEYDOWN_MESSAGE, 0x0D, 0}}, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = FakeDirectDraw{};
    ASSERT_TRUE(open(4, 2));
    device.pollEvents();  // the open's own reports
    calls.queue.assign(c.messages.begin(), c.messages.end());
    const display::DisplayEvents events = device.pollEvents();
    EXPECT_EQ(events.pauseToggled, c.pauseToggled);
    EXPECT_EQ(events.muteToggled, c.muteToggled);
    EXPECT_EQ(events.volumeSteps, c.volumeSteps);
    EXPECT_FALSE(events.quit);
    const display::DisplayEvents next = device.pollEvents();
    EXPECT_FALSE(next.pauseToggled || next.muteToggled || next.volumeSteps != 0) << "reported twice";
  }
}

// Alt+Enter asks for a window with the next poll, once per press, and leaves the display
// open for the frame loop to close; Enter alone and other Alt keys do not. Every Alt key
// goes on to the default handling (Alt+F4 closes the window through it, and Enter there
// keeps Alt's release from opening the window menu); the Alt+Enter character is
// swallowed, so no beep.
TEST_F(DirectDrawDeviceTest, AltEnterAsksForAWindowWithTheNextPoll) {
  struct Case {
    const char* name;
    std::vector<QueuedMessage> messages;
    bool requested;
    Calls defaults;  // what reached the default handling
  };
  constexpr intptr_t alt = display::KEY_ALT_HELD;
  constexpr intptr_t repeat = display::KEY_WAS_DOWN;
  const Case cases[] = {
      {"Alt+Enter",
       {{display::WM_SYSKEYDOWN_MESSAGE, 0x0D, alt}, {display::WM_SYSCHAR_MESSAGE, '\r', alt}},
       true,
       {"defaultWindowProc 0x104"}},
      {"held Alt+Enter asks once",
       {{display::WM_SYSKEYDOWN_MESSAGE, 0x0D, alt}, {display::WM_SYSKEYDOWN_MESSAGE, 0x0D, alt | repeat}},
       true,
       {"defaultWindowProc 0x104", "defaultWindowProc 0x104"}},
      {"only repeats", {{display::WM_SYSKEYDOWN_MESSAGE, 0x0D, alt | repeat}}, false, {"defaultWindowProc 0x104"}},
      {"Enter alone", {{display::WM_KEYDOWN_MESSAGE, 0x0D, 0}}, false, {}},
      {"Enter in menu mode, no Alt", {{display::WM_SYSKEYDOWN_MESSAGE, 0x0D, 0}}, false, {"defaultWindowProc 0x104"}},
      {"Alt+F4", {{display::WM_SYSKEYDOWN_MESSAGE, 0x73, alt}}, false, {"defaultWindowProc 0x104"}},
      {"Alt+X", {{display::WM_SYSCHAR_MESSAGE, 'x', alt}}, false, {"defaultWindowProc 0x106"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = FakeDirectDraw{};
    ASSERT_TRUE(open(4, 2));
    device.pollEvents();  // the open's own reports
    calls.calls.clear();
    calls.queue.assign(c.messages.begin(), c.messages.end());
    const display::DisplayEvents events = device.pollEvents();
    EXPECT_EQ(events.windowRequested, c.requested);
    EXPECT_FALSE(events.quit);
    Calls expected{"pumpMessages"};
    expected.insert(expected.end(), c.defaults.begin(), c.defaults.end());
    EXPECT_EQ(calls.calls, expected);
    EXPECT_FALSE(device.pollEvents().windowRequested) << "reported twice";
  }
}

TEST_F(DirectDrawDeviceTest, WindowProcedureHidesTheCursorAndPassesOtherMessagesOn) {
  ASSERT_TRUE(open());
  calls.calls.clear();
  EXPECT_EQ(device.windowProc(display::WM_SETCURSOR_MESSAGE, 0, 0), 0);
  EXPECT_EQ(device.windowProc(display::WM_ACTIVATEAPP_MESSAGE, 1, 0), 0);
  EXPECT_EQ(device.windowProc(0x0005, 0, 0), 0x1234);  // WM_SIZE
  EXPECT_EQ(calls.calls, (Calls{"hideCursor", "defaultWindowProc 0x5"}));

  // The activation is reported with the next poll, and only once; the last one counts.
  device.windowProc(display::WM_ACTIVATEAPP_MESSAGE, 0, 0);
  device.windowProc(display::WM_ACTIVATEAPP_MESSAGE, 7, 0);
  display::DisplayEvents events = device.pollEvents();
  EXPECT_TRUE(events.activityChanged);
  EXPECT_TRUE(events.active);
  EXPECT_FALSE(events.quit);
  EXPECT_FALSE(device.pollEvents().activityChanged);
}

// Only what the open created is released; the window, library and screen saver always.
TEST_F(DirectDrawDeviceTest, CloseReleasesOnlyWhatTheOpenCreated) {
  calls.directDrawLoads = false;
  EXPECT_FALSE(open());
  calls.calls.clear();
  display::closeDisplay(display);
  EXPECT_EQ(calls.calls, (Calls{"destroyWindow", "freeLibrary", "setScreenSaverActive 1"}));

  calls = FakeDirectDraw{};
  calls.acceptedDepths.clear();
  EXPECT_FALSE(open());
  calls.calls.clear();
  display::closeDisplay(display);
  EXPECT_EQ(calls.calls, (Calls{"restoreDisplayMode", "setCooperativeLevel 0x8", "releaseDirectDraw",
                                "destroyWindow", "freeLibrary", "setScreenSaverActive 1"}));

  calls = FakeDirectDraw{};
  ASSERT_TRUE(open());
  calls.calls.clear();
  display::closeDisplay(display);
  EXPECT_EQ(calls.calls, shutdownCalls);
}

}  // namespace
