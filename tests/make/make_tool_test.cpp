// quorrel-make run as a user runs it: on small inputs made here, over a fake stock folder
// (two tiny exes and a page), so no Windows or web build is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/full_font.h"
#include "assets/pack.h"
#include "base/byte_reader.h"
#include "files/exe_pack.h"
#include "gfx/frame.h"
#include "intro/intro.h"
#include "tools/capture/png_writer.h"
#include "tests/make/make_fixtures.h"
#include "tests/music/xm_writer.h"
#include "tools/import/content_import.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using maketest::readFile;
using maketest::writeFile;

struct ToolRun {
  int status = -1;
  std::vector<std::string> errorLines;  // what it said on standard error
};

// Base64 read back independently of the tool's encoder.
std::vector<uint8_t> base64Decode(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const size_t value = digits.find(c);
    if (value == std::string::npos) return {};
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return bytes;
}

// The text between two markers, or "" when they are not there.
std::string between(const std::string& text, const std::string& opening, const std::string& closing) {
  const size_t start = text.find(opening);
  if (start == std::string::npos) return {};
  const size_t end = text.find(closing, start + opening.size());
  return end == std::string::npos ? std::string() : text.substr(start + opening.size(), end - start - opening.size());
}

class MakeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::path(QUORREL_TEST_OUTPUT_DIR) / "make" / test->name();
    fs::remove_all(work_);
    fs::create_directories(work_ / "stock" / "web");
    writeFile(stock("QuorrelCracktro-x86.exe"), maketest::stockExe(0x86));
    writeFile(stock("QuorrelCracktro-x64.exe"), maketest::stockExe(0x64));
    writeFile(stock("web/QuorrelCracktro.html"), maketest::stockPage());
    makeInputs();
  }

  std::string path(const std::string& name) const { return (work_ / name).string(); }
  std::string stock(const std::string& name) const { return (work_ / "stock" / name).string(); }

  // The inputs of a whole intro: a two-letter font, a logo with a transparent edge, a text
  // in the font's letters, and a one-pattern song.
  void makeInputs() {
    writeFile(path("font.png"), maketest::rgbaPng(16, 8, [](int32_t x, int32_t y) -> uint32_t {
                return (x % 8 + y) % 3 == 0 ? 0x000000ffu : x < 8 ? 0xff4020ffu : 0x20c0ffffu;
              }));
    writeFile(path("glyphs.txt"), "# two letters\n0 1 8 8 0 A\n8 1 8 8 0 B\n");
    writeFile(path("text.txt"), "AB BA\nab\n");
    writeFile(path("logo.png"), maketest::rgbaPng(24, 12, [](int32_t x, int32_t y) -> uint32_t {
                if (x == 0 || y == 0) return 0;  // a transparent edge
                return static_cast<uint32_t>(x * 10) << 24 | static_cast<uint32_t>(y * 20) << 16 | 0x80ffu;
              }));
    xmtest::ModulePlan plan;
    plan.patterns.push_back({});
    song_ = xmtest::writeModule(plan);
    writeFile(path("song.xm"), song_);
  }

  std::vector<std::string> allInputs() const {
    return {"--text", path("text.txt"), "--logo", path("logo.png"), "--font", path("font.png"),
            "--glyphs", path("glyphs.txt"), "--song", path("song.xm"), "--title", "Our Intro"};
  }

  // Runs the tool with arguments (and the fake stock folder unless one is given).
  ToolRun run(std::vector<std::string> arguments) const {
    if (std::find(arguments.begin(), arguments.end(), "--stock") == arguments.end()) {
      arguments.insert(arguments.end(), {"--stock", (work_ / "stock").string()});
    }
    const std::string errors = (work_ / ".tool-errors").string();
    std::vector<char*> argv = {const_cast<char*>(QUORREL_MAKE_TOOL)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    ToolRun result;
    if (posix_spawn(&child, QUORREL_MAKE_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream said(errors);
    for (std::string line; std::getline(said, line);) result.errorLines.push_back(line);
    fs::remove(errors);
    return result;
  }

  // Every file under the work folder, for telling that a refused run wrote nothing.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work_)) names.insert(entry.path().string());
    return names;
  }

  assets::IntroContent readMadePack(const std::string& name) const {
    base::Result<assets::IntroContent> content = assets::readPack(readFile(path(name)));
    EXPECT_TRUE(content) << content.reason();
    return content ? std::move(*content) : assets::IntroContent{};
  }

  fs::path work_;
  std::vector<uint8_t> song_;
};

void expectSameFont(const assets::FontContent& a, const assets::FontContent& b) {
  EXPECT_EQ(a.sheetWidth, b.sheetWidth);
  EXPECT_EQ(a.sheetHeight, b.sheetHeight);
  EXPECT_EQ(a.sheet, b.sheet);
  EXPECT_EQ(a.palette, b.palette);
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    EXPECT_EQ(a.glyphs[i].character, b.glyphs[i].character);
    EXPECT_EQ(a.glyphs[i].x, b.glyphs[i].x);
    EXPECT_EQ(a.glyphs[i].y, b.glyphs[i].y);
    EXPECT_EQ(a.glyphs[i].w, b.glyphs[i].w);
    EXPECT_EQ(a.glyphs[i].h, b.glyphs[i].h);
    EXPECT_EQ(a.glyphs[i].yOffset, b.glyphs[i].yOffset);
  }
}

void expectSameLogo(const assets::LogoContent& a, const assets::LogoContent& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.image, b.image);
  EXPECT_EQ(a.palette, b.palette);
}

TEST_F(MakeTool, PackHoldsEveryInputAsItsImporterMakesIt) {
  std::vector<std::string> arguments = allInputs();
  arguments.insert(arguments.end(), {"--out", path("mine.qpack")});
  const ToolRun made = run(arguments);
  ASSERT_EQ(made.status, 0) << (made.errorLines.empty() ? "" : made.errorLines[0]);
  // The logo's colour error is told.
  bool toldError = false;
  for (const std::string& line : made.errorLines) toldError = toldError || line.find("colour error") != std::string::npos;
  EXPECT_TRUE(toldError);

  const assets::IntroContent content = readMadePack("mine.qpack");
  const auto glyphs = readFile(path("glyphs.txt"));
  const base::Result<assets::FontContent> font = importFont(
      readFile(path("font.png")), std::string_view(reinterpret_cast<const char*>(glyphs.data()), glyphs.size()));
  ASSERT_TRUE(font) << font.reason();
  const base::Result<ImportedLogo> logo = importLogo(readFile(path("logo.png")), LogoOptions{});
  ASSERT_TRUE(logo) << logo.reason();
  const base::Result<std::string> text = importText(readFile(path("text.txt")), *font);
  ASSERT_TRUE(text) << text.reason();
  expectSameFont(content.font, *font);
  expectSameLogo(content.logo, logo->logo);
  EXPECT_EQ(content.scrollText, *text);
  EXPECT_EQ(content.scrollText, "AB BA\nAB\n");
  EXPECT_EQ(content.song, song_);
  EXPECT_EQ(content.title, "Our Intro");
}

TEST_F(MakeTool, TextAloneKeepsEveryOtherPartBuiltIn) {
  writeFile(path("text.txt"), "hello, world\n");
  ASSERT_EQ(run({"--text", path("text.txt"), "--out", path("text.qpack")}).status, 0);
  const assets::IntroContent content = readMadePack("text.qpack");
  const assets::IntroContent builtIn = assets::builtInContent();
  EXPECT_EQ(content.scrollText, "HELLO, WORLD\n");
  expectSameFont(content.font, builtIn.font);
  expectSameLogo(content.logo, builtIn.logo);
  EXPECT_EQ(content.song, builtIn.song);
  EXPECT_EQ(content.title, "QuorrelCracktro");
}

// A text with characters the built-in font lacks is drawn with the full built-in font: the
// pack's font holds each glyph the text draws, and the success line says which font it is.
TEST_F(MakeTool, TextBeyondTheBuiltInFontTakesTheFullFont) {
  const struct {
    const char* text;
    size_t glyphs;  // the bytes the font draws (G and g are two, sharing one glyph)
  } cases[] = {
      {"thanks - you & me", 13},
      {"Greetings - to you & me @ the party #1!", 21},
      {"Caf\xc3\xa9 d\xc3\xa9j\xc3\xa0 vu; a+b=c \xc2\xa9 2027", 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(path("text.txt"), std::string(c.text));
    const ToolRun made = run({"--text", path("text.txt"), "--out", path("full.qpack")});
    ASSERT_EQ(made.status, 0) << (made.errorLines.empty() ? "" : made.errorLines[0]);
    ASSERT_EQ(made.errorLines.size(), 1u);
    const std::string line = made.errorLines[0];
    // The size, each part's share of the pack, then the font it was drawn with.
    const std::string sized = " (" + std::to_string(readFile(path("full.qpack")).size()) + " bytes: texts ";
    EXPECT_NE(line.find(sized), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(") with the full built-in font (" + std::to_string(c.glyphs) + " glyphs)")) << line;
    const assets::IntroContent content = readMadePack("full.qpack");
    const base::Result<std::string> expected = importText(readFile(path("text.txt")), assets::fullBuiltInFont());
    ASSERT_TRUE(expected) << expected.reason();
    EXPECT_EQ(content.scrollText, *expected);
    EXPECT_EQ(content.font.glyphs.size(), c.glyphs);
    EXPECT_TRUE(assets::drawnFromFullFont(content.font));
    const base::Result<std::string> again = importText(readFile(path("text.txt")), content.font);
    EXPECT_TRUE(again && *again == content.scrollText);
  }
}

// A text of the built-in font's characters makes the very pack it made before the full font
// came, and so does a new text over a pack the full font drew; a font of the user's own is
// kept, and a character no font of ours has is refused.
TEST_F(MakeTool, FontChoiceKeepsTheBuiltInFontAndTheUsersOwn) {
  writeFile(path("hello.txt"), std::string("Hello, World: \"(1/2)\"\n"));
  ASSERT_EQ(run({"--text", path("hello.txt"), "--out", path("hello.qpack")}).status, 0);
  assets::IntroContent expected = assets::builtInContent();
  expected.scrollText = "HELLO, WORLD: \"(1/2)\"\n";
  const std::vector<uint8_t> before = assets::writePack(expected);
  EXPECT_EQ(readFile(path("hello.qpack")), before);

  writeFile(path("amp.txt"), std::string("you & me"));
  ASSERT_EQ(run({"--text", path("amp.txt"), "--out", path("amp.qpack")}).status, 0);
  const ToolRun back = run({"--pack", path("amp.qpack"), "--text", path("hello.txt"), "--out", path("back.qpack")});
  ASSERT_EQ(back.status, 0);
  EXPECT_EQ(back.errorLines[0].find("full"), std::string::npos) << back.errorLines[0];
  EXPECT_EQ(readFile(path("back.qpack")), before);

  ASSERT_EQ(run({"--font", path("font.png"), "--glyphs", path("glyphs.txt"), "--out", path("own.qpack")}).status, 0);
  writeFile(path("ab.txt"), std::string("AB & BA"));
  const ToolRun own = run({"--pack", path("own.qpack"), "--text", path("ab.txt"), "--out", path("x.qpack")});
  EXPECT_EQ(own.status, 2);
  ASSERT_EQ(own.errorLines.size(), 1u);
  EXPECT_EQ(own.errorLines[0], "quorrel-make: " + path("ab.txt") + ": characters the font lacks: '&' at 1:4");

  writeFile(path("euro.txt"), std::string("5 \xe2\x82\xac & more"));
  const ToolRun euro = run({"--text", path("euro.txt"), "--out", path("x.qpack")});
  EXPECT_EQ(euro.status, 2);
  ASSERT_EQ(euro.errorLines.size(), 1u);
  EXPECT_EQ(euro.errorLines[0],
            "quorrel-make: " + path("euro.txt") + ": characters the full built-in font lacks: '\xe2\x82\xac' at 1:3");
  EXPECT_FALSE(fs::exists(path("x.qpack")));
}

// FNV-1a over every byte of a frame's pixels.
uint64_t frameHash(const uint8_t* pixels) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < static_cast<size_t>(gfx::kFrameWidth) * gfx::kFrameHeight * 4; ++i) {
    hash ^= pixels[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// The greeting's frames as the players draw them: frame 200 shows "- to you &" and frame 420
// "me @ the party #1!", each glyph cut from the full font. When the font's art changes on
// purpose, look at the frames written to the test output and pin the printed values.
TEST_F(MakeTool, GreetingFramesShowTheFullFontsGlyphs) {
  writeFile(path("greeting.txt"), std::string("Greetings - to you & me @ the party #1!"));
  ASSERT_EQ(run({"--text", path("greeting.txt"), "--out", path("greeting.qpack")}).status, 0);
  const assets::IntroContent content = readMadePack("greeting.qpack");
  for (char c : std::string("-&@#")) {
    EXPECT_TRUE(std::any_of(content.font.glyphs.begin(), content.font.glyphs.end(),
                            [c](const assets::GlyphRect& g) { return g.character == static_cast<uint8_t>(c); }))
        << c;
  }
  const std::map<int, uint64_t> pinned = {{200, 0xabe1b0a0b6bb83aeull}, {420, 0xda98203bee97236cull}};
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, content, 0));
  for (int frame = 0; frame <= pinned.rbegin()->first; ++frame) {
    const uint8_t* pixels = intro::runFramePass(intro);
    const auto wanted = pinned.find(frame);
    if (wanted == pinned.end()) continue;
    ASSERT_NE(pixels, nullptr);
    const uint64_t hash = frameHash(pixels);
    if (hash == wanted->second) continue;
    const std::string png = std::string(QUORREL_TEST_OUTPUT_DIR) + "/greeting-frame-" + std::to_string(frame) + ".png";
    const base::Status written = writeFramePng(png, pixels, gfx::kFrameWidth, gfx::kFrameHeight);
    ADD_FAILURE() << "frame " << frame << " hashes to 0x" << std::hex << hash << ", pinned 0x" << wanted->second
                  << "; the frame is in " << png << (written ? "" : " (" + written.reason() + ")");
  }
}

TEST_F(MakeTool, FontUnderTheKeptTextSaysHowManyCharactersBecomeGaps) {
  const ToolRun made = run({"--font", path("font.png"), "--glyphs", path("glyphs.txt"), "--out", path("font.qpack")});
  ASSERT_EQ(made.status, 0);
  const std::string& text = assets::builtInContent().scrollText;
  const size_t gaps = text.size() - std::count(text.begin(), text.end(), ' ') - std::count(text.begin(), text.end(), '\n') -
                      std::count(text.begin(), text.end(), 'A') - std::count(text.begin(), text.end(), 'B');
  ASSERT_EQ(made.errorLines.size(), 2u);
  EXPECT_EQ(made.errorLines[0], "quorrel-make: " + path("font.png") + ": " + std::to_string(gaps) +
                                    " characters of the kept scroll text are not in this font and show as gaps; "
                                    "give a --text in its characters");
  EXPECT_EQ(readMadePack("font.qpack").scrollText, text);
}

TEST_F(MakeTool, ExeIsTheChosenStockExeCarryingThePack) {
  std::vector<std::string> arguments = allInputs();
  arguments.insert(arguments.end(), {"--out", path("mine.qpack")});
  ASSERT_EQ(run(arguments).status, 0);
  const std::vector<uint8_t> pack = readFile(path("mine.qpack"));
  for (const char* arch : {"x86", "x64"}) {
    SCOPED_TRACE(arch);
    arguments = allInputs();
    arguments.insert(arguments.end(), {"--arch", arch, "--out", path("mine.exe")});
    ASSERT_EQ(run(arguments).status, 0);
    const std::vector<uint8_t> exe = readFile(path("mine.exe"));
    const std::vector<uint8_t> stockExe = readFile(stock(std::string("QuorrelCracktro-") + arch + ".exe"));
    ASSERT_GT(exe.size(), stockExe.size());
    EXPECT_TRUE(std::equal(stockExe.begin(), stockExe.end(), exe.begin()));
    const base::Result<std::span<const uint8_t>> carried = files::findCarriedPack(exe);
    ASSERT_TRUE(carried) << carried.reason();
    EXPECT_TRUE(std::equal(carried->begin(), carried->end(), pack.begin(), pack.end()));
  }
  // The exe is a starting point as good as the pack: a new title, the rest as it was.
  ASSERT_EQ(run({"--pack", path("mine.exe"), "--title", "Renamed", "--out", path("renamed.qpack")}).status, 0);
  assets::IntroContent expected = readMadePack("mine.qpack");
  expected.title = "Renamed";
  EXPECT_EQ(readFile(path("renamed.qpack")), assets::writePack(expected));
}

// A starting pack's show stays with the pack made from it, which is version 2 as it was.
TEST_F(MakeTool, AStartingPacksShowIsKept) {
  assets::IntroContent content = assets::builtInContent();
  assets::ShowContent show = assets::builtInShow(content);
  show.scenes[0].effect = assets::SceneEffect::kPlasma;
  show.scenes[0].fade = assets::SceneFade::kCut;
  show.scenes[0].palette = {0x000000, 0xff8000};
  writeFile(path("show.qpack"), assets::writePack(content, &show));
  ASSERT_EQ(run({"--pack", path("show.qpack"), "--title", "Renamed", "--out", path("renamed.qpack")}).status, 0);
  content.title = "Renamed";
  EXPECT_EQ(readFile(path("renamed.qpack")), assets::writePack(content, &show));
}

// A screen saver is the same exe under the name Windows installs savers by.
TEST_F(MakeTool, ScrIsTheExeUnderAScreenSaverName) {
  std::vector<std::string> arguments = allInputs();
  arguments.insert(arguments.end(), {"--arch", "x64", "--out", path("mine.exe")});
  ASSERT_EQ(run(arguments).status, 0);
  arguments = allInputs();
  arguments.insert(arguments.end(), {"--arch", "x64", "--out", path("Mine.SCR")});
  ASSERT_EQ(run(arguments).status, 0);
  EXPECT_EQ(readFile(path("Mine.SCR")), readFile(path("mine.exe")));
}

TEST_F(MakeTool, PageCarriesThePackAndTheEscapedTitle) {
  ASSERT_EQ(run({"--text", path("text.txt"), "--font", path("font.png"), "--glyphs", path("glyphs.txt"), "--out",
                 path("mine.qpack")}).status, 0);
  ASSERT_EQ(run({"--text", path("text.txt"), "--font", path("font.png"), "--glyphs", path("glyphs.txt"), "--title",
                 "Tom & \"Jerry\" <3 'em", "--out", path("mine.html")}).status, 0);
  const std::vector<uint8_t> bytes = readFile(path("mine.html"));
  const std::string page(bytes.begin(), bytes.end());
  const std::string opening = R"(<script type="application/octet-stream" id="quorrel-pack">)";
  const std::string encoded = between(page, opening, "</script>");
  // The pack differs from the .qpack only by the title.
  base::Result<assets::IntroContent> read = assets::readPack(base64Decode(encoded));
  ASSERT_TRUE(read) << read.reason();
  assets::IntroContent content = std::move(*read);
  EXPECT_EQ(content.title, "Tom & \"Jerry\" <3 'em");
  content.title = "QuorrelCracktro";
  EXPECT_EQ(assets::writePack(content), readFile(path("mine.qpack")));
  EXPECT_EQ(encoded.size() % 4, 0u);
  EXPECT_EQ(between(page, "<title>", "</title>"), "Tom &amp; &quot;Jerry&quot; &lt;3 &#39;em");
  // Nothing else of the page changed.
  std::string restored = page;
  restored.erase(restored.find(encoded), encoded.size());
  const std::string title = between(page, "<title>", "</title>");
  restored.replace(restored.find(title), title.size(), "QuorrelCracktro");
  EXPECT_EQ(restored, maketest::stockPage());
}

// A refusal: which file the one line names and what its reason mentions.
struct BadInput {
  const char* what;
  std::function<std::vector<std::string>()> prepare;  // writes its files, gives the arguments
  std::string named;                                           // the file the line names (a path())
  std::string mentions;
};

std::vector<uint8_t> builtInPack() { return assets::writePack(assets::builtInContent()); }

TEST_F(MakeTool, BadInputsGiveOneLineStatusTwoAndNothingWritten) {
  const auto out = [this](const char* name) { return path(name); };
  const std::vector<BadInput> cases = {
      {"a text with characters the font lacks",
       [&] {
         writeFile(path("bad.txt"), "HELLO \xe2\x98\x83 WORLD\n");
         return std::vector<std::string>{"--text", path("bad.txt"), "--out", out("x.qpack")};
       },
       path("bad.txt"), "1:7"},
      {"a text the chosen font lacks, though the built-in one has it",
       [&] {
         writeFile(path("digits.txt"), "AB\nB1\n");
         return std::vector<std::string>{"--text", path("digits.txt"), "--font", path("font.png"),
                                         "--glyphs", path("glyphs.txt"), "--out", out("x.qpack")};
       },
       path("digits.txt"), "2:2"},
      {"a 2000x2000 logo",
       [&] {
         writeFile(path("huge.png"), maketest::pngFile(2000, 2000, 0, 8, std::vector<uint8_t>(2000 * 2000, 200)));
         return std::vector<std::string>{"--logo", path("huge.png"), "--out", out("x.exe")};
       },
       path("huge.png"), "2000x2000"},
      {"a JPEG named .png",
       [&] {
         writeFile(path("photo.png"), std::vector<uint8_t>{0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0,
                                                           0, 1, 0, 1, 0, 0, 0xff, 0xd9});
         return std::vector<std::string>{"--logo", path("photo.png"), "--out", out("x.html")};
       },
       path("photo.png"), ""},
      {"a truncated PNG",
       [&] {
         std::vector<uint8_t> png = readFile(path("logo.png"));
         png.resize(png.size() / 2);
         writeFile(path("cut.png"), png);
         return std::vector<std::string>{"--font", path("cut.png"), "--glyphs", path("glyphs.txt"), "--out",
                                         out("x.qpack")};
       },
       path("cut.png"), ""},
      {"a glyph table naming a rectangle outside the sheet",
       [&] {
         writeFile(path("wide.txt"), "0 1 8 8 0 A\n12 1 8 8 0 B\n");
         return std::vector<std::string>{"--font", path("font.png"), "--glyphs", path("wide.txt"), "--out",
                                         out("x.qpack")};
       },
       path("wide.txt"), "line 2"},
      {"a song that is not XM",
       [&] {
         writeFile(path("song.mod"), std::string(2000, 'M'));
         return std::vector<std::string>{"--song", path("song.mod"), "--out", out("x.qpack")};
       },
       path("song.mod"), ""},
      {"a truncated pack",
       [&] {
         std::vector<uint8_t> pack = builtInPack();
         pack.resize(pack.size() - 100);
         writeFile(path("cut.qpack"), pack);
         return std::vector<std::string>{"--pack", path("cut.qpack"), "--out", out("x.exe")};
       },
       path("cut.qpack"), ""},
      {"a corrupted pack",
       [&] {
         std::vector<uint8_t> pack = builtInPack();
         pack[pack.size() / 2] ^= 0x5a;
         writeFile(path("bent.qpack"), pack);
         return std::vector<std::string>{"--pack", path("bent.qpack"), "--out", out("x.qpack")};
       },
       path("bent.qpack"), ""},
      {"a pack from a newer version",
       [&] {
         std::vector<uint8_t> pack = builtInPack();
         pack[8] = static_cast<uint8_t>(assets::kPackVersion + 1);  // the version follows the 8-byte magic
         writeFile(path("next.qpack"), pack);
         return std::vector<std::string>{"--pack", path("next.qpack"), "--out", out("x.qpack")};
       },
       path("next.qpack"), "newer"},
      {"a pack whose song cannot play, with no --song to replace it",
       [&] {
         assets::IntroContent content = assets::builtInContent();
         content.song.assign(5000, 0x5a);
         writeFile(path("noise.qpack"), assets::writePack(content));
         return std::vector<std::string>{"--pack", path("noise.qpack"), "--out", out("x.exe")};
       },
       path("noise.qpack"), "its song: "},
      {"an exe whose pack was cut off",
       [&] {
         const base::Result<std::vector<uint8_t>> carried =
             files::carryPack(maketest::stockExe(0x86), builtInPack());
         EXPECT_TRUE(carried) << carried.reason();
         std::vector<uint8_t> exe = carried ? *carried : std::vector<uint8_t>{};
         exe.resize(exe.size() - 10);
         writeFile(path("cut.exe"), exe);
         return std::vector<std::string>{"--pack", path("cut.exe"), "--out", out("x.qpack")};
       },
       path("cut.exe"), ""},
      {"a stock exe, carrying no pack, as the starting pack",
       [&] { return std::vector<std::string>{"--pack", stock("QuorrelCracktro-x64.exe"), "--out", out("x.qpack")}; },
       stock("QuorrelCracktro-x64.exe"), "no pack"},
      {"--out naming an input",
       [&] {
         writeFile(path("same.qpack"), assets::writePack(assets::builtInContent()));
         return std::vector<std::string>{"--pack", path("same.qpack"), "--out", path("same.qpack")};
       },
       path("same.qpack"), ""},
      {"--out a hard link to an input",
       [&] {
         fs::create_hard_link(path("text.txt"), path("linked.qpack"));
         return std::vector<std::string>{"--text", path("text.txt"), "--out", path("linked.qpack")};
       },
       path("linked.qpack"), ""},
      {"--out a symbolic link to the stock exe",
       [&] {
         fs::create_symlink(stock("QuorrelCracktro-x64.exe"), path("stock-link.exe"));
         return std::vector<std::string>{"--text", path("text.txt"), "--out", path("stock-link.exe")};
       },
       path("stock-link.exe"), ""},
      {"a missing stock exe",
       [&] {
         fs::create_directories(path("empty"));
         return std::vector<std::string>{"--stock", path("empty"), "--out", out("x.exe")};
       },
       "QuorrelCracktro-x86.exe not found in " + path("empty"), "scripts/build-windows.sh"},
      {"a missing stock page",
       [&] {
         fs::remove(stock("web/QuorrelCracktro.html"));
         return std::vector<std::string>{"--out", out("x.html")};
       },
       "web/QuorrelCracktro.html not found in " + (work_ / "stock").string(), "scripts/build-web.sh"},
      {"a stock page that already carries a pack",
       [&] {
         std::string page = maketest::stockPage();
         page.insert(page.find("</script>"), "UVBBQ0s=");
         writeFile(stock("web/QuorrelCracktro.html"), page);
         return std::vector<std::string>{"--out", out("x.html")};
       },
       stock("web/QuorrelCracktro.html"), "not empty"},
      {"an unknown extension",
       [&] { return std::vector<std::string>{"--text", path("text.txt"), "--out", out("x.txt")}; },
       path("x.txt"), ".qpack"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(bad.what);
    const std::vector<std::string> arguments = bad.prepare();
    const std::set<std::string> before = files();
    const ToolRun refused = run(arguments);
    EXPECT_EQ(refused.status, 2);
    ASSERT_EQ(refused.errorLines.size(), 1u);
    const std::string& line = refused.errorLines[0];
    EXPECT_EQ(line.rfind("quorrel-make: " + bad.named + ": ", 0), 0u) << line;
    EXPECT_NE(line.find(bad.mentions), std::string::npos) << line;
    EXPECT_EQ(files(), before) << line;
  }
}

// A show file makes a version 2 pack carrying the show, in every output; the built-in show
// written as a file gives the built-in frames.
TEST_F(MakeTool, ShowFileTravelsInThePackAndTheBuiltInOneDrawsTheBuiltInFrames) {
  writeFile(path("built-in.toml"), readFile(std::string(QUORREL_SOURCE_DIR) + "/examples/built-in.toml"));
  const ToolRun made = run({"--show", path("built-in.toml"), "--out", path("shown.qpack")});
  ASSERT_EQ(made.status, 0) << (made.errorLines.empty() ? "" : made.errorLines[0]);
  ASSERT_EQ(made.errorLines.size(), 1u);
  EXPECT_NE(made.errorLines[0].find(", show "), std::string::npos) << made.errorLines[0];
  const std::vector<uint8_t> bytes = readFile(path("shown.qpack"));
  base::Result<assets::PackContent> read = assets::readPackContent(bytes);
  ASSERT_TRUE(read) << read.reason();
  ASSERT_TRUE(read->show.has_value());
  EXPECT_EQ(base::u32leAt(bytes, 8), assets::kPackVersion);

  // Frame for frame the built-in choreography, past both trails' fades and a whole round.
  intro::Intro shown, builtIn;
  ASSERT_TRUE(intro::startIntroPicture(shown, read->content, *read->show, 7));
  ASSERT_TRUE(intro::startIntroPicture(builtIn, assets::builtInContent(), 7));
  for (int32_t frame = 0; frame <= 1300; ++frame) {
    const uint8_t* a = intro::runFramePass(shown);
    const uint8_t* b = intro::runFramePass(builtIn);
    ASSERT_EQ(std::memcmp(a, b, gfx::kFrameWidth * gfx::kFrameHeight * 4), 0) << "frame " << frame;
  }

  // Without a show the pack stays version 1.
  ASSERT_EQ(run({"--out", path("plain.qpack")}).status, 0);
  EXPECT_EQ(base::u32leAt(readFile(path("plain.qpack")), 8), 1u);
  // An exe carries the same pack.
  ASSERT_EQ(run({"--show", path("built-in.toml"), "--out", path("shown.exe")}).status, 0);
  const std::vector<uint8_t> exe = readFile(path("shown.exe"));
  const base::Result<std::span<const uint8_t>> carried = files::findCarriedPack(exe);
  ASSERT_TRUE(carried) << carried.reason();
  EXPECT_TRUE(std::equal(carried->begin(), carried->end(), bytes.begin(), bytes.end()));
}

// Black and white by turns every 5 frames: six flashes a second over the whole screen.
std::string flashingShow() {
  std::string show = "scroller = []\n";
  for (int n = 0; n < 6; ++n) {
    show += "[[scene]]\neffect = \"plasma\"\nframes = 5\nlogo = false\npalette = [\"#ffffff\", \"#ffffff\"]\n";
    show += "[[scene]]\neffect = \"starfield\"\nframes = 5\nlogo = false\n";
  }
  return show;
}

// A show that cannot be drawn, or that flashes, is refused in one line naming the show file,
// with status 2 and nothing written.
TEST_F(MakeTool, RefusesABadOrFlashingShowWritingNothing) {
  const std::string flashing = flashingShow();
  struct Case {
    const char* what;
    std::string show;
    std::string mentions;
  };
  const Case cases[] = {
      {"a typo", "[[scene]]\nfrmaes = 30\n", ":2:1: scene 1: unknown key \"frmaes\" (did you mean \"frames\"?)"},
      {"a value out of range", "[[scene]]\nframes = 0\n", "frames is 0, outside 1..100000"},
      {"a value of the wrong type", "[[scene]]\nspeed = \"fast\"\n", "speed"},
      {"a missing text file", "[[scroller]]\ntext_file = \"greets.txt\"\n", "greets.txt"},
      {"a show that flashes", flashing, "flashes more than 3 times a second at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path("show.toml"), c.show);
    const std::set<std::string> before = files();
    const ToolRun refused = run({"--show", path("show.toml"), "--out", path("refused.exe")});
    EXPECT_EQ(refused.status, 2);
    ASSERT_EQ(refused.errorLines.size(), 1u);
    const std::string& line = refused.errorLines[0];
    EXPECT_EQ(line.rfind("quorrel-make: " + path("show.toml") + ":", 0), 0u) << line;
    EXPECT_NE(line.find(c.mentions), std::string::npos) << line;
    EXPECT_EQ(files(), before) << line;
  }
}

// With --allow-flashes a show that flashes is made all the same, flagged so that every player
// starts it with the warning card, and a warning line names where it first flashes; a calm
// show is made as without the option. A screen saver of it is still refused.
TEST_F(MakeTool, AllowFlashesMakesAFlaggedShowButNoScreenSaver) {
  writeFile(path("show.toml"), flashingShow());
  const std::string warning = "quorrel-make: " + path("show.toml") + ": warning: made with --allow-flashes";
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "not quiet");
    std::vector<std::string> arguments = {"--show", path("show.toml"), "--allow-flashes", "--out", path("flashing.qpack")};
    if (quiet) arguments.push_back("--quiet");
    const ToolRun made = run(arguments);
    ASSERT_EQ(made.status, 0);
    ASSERT_EQ(made.errorLines.size(), quiet ? 1u : 2u);
    EXPECT_EQ(made.errorLines[0].rfind(warning, 0), 0u) << made.errorLines[0];
    EXPECT_NE(made.errorLines[0].find("flashes more than 3 times a second at 0."), std::string::npos) << made.errorLines[0];
    EXPECT_NE(made.errorLines[0].find(" s (frame "), std::string::npos) << made.errorLines[0];
    const base::Result<assets::PackContent> read = assets::readPackContent(readFile(path("flashing.qpack")));
    ASSERT_TRUE(read) << read.reason();
    ASSERT_TRUE(read->show);
    EXPECT_TRUE(read->show->flashes);
  }
  // The exe carries the flagged pack; a flagged pack to start from is refused again without
  // the option and stays flagged with it.
  ASSERT_EQ(run({"--show", path("show.toml"), "--allow-flashes", "--out", path("flashing.exe")}).status, 0);
  const std::vector<uint8_t> exe = readFile(path("flashing.exe"));
  const base::Result<std::span<const uint8_t>> carried = files::findCarriedPack(exe);
  ASSERT_TRUE(carried) << carried.reason();
  const std::vector<uint8_t> flagged = readFile(path("flashing.qpack"));
  EXPECT_TRUE(std::equal(carried->begin(), carried->end(), flagged.begin(), flagged.end()));
  EXPECT_EQ(run({"--pack", path("flashing.qpack"), "--out", path("again.qpack")}).status, 2);
  ASSERT_EQ(run({"--pack", path("flashing.qpack"), "--allow-flashes", "--out", path("again.qpack")}).status, 0);
  EXPECT_EQ(readFile(path("again.qpack")), flagged);

  // A calm show: no warning, no flag, the very bytes made without the option.
  writeFile(path("calm.toml"), readFile(std::string(QUORREL_SOURCE_DIR) + "/examples/built-in.toml"));
  ASSERT_EQ(run({"--show", path("calm.toml"), "--out", path("calm.qpack")}).status, 0);
  const ToolRun calm = run({"--show", path("calm.toml"), "--allow-flashes", "--out", path("calm-allowed.qpack")});
  ASSERT_EQ(calm.status, 0);
  EXPECT_EQ(calm.errorLines.size(), 1u);
  EXPECT_EQ(readFile(path("calm-allowed.qpack")), readFile(path("calm.qpack")));

  // A screen saver starts with nobody there to read a warning: refused, option or not.
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "--allow-flashes" : "without the option");
    const std::set<std::string> before = files();
    std::vector<std::string> arguments = {"--show", path("show.toml"), "--out", path("flashing.scr")};
    if (allowed) arguments.push_back("--allow-flashes");
    const ToolRun refused = run(arguments);
    EXPECT_EQ(refused.status, 2);
    ASSERT_EQ(refused.errorLines.size(), 1u);
    EXPECT_EQ(refused.errorLines[0].rfind("quorrel-make: " + path(allowed ? "flashing.scr" : "show.toml") + ": ", 0), 0u)
        << refused.errorLines[0];
    EXPECT_EQ(files(), before);
  }
}

}  // namespace
