// The portable display over a recording fake device: the converter chosen for the screen's
// layout, the row loop, the user's doings taken by the poll, activity gating and the quit.
#include "display/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/display/fake_display_device.h"

namespace {

using Calls = std::vector<std::string>;

display::DisplayEvents activity(bool active) {
  display::DisplayEvents events;
  events.activityChanged = true;
  events.active = active;
  return events;
}

display::DisplayEvents quit() {
  display::DisplayEvents events;
  events.quit = true;
  return events;
}

class DisplayTest : public ::testing::Test {
 protected:
  FakeDisplayDevice device;
  display::Display display;

  bool open(int32_t width = 640, int32_t height = 480) {
    return display::openDisplay(display, device, "QuorrelCracktro", width, height);
  }
};

// The converter follows the layout the device reports; the device takes the screen over
// only once there is one, so a layout without one leaves the screen as it was.
TEST_F(DisplayTest, OpenChoosesTheConverterBeforeTheDeviceTakesTheScreenOver) {
  struct Case {
    display::ScreenFormat format;
    display::PixelConverter converter;
  };
  const Case cases[] = {
      {{32, 0x00FF0000, 0x0000FF00, 0x000000FF}, display::convertToX8R8G8B8},
      {{24, 0x000000FF, 0x0000FF00, 0x00FF0000}, display::convertToB8G8R8},
      {{16, 0x001F, 0x03E0, 0x7C00}, display::convertToX1B5G5R5},
      {{32, 0xFF000000, 0x0000FF00, 0x000000FF}, nullptr},
      {{16, 0xF800, 0x03E0, 0x001F}, nullptr},
  };
  for (const Case& c : cases) {
    device = FakeDisplayDevice{};
    device.screen.format = c.format;
    EXPECT_EQ(open(), c.converter != nullptr);
    EXPECT_EQ(display.pixelConverter, c.converter);
    Calls expected{"open QuorrelCracktro 640x480"};
    if (c.converter != nullptr) expected.push_back("takeOver");
    EXPECT_EQ(device.calls, expected);
  }
}

TEST_F(DisplayTest, ScreenThatCannotBeOpenedFailsTheOpen) {
  device.opens = false;
  EXPECT_FALSE(open());
  EXPECT_EQ(device.calls, (Calls{"open QuorrelCracktro 640x480"}));
}

// Each row gets exactly width pixels at its pitch; the slack past them is left alone.
TEST_F(DisplayTest, PresentConvertsEveryRowIntoTheLentRows) {
  device.screen = {{16, 0xF800, 0x07E0, 0x001F}, true};
  ASSERT_TRUE(open(3, 2));
  device.calls.clear();
  device.pitch = 10;  // 6 bytes of pixels and 4 of slack per row
  device.rows.assign(2 * 10, 0xEE);
  std::vector<uint8_t> frame(3 * 2 * 4);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 37 + 5);
  EXPECT_TRUE(display::presentFrame(display, frame.data()));
  std::vector<uint8_t> expected(2 * 10, 0xEE);
  for (int y = 0; y < 2; ++y) display::convertToR5G6B5(frame.data() + y * 12, expected.data() + y * 10, 3);
  EXPECT_EQ(device.rows, expected);
  EXPECT_EQ(device.calls, (Calls{"lockRows", "unlockRows lent"}));
}

TEST_F(DisplayTest, FrameIsSkippedWhenNoRowsAreLent) {
  device.screen.active = true;
  ASSERT_TRUE(open(4, 2));
  device.calls.clear();
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x11);
  device.lockSucceeds = false;
  EXPECT_FALSE(display::presentFrame(display, frame.data()));
  device.lockSucceeds = true;
  device.lockHasMemory = false;
  EXPECT_FALSE(display::presentFrame(display, frame.data()));
  EXPECT_EQ(device.calls, (Calls{"lockRows", "lockRows"}));
}

// Each poll takes one batch of the user's doings into the display; a quit stays asked for.
TEST_F(DisplayTest, PollTakesTheUserDoingsIntoTheDisplay) {
  ASSERT_TRUE(open(4, 2));
  display::DisplayEvents moved;
  moved.screenChanged = true;
  moved.timing = display::ScreenTiming{75, true};
  struct Step {
    const char* what;
    display::DisplayEvents events;
    bool active;
    int32_t screenChanges;
    int32_t refreshHz;
    bool quit;
  };
  const Step steps[] = {
      {"nothing happened", {}, false, 0, 0, false},
      {"switched to", activity(true), true, 0, 0, false},
      {"another screen", moved, true, 1, 75, false},
      {"switched away", activity(false), false, 1, 75, false},
      {"the user ends it", quit(), false, 1, 75, true},
      {"nothing more", {}, false, 1, 75, true},
  };
  for (const Step& step : steps) {
    device.events.push_back(step.events);
    device.calls.clear();
    display::pollDisplay(display);
    EXPECT_EQ(device.calls, (Calls{"pollEvents"})) << step.what;
    EXPECT_EQ(display.active, step.active) << step.what;
    EXPECT_EQ(display.screenChanges, step.screenChanges) << step.what;
    EXPECT_EQ(display.timing.refreshHz, step.refreshHz) << step.what;
    EXPECT_EQ(display.quitRequested, step.quit) << step.what;
  }
}

// Frames are shown only while the device says the program is active, from whatever the
// open said; the last change of a poll counts.
TEST_F(DisplayTest, FramesShowOnlyWhileActive) {
  ASSERT_TRUE(open(4, 2));
  device.pitch = 16;
  device.rows.assign(2 * 16, 0);
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x77);
  struct Step {
    display::DisplayEvents events;
    Calls after;
  };
  const Calls shown{"pollEvents", "lockRows", "unlockRows lent"};
  const Calls skipped{"pollEvents", "waitWhileInactive"};
  const Step steps[] = {
      {display::DisplayEvents{}, skipped}, {activity(true), shown}, {display::DisplayEvents{}, shown},
      {activity(false), skipped}, {display::DisplayEvents{}, skipped}, {activity(true), shown},
  };
  for (const Step& step : steps) {
    device.events.push_back(step.events);
    device.calls.clear();
    display::pollDisplay(display);
    EXPECT_TRUE(display::presentFrame(display, frame.data()));
    EXPECT_EQ(device.calls, step.after);
  }
}

// A frame shown last and unchanged since is shown again as the device has it, without its
// rows being converted; a device that cannot, a frame not shown last (none yet, another one,
// or one hidden since) is presented in full.
TEST_F(DisplayTest, AnUnchangedFrameIsShownAgainWithoutConverting) {
  device.screen.active = true;
  ASSERT_TRUE(open(4, 2));
  device.pitch = 16;
  device.rows.assign(2 * 16, 0);
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x77), other(4 * 2 * 4, 0x55);
  const Calls full{"pollEvents", "lockRows", "unlockRows lent"};
  const Calls again{"pollEvents", "presentAgain"};
  const Calls skipped{"pollEvents", "waitWhileInactive"};
  Calls fallback = again;
  fallback.insert(fallback.end(), full.begin() + 1, full.end());
  struct Step {
    const char* what;
    const uint8_t* pixels;
    bool deviceCan;
    display::DisplayEvents events;
    Calls after;
  };
  const Step steps[] = {
      {"nothing shown yet", frame.data(), true, {}, full},
      {"the same frame", frame.data(), true, {}, again},
      {"a device that cannot", frame.data(), false, {}, fallback},
      {"another frame", other.data(), true, {}, full},
      {"hidden", other.data(), true, activity(false), skipped},
      {"shown after hiding", other.data(), true, activity(true), full},
      {"and again", other.data(), true, {}, again},
  };
  for (const Step& step : steps) {
    device.presentsAgain = step.deviceCan;
    device.events.push_back(step.events);
    device.calls.clear();
    display::pollDisplay(display);
    EXPECT_TRUE(display::presentFrameAgain(display, step.pixels)) << step.what;
    EXPECT_EQ(device.calls, step.after) << step.what;
  }
}

// After the user asks to end, or with no frame (the picture could not start), nothing is
// shown and the device is not asked for anything, shown anew or again.
TEST_F(DisplayTest, NothingIsShownAfterAQuitOrWithoutAFrame) {
  const std::vector<uint8_t> frame(4 * 2 * 4, 0x77);
  struct Case {
    const char* what;
    bool quit;
    const uint8_t* pixels;
  };
  const Case cases[] = {
      {"after a quit", true, frame.data()},
      {"no frame", false, nullptr},
  };
  for (const Case& c : cases) {
    device = FakeDisplayDevice{};
    device.screen.active = true;
    ASSERT_TRUE(open(4, 2));
    device.pitch = 16;
    device.rows.assign(2 * 16, 0);
    ASSERT_TRUE(display::presentFrame(display, frame.data()));  // a frame on screen to be shown again
    if (c.quit) device.events.push_back(quit());
    display::pollDisplay(display);
    device.calls.clear();
    EXPECT_FALSE(display::presentFrameAgain(display, c.pixels)) << c.what;
    EXPECT_FALSE(display::presentFrame(display, c.pixels)) << c.what;
    EXPECT_TRUE(device.calls.empty()) << c.what;
    EXPECT_EQ(display.quitRequested, c.quit) << c.what;
  }
  display::closeDisplay(display);
  EXPECT_EQ(device.calls.back(), "close");
}

}  // namespace
