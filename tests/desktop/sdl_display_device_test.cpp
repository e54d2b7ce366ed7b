// The SDL display device under SDL's headless video driver: each screen layout reaches its
// converter and shows the frame it was given; window events arrive as quit and activity
// reports.
#include "display/sdl_display_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

#include "display/display.h"

namespace {

// A windowed device on SDL's dummy video driver and software renderer.
display::SdlDisplayOptions headlessOptions(uint32_t screenFormat) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  display::SdlDisplayOptions options = display::defaultSdlDisplayOptions();
  options.screenFormat = screenFormat;
  options.fullScreen = false;
  return options;
}

struct LayoutCase {
  const char* name;
  display::PixelConverter converter;
  int redBits, greenBits, blueBits;
};

// Names the case by its layout in test listings.
void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

class ScreenLayout : public ::testing::TestWithParam<LayoutCase> {};

// A frame whose three channels differ everywhere, so swapped or shifted channels,
// mirrored rows or columns all show.
std::vector<uint8_t> patternFrame() {
  std::vector<uint8_t> frame(640 * 480 * 4);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      uint8_t* p = &frame[(y * 640 + x) * 4];
      p[0] = uint8_t(x ^ y);          // B
      p[1] = uint8_t(y * 3 + x / 2);  // G
      p[2] = uint8_t(x * 7 + y);      // R
      p[3] = uint8_t(x + y * 5);      // A: never shown
    }
  }
  return frame;
}

TEST_P(ScreenLayout, ShowsTheFrameThroughItsConverter) {
  const LayoutCase& layout = GetParam();
  display::SdlDisplayDevice device(headlessOptions(display::sdlScreenFormatNamed(layout.name)));
  display::Display display;
  ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480)) << SDL_GetError();
  EXPECT_EQ(display.pixelConverter, layout.converter);

  const std::vector<uint8_t> frame = patternFrame();
  // Presented, then shown again as the device holds it, each after a poll as in the frame loop.
  for (const bool again : {false, true}) {
    display::pollDisplay(display);
    ASSERT_TRUE(again ? display::presentFrameAgain(display, frame.data()) : display::presentFrame(display, frame.data()));
    std::vector<uint32_t> shown(640 * 480);
    ASSERT_EQ(SDL_RenderReadPixels(device.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   shown.data(), 640 * 4),
              0)
        << SDL_GetError();
    // The screen keeps the top bits of each channel; how SDL widens them again is its own.
    int mismatches = 0;
    for (int i = 0; i < 640 * 480 && mismatches < 5; ++i) {
      const uint8_t* source = &frame[i * 4];
      const uint32_t pixel = shown[i];
      const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
      const bool same = (r >> (8 - layout.redBits)) == (source[2] >> (8 - layout.redBits)) &&
                        (g >> (8 - layout.greenBits)) == (source[1] >> (8 - layout.greenBits)) &&
                        (b >> (8 - layout.blueBits)) == (source[0] >> (8 - layout.blueBits));
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << (again ? "shown again: " : "") << "pixel (" << i % 640 << ", " << i / 640
                      << "): shown " << std::hex << pixel << ", frame R " << int(source[2]) << " G "
                      << int(source[1]) << " B " << int(source[0]);
      }
    }
  }
  display::closeDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(
    EveryConverter, ScreenLayout,
    ::testing::Values(LayoutCase{"XRGB8888", display::convertToX8R8G8B8, 8, 8, 8},
                      LayoutCase{"XBGR8888", display::convertToX8B8G8R8, 8, 8, 8},
                      LayoutCase{"BGR24", display::convertToR8G8B8, 8, 8, 8},
                      LayoutCase{"RGB24", display::convertToB8G8R8, 8, 8, 8},
                      LayoutCase{"RGB565", display::convertToR5G6B5, 5, 6, 5},
                      LayoutCase{"BGR565", display::convertToB5G6R5, 5, 6, 5},
                      LayoutCase{"XRGB1555", display::convertToX1R5G5B5, 5, 5, 5},
                      LayoutCase{"XBGR1555", display::convertToX1B5G5R5, 5, 5, 5}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(SdlDisplayDevice, UnknownLayoutNamesAreNotTaken) {
  EXPECT_EQ(display::sdlScreenFormatNamed("ARGB8888"), 0u);
  EXPECT_EQ(display::sdlScreenFormatNamed(""), 0u);
  EXPECT_EQ(display::sdlScreenFormatNamed(nullptr), 0u);
  EXPECT_EQ(display::sdlScreenFormatNamed("rgb565"), uint32_t(SDL_PIXELFORMAT_RGB565));
}

SDL_Event keyDown(SDL_Keycode key, uint16_t modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  return event;
}

SDL_Event windowEvent(uint8_t what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

SDL_Event ofType(uint32_t type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

// Escape, a window close and SDL's quit ask to end the program; the window hidden or
// minimised makes the program inactive and shown or restored active, the last change of a
// poll counting; the focus changes nothing (an unfocused window goes on showing the
// picture); Alt+Enter and F11 switch between window and full screen and report a new
// screen; other keys and events change nothing.
TEST(SdlDisplayDevice, WindowEventsArriveAsQuitActivityAndScreenChanges) {
  display::SdlDisplayDevice device(headlessOptions(SDL_PIXELFORMAT_XRGB8888));
  display::Display display;
  ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480)) << SDL_GetError();
  EXPECT_TRUE(display.active) << "a desktop window shows frames from the start";
  device.pollEvents();  // whatever the window's creation queued

  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    display::DisplayEvents expected;
    bool fullScreenAfter;
  };
  const Case cases[] = {
      {"focus lost", {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, {}, false},
      {"focus gained", {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, {}, false},
      {"minimised", {windowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {false, true, false}, false},
      {"restored", {windowEvent(SDL_WINDOWEVENT_RESTORED)}, {false, true, true}, false},
      {"hidden", {windowEvent(SDL_WINDOWEVENT_HIDDEN)}, {false, true, false}, false},
      {"shown, then hidden",
       {windowEvent(SDL_WINDOWEVENT_SHOWN), windowEvent(SDL_WINDOWEVENT_HIDDEN)},
       {false, true, false},
       false},
      {"shown", {windowEvent(SDL_WINDOWEVENT_SHOWN)}, {false, true, true}, false},
      {"a letter", {keyDown(SDLK_a)}, {}, false},
      // A key whose SDL code ends in 0x1B must not pass for Escape.
      {"a key ending in 0x1B", {keyDown(SDLK_AC_BOOKMARKS)}, {}, false},
      {"Enter alone", {keyDown(SDLK_RETURN)}, {}, false},
      {"F11", {keyDown(SDLK_F11)}, {false, false, false, true}, true},
      {"Alt+Enter", {keyDown(SDLK_RETURN, KMOD_LALT)}, {false, false, false, true}, false},
      {"Alt+Enter on the keypad",
       {keyDown(SDLK_KP_ENTER, KMOD_RALT)},
       {false, false, false, true},
       true},
      {"F11 again", {keyDown(SDLK_F11)}, {false, false, false, true}, false},
      {"moved to another monitor",
       {windowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED)},
       {false, false, false, true},
       false},
      {"Escape", {keyDown(SDLK_ESCAPE)}, {true, false, false}, false},
      {"window closed", {windowEvent(SDL_WINDOWEVENT_CLOSE)}, {true, false, false}, false},
      {"quit", {ofType(SDL_QUIT)}, {true, false, false}, false},
      {"pointer over the window",
       {windowEvent(SDL_WINDOWEVENT_ENTER), ofType(SDL_MOUSEMOTION)},
       {},
       false},
  };
  for (const Case& c : cases) {
    for (SDL_Event event : c.events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    const display::DisplayEvents got = device.pollEvents();
    EXPECT_EQ(got.quit, c.expected.quit) << c.what;
    EXPECT_EQ(got.activityChanged, c.expected.activityChanged) << c.what;
    if (c.expected.activityChanged) {
      EXPECT_EQ(got.active, c.expected.active) << c.what;
    }
    EXPECT_EQ(got.screenChanged, c.expected.screenChanged) << c.what;
    EXPECT_EQ(device.fullScreen(), c.fullScreenAfter) << c.what;
    EXPECT_EQ((SDL_GetWindowFlags(device.window()) & SDL_WINDOW_FULLSCREEN) != 0, c.fullScreenAfter)
        << c.what;
  }
  display::closeDisplay(display);
}

// The listening keys arrive summed over a poll: toggles by whether they were pressed an odd
// number of times (a held key's repeats not counted), the volume as presses up minus down.
TEST(SdlDisplayDevice, ListeningKeysArriveAsTogglesAndVolumeSteps) {
  display::SdlDisplayDevice device(headlessOptions(SDL_PIXELFORMAT_XRGB8888));
  display::Display display;
  ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480)) << SDL_GetError();
  device.pollEvents();
  SDL_Event repeated = keyDown(SDLK_p);
  repeated.key.repeat = 1;
  const struct {
    const char* what;
    std::vector<SDL_Event> events;
    bool pause, mute;
    int32_t volume;
  } cases[] = {
      {"P", {keyDown(SDLK_p)}, true, false, 0},
      {"Space", {keyDown(SDLK_SPACE)}, true, false, 0},
      {"P and Space", {keyDown(SDLK_p), keyDown(SDLK_SPACE)}, false, false, 0},
      {"P held", {keyDown(SDLK_p), repeated, repeated}, true, false, 0},
      {"M", {keyDown(SDLK_m)}, false, true, 0},
      {"M thrice", {keyDown(SDLK_m), keyDown(SDLK_m), keyDown(SDLK_m)}, false, true, 0},
      {"+ = and keypad +", {keyDown(SDLK_PLUS), keyDown(SDLK_EQUALS), keyDown(SDLK_KP_PLUS)}, false, false, 3},
      {"- and keypad -", {keyDown(SDLK_MINUS), keyDown(SDLK_KP_MINUS)}, false, false, -2},
      {"up, down, up", {keyDown(SDLK_PLUS), keyDown(SDLK_MINUS), keyDown(SDLK_KP_PLUS)}, false, false, 1},
      {"other keys", {keyDown(SDLK_a), keyDown(SDLK_n), keyDown(SDLK_KP_MULTIPLY)}, false, false, 0},
  };
  for (const auto& c : cases) {
    for (SDL_Event event : c.events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    const display::DisplayEvents got = device.pollEvents();
    EXPECT_EQ(got.pauseToggled, c.pause) << c.what;
    EXPECT_EQ(got.muteToggled, c.mute) << c.what;
    EXPECT_EQ(got.volumeSteps, c.volume) << c.what;
    EXPECT_FALSE(got.quit || got.screenChanged) << c.what;
  }
  display::closeDisplay(display);
}

// The cursor is hidden over a full-screen picture and shown over a window, also when the
// pointer comes over the window again.
// What skips the warning card: a fresh press of any key but Escape and the full-screen
// switch, or a mouse button; not a held key's repeats, nor the pointer moving.
TEST(SdlDisplayDevice, AKeyOrAClickSkipsTheWarningCard) {
  display::SdlDisplayDevice device(headlessOptions(SDL_PIXELFORMAT_XRGB8888));
  display::Display display;
  ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480)) << SDL_GetError();
  device.pollEvents();
  SDL_Event repeated = keyDown(SDLK_a);
  repeated.key.repeat = 1;
  const struct {
    const char* what;
    std::vector<SDL_Event> events;
    bool skips;
  } cases[] = {
      {"a letter", {keyDown(SDLK_a)}, true},
      {"Space, a listening key", {keyDown(SDLK_SPACE)}, true},
      {"a click", {ofType(SDL_MOUSEBUTTONDOWN)}, true},
      {"a held key's repeat", {repeated}, false},
      {"Escape", {keyDown(SDLK_ESCAPE)}, false},
      {"F11 there and back", {keyDown(SDLK_F11), keyDown(SDLK_F11)}, false},
      {"the pointer moving", {ofType(SDL_MOUSEMOTION)}, false},
  };
  for (const auto& c : cases) {
    for (SDL_Event event : c.events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    EXPECT_EQ(device.pollEvents().skipPressed, c.skips) << c.what;
  }
  display::closeDisplay(display);
}

TEST(SdlDisplayDevice, HidesTheCursorInFullScreenOnly) {
  display::SdlDisplayDevice device(headlessOptions(SDL_PIXELFORMAT_XRGB8888));
  display::Display display;
  ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480)) << SDL_GetError();
  for (const bool fullScreen : {true, false}) {
    device.setFullScreen(fullScreen);
    const int expected = fullScreen ? SDL_DISABLE : SDL_ENABLE;
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), expected) << "full screen " << fullScreen;
    for (SDL_Event event : {ofType(SDL_MOUSEMOTION), windowEvent(SDL_WINDOWEVENT_ENTER)}) {
      SDL_ShowCursor(fullScreen ? SDL_ENABLE : SDL_DISABLE);
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
      device.pollEvents();
      EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), expected)
          << "full screen " << fullScreen << ", event " << event.type;
    }
  }
  display::closeDisplay(display);
}

// A window is the picture times the largest whole factor that fits the monitor's room; the
// screen as opened tells its refresh rate and whether the renderer means to wait for it.
TEST(SdlDisplayDevice, OpensAWindowAWholeFactorOfThePicture) {
  struct Case {
    int32_t roomWidth, roomHeight, factor;
  };
  const Case cases[] = {{1920, 1050, 2}, {1280, 720, 1}, {3840, 2160, 4},
                        {2560, 1440, 3}, {600, 400, 1},  {1280, 960, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(display::wholeFactorThatFits(640, 480, c.roomWidth, c.roomHeight), c.factor)
        << c.roomWidth << "x" << c.roomHeight;
  }

  display::SdlDisplayDevice device(headlessOptions(SDL_PIXELFORMAT_XRGB8888));
  display::OpenedScreen screen{};
  ASSERT_TRUE(device.open("QuorrelCracktro", 640, 480, screen)) << SDL_GetError();
  SDL_Rect room;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &room), 0);
  const int32_t factor = display::wholeFactorThatFits(640, 480, room.w, room.h);
  int width = 0, height = 0;
  SDL_GetWindowSize(device.window(), &width, &height);
  EXPECT_EQ(width, 640 * factor);
  EXPECT_EQ(height, 480 * factor);
  EXPECT_TRUE(SDL_GetWindowFlags(device.window()) & SDL_WINDOW_RESIZABLE);
  SDL_DisplayMode mode;
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
  EXPECT_EQ(screen.timing.refreshHz, mode.refresh_rate);
  device.close();

  // A monitor that is not there is refused, with how many there are for the line that says
  // so; the last one that is there opens.
  const int displays = SDL_GetNumVideoDisplays();
  for (const int32_t index : {displays, displays - 1}) {
    display::SdlDisplayOptions elsewhere = headlessOptions(SDL_PIXELFORMAT_XRGB8888);
    elsewhere.displayIndex = index;
    display::SdlDisplayDevice device(elsewhere);
    const bool there = index < displays;
    EXPECT_EQ(device.open("QuorrelCracktro", 640, 480, screen), there) << index;
    EXPECT_EQ(device.chosenDisplayMissing(), !there) << index;
    EXPECT_EQ(device.displayCount(), displays);
    EXPECT_EQ(device.window() != nullptr, there) << "a refused monitor opens no window";
    device.close();
  }
}

// Integer scaling shows every source pixel the same size, centred: in a window 2.5 times
// the picture, each pixel is 2x2 and the picture sits in the middle on black.
TEST(SdlDisplayDevice, IntegerScaleEnlargesByAWholeFactor) {
  display::SdlDisplayOptions options = headlessOptions(SDL_PIXELFORMAT_XRGB8888);
  options.scale = display::PictureScale::kInteger;
  display::SdlDisplayDevice device(options);
  display::Display display;
  ASSERT_TRUE(display::openDisplay(display, device, "QuorrelCracktro", 640, 480)) << SDL_GetError();
  SDL_SetWindowSize(device.window(), 1600, 1200);
  device.pollEvents();
  int outputWidth = 0, outputHeight = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(device.renderer(), &outputWidth, &outputHeight), 0);
  ASSERT_EQ(outputWidth, 1600);
  const std::vector<uint8_t> frame = patternFrame();
  display::pollDisplay(display);
  ASSERT_TRUE(display::presentFrame(display, frame.data()));
  // The software renderer reads back what it drew, in the renderer's own pixels.
  SDL_RenderSetLogicalSize(device.renderer(), 0, 0);
  SDL_RenderSetScale(device.renderer(), 1, 1);
  std::vector<uint32_t> shown(1600 * 1200);
  ASSERT_EQ(SDL_RenderReadPixels(device.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                                 1600 * 4),
            0)
      << SDL_GetError();
  const int left = (1600 - 1280) / 2, top = (1200 - 960) / 2;
  EXPECT_EQ(shown[(top - 1) * 1600 + 800] & 0xFFFFFF, 0u) << "black above the picture";
  EXPECT_EQ(shown[600 * 1600 + left - 1] & 0xFFFFFF, 0u) << "black beside it";
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{321, 123}}) {
    const uint8_t* source = &frame[(y * 640 + x) * 4];
    const uint32_t expected = uint32_t(source[2]) << 16 | uint32_t(source[1]) << 8 | source[0];
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        EXPECT_EQ(shown[(top + 2 * y + dy) * 1600 + left + 2 * x + dx] & 0xFFFFFF, expected)
            << "picture pixel (" << x << ", " << y << ")";
      }
    }
  }
  display::closeDisplay(display);
}

}  // namespace
