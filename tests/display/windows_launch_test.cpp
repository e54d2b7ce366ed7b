// The Windows program's command line: the screen saver's forms as Windows and users write
// them, the window, and the plain intro with or without a pack.
#include "app/windows_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowsLaunchTest, ReadsEveryFormOfTheCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    bool namedScreenSaver;
    LaunchMode mode;
    uintptr_t window;
    std::string pack;
    bool wholeFactor = false;
  };
  const Case cases[] = {
      {{}, false, LaunchMode::intro, 0, ""},
      {{}, true, LaunchMode::settings, 0, ""},
      {{"/s"}, true, LaunchMode::saver, 0, ""},
      {{"/S"}, true, LaunchMode::saver, 0, ""},
      {{"-s"}, false, LaunchMode::saver, 0, ""},
      {{"/p", "123"}, true, LaunchMode::preview, 123, ""},
      {{"/p:123"}, true, LaunchMode::preview, 123, ""},
      {{"-P:0x1aF"}, true, LaunchMode::preview, 0x1AF, ""},
      {{"/p"}, true, LaunchMode::nothing, 0, ""},
      {{"/p", "0"}, true, LaunchMode::nothing, 0, ""},
      {{"/p", "12x"}, true, LaunchMode::nothing, 0, ""},
      {{"/p", "0x"}, true, LaunchMode::nothing, 0, ""},
      {{"/p", "99999999999999999999999"}, true, LaunchMode::nothing, 0, ""},
      {{"/c"}, true, LaunchMode::settings, 0, ""},
      {{"/c:4567"}, true, LaunchMode::settings, 4567, ""},
      {{"/C", "4567"}, false, LaunchMode::settings, 4567, ""},
      {{"--window"}, false, LaunchMode::window, 0, ""},
      {{"--window", "a.qpack"}, false, LaunchMode::window, 0, "a.qpack"},
      {{"--window", "--scale", "integer"}, false, LaunchMode::window, 0, "", true},
      {{"a.qpack", "--scale", "integer", "--window"}, false, LaunchMode::window, 0, "a.qpack", true},
      {{"--window", "--scale", "fit"}, false, LaunchMode::window, 0, "", false},
      {{"--scale", "integer"}, false, LaunchMode::intro, 0, ""},
      {{"a.qpack"}, false, LaunchMode::intro, 0, "a.qpack"},
      {{"/sx"}, false, LaunchMode::intro, 0, "/sx"},
      {{"a.qpack", "b.qpack"}, false, LaunchMode::intro, 0, ""},
      {{"/x"}, true, LaunchMode::intro, 0, "/x"},
      {{"/"}, true, LaunchMode::intro, 0, "/"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line + (c.namedScreenSaver ? "(.scr)" : "(.exe)"));
    const WindowsLaunch launch = readWindowsLaunch(c.arguments, c.namedScreenSaver);
    EXPECT_EQ(launch.mode, c.mode);
    EXPECT_EQ(launch.window, c.window);
    EXPECT_EQ(launch.pack, c.pack);
    EXPECT_EQ(launch.wholeFactor, c.wholeFactor);
  }
}

TEST(WindowsLaunchTest, ScreenSaverNamesEndInScrInAnyCase) {
  EXPECT_TRUE(isScreenSaverName("Quorrel.scr"));
  EXPECT_TRUE(isScreenSaverName("QUORREL.SCR"));
  EXPECT_TRUE(isScreenSaverName(".scr"));
  EXPECT_FALSE(isScreenSaverName("Quorrel.exe"));
  EXPECT_FALSE(isScreenSaverName("Quorrel.scr.exe"));
  EXPECT_FALSE(isScreenSaverName("scr"));
  EXPECT_FALSE(isScreenSaverName("xscr"));
}

}  // namespace
