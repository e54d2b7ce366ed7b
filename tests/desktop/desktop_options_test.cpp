// The desktop program's command line: what each option sets, and the one-line complaint
// about anything else.
#include "app/desktop_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"

namespace {

// Runs when the command line is taken; false with the refusal in problem otherwise.
bool parse(const std::vector<std::string>& arguments, DesktopOptions& options, std::string& problem,
           files::CommandLineRun expected = files::CommandLineRun::kRun) {
  const base::Result<files::CommandLineRun> run = files::parseCommandLine(desktopCommandLine(options), arguments);
  problem = run ? std::string() : run.reason();
  return run && *run == expected;
}

TEST(DesktopOptions, ReadsEveryOption) {
  DesktopOptions options;
  std::string problem;
  ASSERT_TRUE(parse({}, options, problem));
  EXPECT_FALSE(options.window);
  EXPECT_EQ(options.scale, display::PictureScale::kFit);
  EXPECT_EQ(options.displayIndex, 0);
  EXPECT_FALSE(options.stats);

  ASSERT_TRUE(
      parse({"--window", "--scale", "integer", "--display", "2", "--stats"}, options, problem))
      << problem;
  EXPECT_TRUE(options.window);
  EXPECT_EQ(options.scale, display::PictureScale::kInteger);
  EXPECT_EQ(options.displayIndex, 2);
  EXPECT_TRUE(options.stats);

  EXPECT_TRUE(parse({"--window", "-h", "--version"}, options, problem, files::CommandLineRun::kHelp));
  EXPECT_TRUE(parse({"--version", "--bogus"}, options, problem, files::CommandLineRun::kVersion));
}

TEST(DesktopOptions, RefusesAnythingElseInOneLineNamingIt) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;  // the option and the value given, as the line names them
  };
  // clang-format off
  const Case cases[] = {
      {{"--bogus"}, "--bogus: unknown option"}, {{"-x"}, "-x: unknown option"},
      {{"--scale"}, "--scale: needs a value"}, {{"--scale", "stretch"}, "--scale stretch: want fit or integer"},
      {{"--display"}, "--display: needs a value"}, {{"--display", "-1"}, "--display -1: "},
      {{"--display", "one"}, "--display one: "}, {{"--display", "1x"}, "--display 1x: "},
      {{"--display", "99999999999"}, "--display 99999999999: "},
      {{"--window", "--stats", "--windows"}, "--windows: unknown option"}, {{"--\nline"}, "--\\x0Aline: unknown option"},
      {{"--pack"}, "--pack: needs a value"}, {{"--pack", ""}, "--pack '': needs a pack file"},
      {{"--window", "song.qpack"}, "song.qpack: unexpected argument"},
      {{"one.qpack", "two.qpack"}, "one.qpack: unexpected argument"},
      {{"--window-id"}, "--window-id: needs a value"}, {{"--window-id", "0"}, "--window-id 0: want"},
      {{"--window-id", "window"}, "--window-id window: want"},
      {{"--scale", "integer", "--scale", "fit"}, "--scale fit: given twice"},
      {{"--root", "--window"}, "--window: not together with --root"},
      {{"--window-id", "5", "--window"}, "--window: not together with --window-id"},
      {{"--root", "--window-id", "5"}, "--window-id 5: not together with --root"},
      {{""}, "'': not a pack"},
  };
  // clang-format on
  for (const Case& c : cases) {
    DesktopOptions options;
    std::string problem;
    EXPECT_FALSE(parse(c.arguments, options, problem)) << c.says;
    EXPECT_EQ(problem.rfind(c.says, 0), 0u) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  }
}

// Screen saver hosts name their window in decimal or in 0x hex; anything else, 0 and what
// does not fit an X id are refused.
TEST(DesktopOptions, ReadsScreenSaverWindowIds) {
  const struct {
    const char* text;
    uint64_t id;  // 0: refused
  } cases[] = {
      {"12582919", 12582919}, {"0xc00007", 0xc00007}, {"0XC00007", 0xc00007}, {"4294967295", 0xFFFFFFFF},
      {"0xFFFFFFFF", 0xFFFFFFFF}, {"007", 7}, {"", 0}, {"0", 0}, {"0x", 0}, {"0x0", 0}, {"12a", 0},
      {"0xg1", 0}, {"-5", 0}, {"+5", 0}, {" 5", 0}, {"4294967296", 0}, {"0x100000000", 0},
      {"99999999999999999999999", 0}, {"c00007", 0},
  };
  for (const auto& c : cases) {
    uint64_t id = 0;
    EXPECT_EQ(readWindowId(c.text, id), c.id != 0) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
  DesktopOptions options;
  std::string problem;
  ASSERT_TRUE(parse({"--root"}, options, problem));
  EXPECT_TRUE(options.root);
  EXPECT_EQ(options.windowId, 0u);
  ASSERT_TRUE(parse({"--window-id", "0x2a"}, options, problem));
  EXPECT_FALSE(options.root);
  EXPECT_EQ(options.windowId, 42u);
}

// The lines that need the environment or the display: they name what was given and what
// would have been taken.
TEST(DesktopOptions, ScreenFormatAndMissingMonitorAreSaidInOneLine) {
  DesktopOptions options;
  ASSERT_TRUE(readScreenFormat(nullptr, options).ok());
  EXPECT_EQ(options.screenFormat, 0u) << "not set: the device's default";
  ASSERT_TRUE(readScreenFormat("rgb565", options).ok());
  EXPECT_EQ(options.screenFormat, display::sdlScreenFormatNamed("RGB565"));
  EXPECT_NE(options.screenFormat, 0u);
  for (const char* name : {"RGB99", "", "XRGB8888 "}) {
    const base::Status format = readScreenFormat(name, options);
    EXPECT_FALSE(format) << name;
    const std::string& problem = format.reason();
    EXPECT_EQ(problem.rfind("QUORREL_SCREEN_FORMAT=", 0), 0u) << problem;
    EXPECT_NE(problem.find("XRGB8888, XBGR8888, RGB24, BGR24, RGB565, BGR565, XRGB1555 or XBGR1555"), std::string::npos)
        << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  }

  EXPECT_EQ(describeMissingDisplay(3, 2), "--display 3: there are 2 displays (0..1)");
  EXPECT_EQ(describeMissingDisplay(1, 1), "--display 1: there is 1 display (0)");
}

// The help text is the manual page's body: it names every option and key, in lines that
// leave room for the page's indent in 80 columns.
TEST(DesktopOptions, HelpNamesEveryOptionAndKey) {
  const std::string usage = kDesktopUsage;
  for (const char* word : {"--window", "--scale fit", "--scale integer", "--display N", "--stats", "--pack FILE",
                           "--help", "--version", "Escape", "Alt+Enter", "F11", "Exit status", "--root",
                           "--window-id ID", "XSCREENSAVER_WINDOW", "Space", "M ", "+, -"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
  size_t lineStart = 0;
  while (lineStart < usage.size()) {
    const size_t end = usage.find('\n', lineStart);
    ASSERT_NE(end, std::string::npos) << "the text ends with a newline";
    EXPECT_LE(end - lineStart, 72u) << usage.substr(lineStart, end - lineStart);
    lineStart = end + 1;
  }
}

namespace fs = std::filesystem;

std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path folder = fs::path(QUORREL_TEST_OUTPUT_DIR) / "desktop-packs";
  fs::create_directories(folder);
  const fs::path path = folder / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// The pack given with --pack or alone is what the intro shows, with the show it carries when
// it has one; a lone file that is no pack
// stays an unexpected argument (2), and a pack that cannot be read or is broken is refused
// with its name and reason (1), before anything opens.
TEST(DesktopOptions, ShowsThePackItIsGivenAndRefusesABrokenOne) {
  assets::IntroContent own = assets::builtInContent();
  own.scrollText = "OUR OWN TEXT";
  own.title = "Our own intro";
  const std::vector<uint8_t> pack = assets::writePack(own);
  const std::string good = writeFile("own.qpack", pack);
  assets::IntroContent showing = own;
  showing.title = "Our own show";
  assets::ShowContent show = assets::builtInShow(showing);
  show.scenes.pop_back();
  const std::string withShow = writeFile("show.qpack", assets::writePack(showing, &show));
  const std::string cut = writeFile("cut.qpack", std::vector<uint8_t>(pack.begin(), pack.end() - 100));
  const std::string module = writeFile("song.xm", assets::builtInContent().song);
  const std::string missing = (fs::path(good).parent_path() / "missing.qpack").string();
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* title;    // the content's title when it is read
    std::string problem;  // how the line starts otherwise
  } cases[] = {
      {{}, 0, "QuorrelCracktro", ""},
      {{"--pack", good.c_str()}, 0, "Our own intro", ""},
      {{good.c_str()}, 0, "Our own intro", ""},
      {{withShow.c_str()}, 0, "Our own show", ""},
      {{"--window", "--pack", good.c_str(), "--stats"}, 0, "Our own intro", ""},
      {{module.c_str()}, 2, nullptr, module + ": not a pack (the intro plays a pack given alone"},
      {{missing.c_str()}, 2, nullptr, missing + ": no such file"},
      {{"--pack", module.c_str()}, 1, nullptr, module + ": "},
      {{"--pack", cut.c_str()}, 1, nullptr, cut + ": "},
      {{cut.c_str()}, 1, nullptr, cut + ": "},
      {{"--pack", missing.c_str()}, 1, nullptr, missing + ": no such file"},
  };
  for (const auto& c : cases) {
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
    DesktopOptions options;
    std::string problem;
    ASSERT_TRUE(parse(c.arguments, options, problem)) << problem;
    int refusedStatus = 0;
    const base::Result<assets::PackContent> read = loadDesktopContent(options, refusedStatus);
    EXPECT_EQ(read ? 0 : refusedStatus, c.status) << shown;
    if (c.status == 0) {
      ASSERT_TRUE(read.ok()) << shown;
      EXPECT_EQ(read->content.title, c.title) << shown;
      EXPECT_EQ(read->content.scrollText,
                c.title == std::string("QuorrelCracktro") ? assets::builtInContent().scrollText : own.scrollText);
      ASSERT_EQ(read->show.has_value(), c.title == showing.title) << shown;
      if (read->show) {
        EXPECT_EQ(read->show->scenes.size(), 2u) << shown;
      }
    } else {
      ASSERT_FALSE(read.ok()) << shown;
      problem = read.reason();
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
      EXPECT_FALSE(problem.ends_with(": ")) << "a reason follows: " << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
  }
}

}  // namespace
