#include "display/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/display/fake_display_device.h"

namespace {

using Calls = std::vector<std::string>;

const Calls shutdownCalls = {"releasePrimarySurface", "restoreDisplayMode", "setCooperativeLevel 0x8",
                             "releaseDirectDraw",     "destroyWindow",      "freeLibrary",
                             "setScreenSaverActive 1"};

class DisplayTest : public ::testing::Test {
 protected:
  FakeDisplayDevice device;

  void TearDown() override { displayState = Display{}; }

  bool open(int32_t width = 640, int32_t height = 480) {
    return openDisplay(device, "QuorrelCracktro", width, height);
  }
  // Opens, forgets the open's calls, and makes the program active.
  void openActive(int32_t width, int32_t height) {
    ASSERT_TRUE(open(width, height));
    device.calls.clear();
    displayWindowProc(WM_ACTIVATEAPP_MESSAGE, 1, 0);
  }
  Calls callsFrom(size_t first) const { return Calls(device.calls.begin() + first, device.calls.end()); }
};

TEST_F(DisplayTest, OpenTakesTheScreenInOrder) {
  ASSERT_TRUE(open());
  EXPECT_EQ(device.calls, (Calls{"loadDirectDraw", "createWindow QuorrelCracktro", "setCooperativeLevel 0x11",
                                 "setDisplayMode 640x480x32", "createPrimarySurface 0x21 2 0x4218",
                                 "getAttachedBackBuffer", "getPixelFormat", "setScreenSaverActive 0"}));
  EXPECT_EQ(displayState.pixelConverter, convertToX8R8G8B8);
}

// The first depth the driver accepts is used, with the converter its masks select.
TEST_F(DisplayTest, FallsBackThroughDepthsAndPicksTheMatchingConverter) {
  struct Case {
    std::set<int32_t> accepted;
    ScreenPixelFormat format;
    Calls modes;
    PixelConverter converter;
  };
  const Case cases[] = {
      {{24, 16}, {DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF}, {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24"},
       convertToR8G8B8},
      {{24}, {DDPF_RGB, 24, 0xFF, 0xFF00, 0xFF0000}, {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24"},
       convertToB8G8R8},
      {{16},
       {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F},
       {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24", "setDisplayMode 640x480x16"},
       convertToR5G6B5},
      {{16},
       {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F},
       {"setDisplayMode 640x480x32", "setDisplayMode 640x480x24", "setDisplayMode 640x480x16"},
       convertToX1R5G5B5},
  };
  for (const Case& c : cases) {
    device = FakeDisplayDevice{};
    device.acceptedDepths = c.accepted;
    device.format = c.format;
    ASSERT_TRUE(open());
    Calls modes;
    std::copy_if(device.calls.begin(), device.calls.end(), std::back_inserter(modes),
                 [](const std::string& call) { return call.rfind("setDisplayMode", 0) == 0; });
    EXPECT_EQ(modes, c.modes);
    EXPECT_EQ(displayState.pixelConverter, c.converter);
  }
}

TEST_F(DisplayTest, FallsBackFromTwoBackBuffersToOne) {
  device.mostBackBuffers = 1;
  ASSERT_TRUE(open());
  EXPECT_EQ(callsFrom(4), (Calls{"createPrimarySurface 0x21 2 0x4218", "createPrimarySurface 0x21 1 0x4218",
                                 "getAttachedBackBuffer", "getPixelFormat", "setScreenSaverActive 0"}));
}

// A lone primary surface is accepted but has no back buffer to draw into.
TEST_F(DisplayTest, LonePrimarySurfaceFailsAtTheBackBuffer) {
  device.mostBackBuffers = 0;
  EXPECT_FALSE(open());
  EXPECT_EQ(callsFrom(4), (Calls{"createPrimarySurface 0x21 2 0x4218", "createPrimarySurface 0x21 1 0x4218",
                                 "createPrimarySurface 0x1 0 0x4200", "getAttachedBackBuffer"}));
}

// Each failure stops the open at once: nothing later runs, the screen saver stays as it was.
TEST_F(DisplayTest, OpenFailsAtTheFirstRefusal) {
  struct Case {
    const char* name;
    void (*refuse)(FakeDisplayDevice&);
    const char* lastCall;
  };
  const Case cases[] = {
      {"no DirectDraw", [](FakeDisplayDevice& d) { d.directDrawLoads = false; }, "loadDirectDraw"},
      {"no exclusive mode", [](FakeDisplayDevice& d) { d.cooperativeLevelAccepted = false; },
       "setCooperativeLevel 0x11"},
      {"no depth", [](FakeDisplayDevice& d) { d.acceptedDepths.clear(); }, "setDisplayMode 640x480x16"},
      {"no surface",
       [](FakeDisplayDevice& d) {
         d.mostBackBuffers = 0;
         d.lonePrimaryAccepted = false;
       },
       "createPrimarySurface 0x1 0 0x4200"},
      {"no pixel format", [](FakeDisplayDevice& d) { d.pixelFormatReadable = false; }, "getPixelFormat"},
      {"not RGB", [](FakeDisplayDevice& d) { d.format.flags = 0x20; }, "getPixelFormat"},
      {"unknown masks", [](FakeDisplayDevice& d) { d.format.redMask = 0xFF000000; }, "getPixelFormat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device = FakeDisplayDevice{};
    c.refuse(device);
    EXPECT_FALSE(open());
    EXPECT_EQ(device.calls.back(), c.lastCall);
  }
}

TEST_F(DisplayTest, InactiveProgramDrawsNothingUntilActivated) {
  ASSERT_TRUE(open(4, 2));
  device.calls.clear();
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x77);
  EXPECT_TRUE(presentFrame(frame.data()));
  EXPECT_EQ(device.calls, (Calls{"pumpMessages", "sleep 1"}));

  // Activated, switched away, activated again: only the active presents draw.
  device.screen.assign(2 * 16, 0);
  device.pitch = 16;
  for (uintptr_t active : {uintptr_t{1}, uintptr_t{0}, uintptr_t{2}}) {
    device.queue.push_back({WM_ACTIVATEAPP_MESSAGE, active, 0});
    device.calls.clear();
    EXPECT_TRUE(presentFrame(frame.data()));
    EXPECT_EQ(device.calls.size(), active != 0 ? 6u : 2u) << "active " << active;
  }
}

// Each row gets exactly width pixels at its pitch; the slack past them is left alone.
TEST_F(DisplayTest, PresentConvertsEveryRowAtThePitchAndFlips) {
  device.acceptedDepths = {16};
  device.format = {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F};
  openActive(3, 2);
  device.pitch = 10;  // 6 bytes of pixels and 4 of slack per row
  device.screen.assign(2 * 10, 0xEE);
  std::vector<uint8_t> frame(3 * 2 * 4);
  for (size_t i = 0; i < frame.size(); i += 4) {
    const uint8_t shade = static_cast<uint8_t>(i * 8);
    frame[i] = shade, frame[i + 1] = 0, frame[i + 2] = 0xFF, frame[i + 3] = 0xFF;  // red plus some blue
  }
  EXPECT_TRUE(presentFrame(frame.data()));
  std::vector<uint8_t> expected(2 * 10, 0xEE);
  for (int y = 0; y < 2; ++y) {
    convertToR5G6B5(frame.data() + y * 12, expected.data() + y * 10, 3);
  }
  EXPECT_EQ(device.screen, expected);
  EXPECT_EQ(device.calls, (Calls{"pumpMessages", "restorePrimarySurface", "lockBackBuffer",
                                 "unlockBackBuffer locked", "flip", "sleep 0"}));
}

TEST_F(DisplayTest, FailedLockSkipsTheFrameWithoutFlipping) {
  openActive(4, 2);
  device.lockSucceeds = false;
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x11);
  EXPECT_FALSE(presentFrame(frame.data()));
  EXPECT_EQ(device.calls, (Calls{"pumpMessages", "restorePrimarySurface", "lockBackBuffer"}));
}

TEST_F(DisplayTest, LockWithoutMemoryIsUnlockedAndSkipped) {
  openActive(4, 2);
  device.lockHasMemory = false;
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x11);
  EXPECT_FALSE(presentFrame(frame.data()));
  EXPECT_EQ(device.calls.back(), "unlockBackBuffer locked");
}

// Escape (by its low 8 bits) and a close request shut the display down and end the process
// with exit code 0 from inside the pump; other keys are swallowed.
TEST_F(DisplayTest, EscapeOrCloseEndsTheProgramFromThePump) {
  struct Case {
    QueuedMessage message;
    bool ends;
  };
  const Case cases[] = {
      {{WM_KEYDOWN_MESSAGE, 0x1B, 0}, true},   {{WM_KEYDOWN_MESSAGE, 0x11B, 0}, true},
      {{WM_CLOSE_MESSAGE, 0, 0}, true},        {{WM_KEYDOWN_MESSAGE, 0x20, 0}, false},
      {{WM_KEYDOWN_MESSAGE, 0x1C, 0}, false},
  };
  const std::vector<uint8_t> frame(4 * 2 * 4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message.message << " wParam 0x"
                                    << c.message.wParam);
    device = FakeDisplayDevice{};
    ASSERT_TRUE(open(4, 2));
    device.calls.clear();
    device.queue.push_back(c.message);
    presentFrame(frame.data());
    Calls expected{"pumpMessages"};
    if (c.ends) {
      expected.insert(expected.end(), shutdownCalls.begin(), shutdownCalls.end());
      expected.push_back("exitProcess 0");
    } else {
      expected.push_back("sleep 1");
    }
    EXPECT_EQ(device.calls, expected);
  }
}

TEST_F(DisplayTest, WindowProcedureHidesTheCursorAndPassesOtherMessagesOn) {
  ASSERT_TRUE(open());
  device.calls.clear();
  EXPECT_EQ(displayWindowProc(WM_SETCURSOR_MESSAGE, 0, 0), 0);
  EXPECT_EQ(displayWindowProc(WM_ACTIVATEAPP_MESSAGE, 1, 0), 0);
  EXPECT_EQ(displayWindowProc(0x0005, 0, 0), 0x1234);  // WM_SIZE
  EXPECT_EQ(device.calls, (Calls{"hideCursor", "defaultWindowProc 0x5"}));
  EXPECT_EQ(displayState.active, 1);
}

// Only what the open created is released; the window, library and screen saver always.
TEST_F(DisplayTest, CloseReleasesOnlyWhatTheOpenCreated) {
  device.directDrawLoads = false;
  EXPECT_FALSE(open());
  device.calls.clear();
  closeDisplay();
  EXPECT_EQ(device.calls, (Calls{"destroyWindow", "freeLibrary", "setScreenSaverActive 1"}));

  device = FakeDisplayDevice{};
  device.acceptedDepths.clear();
  EXPECT_FALSE(open());
  device.calls.clear();
  closeDisplay();
  EXPECT_EQ(device.calls, (Calls{"restoreDisplayMode", "setCooperativeLevel 0x8", "releaseDirectDraw",
                                 "destroyWindow", "freeLibrary", "setScreenSaverActive 1"}));
}

}  // namespace
