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
      {{}, false, LaunchMode::kIntro, 0, ""},
      {{}, true, LaunchMode::kSettings, 0, ""},
      {{"/s"}, true, LaunchMode::kSaver, 0, ""},
      {{"/S"}, true, LaunchMode::kSaver, 0, ""},
      {{"-s"}, false, LaunchMode::kSaver, 0, ""},
      {{"/p", "123"}, true, LaunchMode::kPreview, 123, ""},
      {{"/p:123"}, true, LaunchMode::kPreview, 123, ""},
      {{"-P:0x1aF"}, true, LaunchMode::kPreview, 0x1AF, ""},
      {{"/p"}, true, LaunchMode::kNothing, 0, ""},
      {{"/p", "0"}, true, LaunchMode::kNothing, 0, ""},
      {{"/p", "12x"}, true, LaunchMode::kNothing, 0, ""},
      {{"/p", "0x"}, true, LaunchMode::kNothing, 0, ""},
      {{"/p", "99999999999999999999999"}, true, LaunchMode::kNothing, 0, ""},
      {{"/c"}, true, LaunchMode::kSettings, 0, ""},
      {{"/c:4567"}, true, LaunchMode::kSettings, 4567, ""},
      {{"/C", "4567"}, false, LaunchMode::kSettings, 4567, ""},
      {{"--window"}, false, LaunchMode::kWindow, 0, ""},
      {{"--window", "a.qpack"}, false, LaunchMode::kWindow, 0, "a.qpack"},
      {{"--window", "--scale", "integer"}, false, LaunchMode::kWindow, 0, "", true},
      {{"a.qpack", "--scale", "integer", "--window"}, false, LaunchMode::kWindow, 0, "a.qpack", true},
      {{"--window", "--scale", "fit"}, false, LaunchMode::kWindow, 0, "", false},
      {{"--scale", "integer"}, false, LaunchMode::kIntro, 0, ""},
      {{"a.qpack"}, false, LaunchMode::kIntro, 0, "a.qpack"},
      {{"/sx"}, false, LaunchMode::kIntro, 0, "/sx"},
      {{"a.qpack", "b.qpack"}, false, LaunchMode::kIntro, 0, ""},
      {{"/x"}, true, LaunchMode::kIntro, 0, "/x"},
      {{"/"}, true, LaunchMode::kIntro, 0, "/"},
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
