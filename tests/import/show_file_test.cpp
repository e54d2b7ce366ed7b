// The show file reader: the built-in show written as a file reads back as the built-in
// show and draws its frames; files named beside the show are imported; every fault is one
// line with the file, line, column and key.
#include "tools/import/show_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "assets/built_in_content.h"
#include "base/utf8.h"
#include "intro/intro.h"
#include "gfx/frame.h"
#include "tests/import/png_writer.h"

namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// A font of two glyphs, 'A' and 'B', on a blank 8x4 sheet.
const std::string kFontTable = "0 1 4 4 0 A\n4 1 4 4 0 B\n";
std::vector<uint8_t> fontSheet() { return png_writer::rgba(RgbaImage{8, 4, std::vector<uint8_t>(8 * 4 * 4, 255)}); }
// A 2x1 picture: a red and a green pixel.
std::vector<uint8_t> picturePng() { return png_writer::rgba(RgbaImage{2, 1, {255, 0, 0, 255, 0, 255, 0, 255}}); }

// The files a show may name, held in memory; any other name is missing.
class MemoryFolder {
 public:
  MemoryFolder() {
    files_["f.png"] = fontSheet();
    files_["f.txt"] = bytesOf(kFontTable);
    files_["pic.png"] = picturePng();
    files_["texts/greets.txt"] = bytesOf("ab ba\r\n");
    files_["bad.png"] = bytesOf("not a png");
  }
  ShowFileSource source() {
    return [this](const std::string& name, size_t limit) -> base::Result<ShowFileRead> {
      reads_.push_back(name);
      const auto found = files_.find(name);
      if (found == files_.end()) return base::refuse("cannot be opened: no such file");
      if (found->second.size() > limit) return base::refuse("too large");
      return ShowFileRead{found->second, "folder/" + name};
    };
  }
  const std::vector<std::string>& reads() const { return reads_; }

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
  std::vector<std::string> reads_;
};

base::Result<ShowFile> parse(std::string_view text, MemoryFolder& folder) {
  return parseShowFile(text, "show.toml", assets::builtInContent(), folder.source());
}

void expectSameShow(const assets::ShowContent& a, const assets::ShowContent& b) {
  ASSERT_EQ(a.scenes.size(), b.scenes.size());
  for (size_t n = 0; n < a.scenes.size(); ++n) {
    SCOPED_TRACE("scene " + std::to_string(n + 1));
    const assets::SceneContent& x = a.scenes[n];
    const assets::SceneContent& y = b.scenes[n];
    EXPECT_EQ(x.effect, y.effect);
    EXPECT_EQ(x.frames, y.frames);
    EXPECT_EQ(x.fade, y.fade);
    EXPECT_EQ(x.logo, y.logo);
    EXPECT_EQ(x.speed, y.speed);
    EXPECT_EQ(x.palette, y.palette);
    EXPECT_EQ(x.count, y.count);
    EXPECT_EQ(x.size, y.size);
    EXPECT_EQ(x.picture, y.picture);
  }
  ASSERT_EQ(a.scrollers.size(), b.scrollers.size());
  for (size_t n = 0; n < a.scrollers.size(); ++n) {
    SCOPED_TRACE("scroller " + std::to_string(n + 1));
    const assets::ScrollerContent& x = a.scrollers[n];
    const assets::ScrollerContent& y = b.scrollers[n];
    EXPECT_EQ(x.text, y.text);
    EXPECT_EQ(x.font, y.font);
    EXPECT_EQ(x.y, y.y);
    EXPECT_EQ(x.amplitude, y.amplitude);
    EXPECT_EQ(x.phaseStep, y.phaseStep);
    EXPECT_EQ(x.waveSpeed, y.waveSpeed);
    EXPECT_EQ(x.speed, y.speed);
  }
  EXPECT_EQ(a.logo.x, b.logo.x);
  EXPECT_EQ(a.logo.bottom, b.logo.bottom);
  EXPECT_EQ(a.logo.bob, b.logo.bob);
  EXPECT_EQ(a.fonts.size(), b.fonts.size());
  EXPECT_EQ(a.pictures.size(), b.pictures.size());
}

// examples/built-in.toml is the built-in show, field by field, and so draws the built-in
// frames: across the first trigger, the trails' fade and the fly-out scene's start.
TEST(ShowFile, BuiltInExampleIsTheBuiltInShow) {
  const std::string path = std::string(QUORREL_SOURCE_DIR) + "/examples/built-in.toml";
  const assets::IntroContent content = assets::builtInContent();
  const base::Result<ShowFile> read = readShowFile(path, content);
  ASSERT_TRUE(read) << read.reason();
  expectSameShow(read->show, assets::builtInShow(content));
  EXPECT_EQ(read->inputs, std::vector<std::string>{path});

  intro::Intro fromFile;
  intro::Intro builtIn;
  ASSERT_TRUE(intro::startIntroPicture(fromFile, content, read->show, 7));
  ASSERT_TRUE(intro::startIntroPicture(builtIn, content, 7));
  constexpr size_t kFrameBytes = size_t(gfx::kFrameWidth) * gfx::kFrameHeight * 4;
  for (int frame = 0; frame < 430; ++frame) {
    const uint8_t* a = intro::runFramePass(fromFile);
    const uint8_t* b = intro::runFramePass(builtIn);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ASSERT_EQ(std::memcmp(a, b, kFrameBytes), 0) << "frame " << frame;
  }
}

// What the file leaves out is the built-in show's: no [[scene]] the built-in scenes, no
// [[scroller]] the one scroller over the content's text; an empty scroller array, none.
TEST(ShowFile, LeftOutPartsAreTheBuiltInShows) {
  MemoryFolder folder;
  const assets::ShowContent builtIn = assets::builtInShow(assets::builtInContent());
  const base::Result<ShowFile> empty = parse("", folder);
  ASSERT_TRUE(empty) << empty.reason();
  expectSameShow(empty->show, builtIn);

  const base::Result<ShowFile> silent = parse("scroller = []\n[[scene]]\neffect = \"plasma\"\n", folder);
  ASSERT_TRUE(silent) << silent.reason();
  EXPECT_TRUE(silent->show.scrollers.empty());
  ASSERT_EQ(silent->show.scenes.size(), 1u);
  const assets::SceneContent& plasma = silent->show.scenes[0];
  EXPECT_EQ(plasma.effect, assets::SceneEffect::kPlasma);
  EXPECT_EQ(plasma.fade, assets::SceneFade::kCut);  // a plasma's own fade
  EXPECT_EQ(plasma.frames, 400);
  EXPECT_EQ(plasma.count, 0);  // the effect's own
  EXPECT_EQ(plasma.size, 0);
  EXPECT_TRUE(folder.reads().empty());
}

// Every key given, and the files named beside the show imported once each however often
// they are named: the picture, the font (sheet and glyph table), the text.
TEST(ShowFile, ReadsEveryKeyAndImportsTheNamedFiles) {
  MemoryFolder folder;
  const base::Result<ShowFile> read = parse(R"(
[[scene]]
effect = "rotozoom"
frames = 100000
picture = "pic.png"
size = 400
[[scene]]
effect = "rotozoom"
picture = "pic.png"
[[scene]]
effect = "plasma"
frames = 1
fade = "black"
palette = ["#102040", "#FF4080", "#ffe060"]
speed = 2.5
logo = false
[[scene]]
effect = "rasterbars"
count = 32
size = 4
speed = 10
[[scroller]]
text_file = "texts/greets.txt"
font = { sheet = "f.png", glyphs = "f.txt" }
y = 479
amplitude = 240
phase_step = 399
wave_speed = 0
speed = 32
[[scroller]]
text = """ab
BA"""
font = { sheet = "f.png", glyphs = "f.txt" }
[[scroller]]
font = "built-in"
text = "HELLO"
[logo]
x = -640
bottom = 0
bob = 200
)",
                                            folder);
  ASSERT_TRUE(read) << read.reason();
  const assets::ShowContent& show = read->show;
  ASSERT_EQ(show.scenes.size(), 4u);
  EXPECT_EQ(show.scenes[0].frames, 100000);
  EXPECT_EQ(show.scenes[0].picture, 1);
  EXPECT_EQ(show.scenes[0].size, 400);
  EXPECT_EQ(show.scenes[1].picture, 1);
  EXPECT_EQ(show.scenes[2].fade, assets::SceneFade::kBlack);
  EXPECT_EQ(show.scenes[2].palette, (std::vector<uint32_t>{0x102040, 0xff4080, 0xffe060}));
  EXPECT_EQ(show.scenes[2].speed, 2.5f);
  EXPECT_FALSE(show.scenes[2].logo);
  EXPECT_EQ(show.scenes[3].count, 32);
  EXPECT_EQ(show.scenes[3].size, 4);
  EXPECT_EQ(show.scenes[3].speed, 10.0f);
  ASSERT_EQ(show.pictures.size(), 1u);
  EXPECT_EQ(show.pictures[0].width, 2);
  ASSERT_EQ(show.fonts.size(), 1u);
  EXPECT_EQ(show.fonts[0].glyphs.size(), 2u);
  ASSERT_EQ(show.scrollers.size(), 3u);
  const assets::ScrollerContent& first = show.scrollers[0];
  EXPECT_EQ(first.font, 1);
  EXPECT_EQ(first.text, "AB BA\n");  // the font's upper case, the line end a line feed
  EXPECT_EQ(first.y, 479);
  EXPECT_EQ(first.amplitude, 240);
  EXPECT_EQ(first.phaseStep, 399);
  EXPECT_EQ(first.waveSpeed, 0);
  EXPECT_EQ(first.speed, 32);
  EXPECT_EQ(show.scrollers[1].font, 1);
  EXPECT_EQ(show.scrollers[1].text, "AB\nBA");
  EXPECT_EQ(show.scrollers[2].font, 0);
  EXPECT_EQ(show.scrollers[2].text, "HELLO");
  EXPECT_EQ(show.logo.x, -640);
  EXPECT_EQ(show.logo.bottom, 0);
  EXPECT_EQ(show.logo.bob, 200);
  EXPECT_EQ(folder.reads(), (std::vector<std::string>{"pic.png", "f.png", "f.txt", "texts/greets.txt"}));
  EXPECT_EQ(read->inputs,
            (std::vector<std::string>{"folder/pic.png", "folder/f.png", "folder/f.txt", "folder/texts/greets.txt"}));
  // "centre" is the default's centred logo, written out.
  const base::Result<ShowFile> centred = parse("[logo]\nx = \"centre\"\n", folder);
  ASSERT_TRUE(centred) << centred.reason();
  EXPECT_FALSE(centred->show.logo.x);
}

// Each fault is refused with the show's name, the line and column of what is wrong and the
// key it is in; a typo is answered with the nearest key.
TEST(ShowFile, RefusesEachFaultWhereItStands) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const std::string fiveScrollers = [] {
    std::string text;
    for (int n = 0; n < 5; ++n) text += "[[scroller]]\n";
    return text;
  }();
  const std::string manyScenes = [] {
    std::string text;
    for (int n = 0; n < 257; ++n) text += "[[scene]]\n";
    return text;
  }();
  const Case cases[] = {
      // Keys.
      {"[[scene]]\nfrmaes = 300\n", R"(show.toml:2:1: scene 1: unknown key "frmaes" (did you mean "frames"?))"},
      {"[[scene]]\n[[scene]]\n effcet = \"plasma\"\n",
       R"(show.toml:3:2: scene 2: unknown key "effcet" (did you mean "effect"?))"},
      {"[[scenes]]\n", R"(show.toml:1:3: unknown key "scenes" (did you mean "scene"?))"},
      {"[logo]\nwobble = 3\n", R"(show.toml:2:1: logo: unknown key "wobble")"},
      {"[[scroller]]\nphase = 3\n", R"(show.toml:2:1: scroller 1: unknown key "phase")"},
      {"[[scroller]]\nfont = { sheet = \"f.png\", glyph = \"f.txt\" }\n",
       R"(show.toml:2:27: scroller 1: font: unknown key "glyph" (did you mean "glyphs"?))"},
      // Values out of range.
      {"[[scene]]\nframes = 0\n", "show.toml:2:10: scene 1: frames is 0, outside 1..100000"},
      {"[[scene]]\nframes = 100001\n", "show.toml:2:10: scene 1: frames is 100001, outside 1..100000"},
      {"[[scene]]\nframes = 9999999999999\n", "show.toml:2:10: scene 1: frames is 9999999999999, outside 1..100000"},
      {"[[scene]]\nspeed = 11\n", "show.toml:2:9: scene 1: speed is 11, outside 0.1..10"},
      {"[[scene]]\nspeed = 0.05\n", "show.toml:2:9: scene 1: speed is 0.05, outside 0.1..10"},
      {"[[scene]]\nspeed = nan\n", "show.toml:2:9: scene 1: speed is nan, outside 0.1..10"},
      {"[[scene]]\neffect = \"rasterbars\"\ncount = 33\n", "show.toml:3:9: scene 1: count is 33, outside 1..32"},
      {"[[scene]]\neffect = \"vectorballs\"\nsize = 1\n", "show.toml:3:8: scene 1: size is 1, outside 2..32"},
      {"[[scroller]]\namplitude = 241\n", "show.toml:2:13: scroller 1: amplitude is 241, outside 0..240"},
      {"[[scroller]]\nspeed = 0\n", "show.toml:2:9: scroller 1: speed is 0, outside 1..32"},
      {"[[scroller]]\ny = 480\n", "show.toml:2:5: scroller 1: y is 480, outside 0..479"},
      {"[logo]\nx = 640\n", "show.toml:2:5: logo: x is 640, outside -640..639"},
      {"[logo]\nbob = -1\n", "show.toml:2:7: logo: bob is -1, outside 0..200"},
      {"[[scene]]\neffect = \"plasma\"\npalette = [\"#000000\"]\n",
       "show.toml:3:11: scene 1: palette has 1 colours, outside 2..16"},
      {manyScenes, "show.toml:257:1: a scene past the 256 a show may hold"},
      {fiveScrollers, "show.toml:5:1: a scroller past the 4 a show may hold"},
      {"scene = []\n", "show.toml:1:9: scene holds no scene; leave it out for the built-in scenes"},
      // Names that are none of their kind, and keys of another effect.
      {"[[scene]]\neffect = \"plasmaa\"\n",
       R"(show.toml:2:10: scene 1: effect "plasmaa" is none of lissajous, flyout, starfield, rasterbars, plasma, vectorballs or rotozoom (did you mean "plasma"?))"},
      {"[[scene]]\nfade = \"fade\"\n", R"(show.toml:2:8: scene 1: fade "fade" is none of cut, black or trails)"},
      {"[[scene]]\neffect = \"starfield\"\nfade = \"trails\"\n",
       "show.toml:3:8: scene 1: fade is trails, which only the lissajous and flyout scenes have"},
      {"[[scene]]\neffect = \"starfield\"\npalette = [\"#000000\", \"#ffffff\"]\n",
       "show.toml:3:11: scene 1: palette is not a key of starfield"},
      {"[[scene]]\neffect = \"plasma\"\ncount = 3\n", "show.toml:3:9: scene 1: count is not a key of plasma"},
      {"[[scene]]\neffect = \"plasma\"\npicture = \"pic.png\"\n", "show.toml:3:11: scene 1: picture is a key of rotozoom only"},
      {"[logo]\nx = \"center\"\n", R"(show.toml:2:5: logo: x is "center", neither a column nor "centre")"},
      {"[[scroller]]\nfont = \"comic\"\n",
       R"(show.toml:2:8: scroller 1: font "comic" is neither "built-in" nor { sheet = "FILE.png", glyphs = "FILE.txt" })"},
      {"[[scroller]]\nfont = { sheet = \"f.png\" }\n", "show.toml:2:8: scroller 1: font needs both sheet and glyphs"},
      {"[[scroller]]\ntext = \"hi\"\ntext_file = \"texts/greets.txt\"\n",
       "show.toml:3:13: scroller 1: text and text_file both given; a scroller shows one of them"},
      // Wrong types.
      {"[[scene]]\nframes = \"300\"\n", "show.toml:2:10: scene 1: frames must be a whole number, not a string"},
      {"[[scene]]\nframes = 3.5\n", "show.toml:2:10: scene 1: frames must be a whole number, not a number with a fraction"},
      {"[[scene]]\nlogo = 1\n", "show.toml:2:8: scene 1: logo must be true or false, not a whole number"},
      {"[[scene]]\neffect = 3\n", "show.toml:2:10: scene 1: effect must be a string, not a whole number"},
      {"[[scene]]\nspeed = \"fast\"\n", "show.toml:2:9: scene 1: speed must be a number, not a string"},
      {"[[scene]]\neffect = \"plasma\"\npalette = [\"#000000\", 255]\n",
       "show.toml:3:23: scene 1: a palette colour must be a string, \"#rrggbb\", not a whole number"},
      {"[[scene]]\neffect = \"plasma\"\npalette = [\"#000000\", \"ffffff\"]\n",
       R"(show.toml:3:23: scene 1: palette colour "ffffff" is not #rrggbb, six hex digits)"},
      {"[scene]\n", "show.toml:1:1: scene must be tables, each [[scene]], not a table"},
      {"scroller = \"x\"\n", "show.toml:1:12: scroller must be tables, each [[scroller]], not a string"},
      {"logo = true\n", "show.toml:1:8: logo must be a table, [logo], not true or false"},
      {"[logo]\nx = 1.5\n", R"(show.toml:2:5: logo: x must be a column or "centre", not a number with a fraction)"},
      // Named files: missing, not what they should be, or outside the show's folder.
      {"[[scroller]]\ntext_file = \"gone.txt\"\n",
       R"(show.toml:2:13: scroller 1: text_file "gone.txt": cannot be opened: no such file)"},
      {"[[scroller]]\ntext_file = \"../secret.txt\"\n",
       R"(show.toml:2:13: scroller 1: text_file "../secret.txt": holds ".."; name a file in the show's own folder or below)"},
      {"[[scroller]]\ntext_file = \"/etc/passwd\"\n",
       R"(show.toml:2:13: scroller 1: text_file "/etc/passwd": an absolute path; name a file beside the show)"},
      {"[[scroller]]\ntext = \"HI ~\"\n", "show.toml:2:8: scroller 1: text: characters the font lacks: '~' at 1:4"},
      {"[[scroller]]\nfont = { sheet = \"f.png\", glyphs = \"f.txt\" }\ntext = \"ABC\"\n",
       "show.toml:3:8: scroller 1: text: characters the font lacks: 'C' at 1:3"},
      {"[[scroller]]\nfont = { sheet = \"bad.png\", glyphs = \"f.txt\" }\n",
       R"(show.toml:2:18: scroller 1: font: sheet "bad.png": not a PNG file)"},
      {"[[scroller]]\nfont = { sheet = \"f.png\", glyphs = \"pic.png\" }\n",
       R"(show.toml:2:36: scroller 1: font: glyphs "pic.png": glyph table line 1: expected 6 columns (x y w h yOffset character), found 1 (write '#' as U+0023 and the space as U+0020))"},
      {"[[scene]]\neffect = \"rotozoom\"\npicture = \"C:/pic.png\"\n",
       R"(show.toml:3:11: scene 1: picture "C:/pic.png": holds ':'; parts of a name are separated by '/')"},
      {"[[scene]]\neffect = \"rotozoom\"\npicture = \"bad.png\"\n",
       R"(show.toml:3:11: scene 1: picture "bad.png": not a PNG file)"},
      // The whole show's check: a scene too short for the trails fade before it.
      {"[[scene]]\neffect = \"lissajous\"\n[[scene]]\nframes = 10\n",
       "show.toml:3:1: scene 2 frames is 10, under the 20 the trails fade before it takes (20..100000)"},
      // Control characters in a key are shown, not passed on.
      {"[[scene]]\n\"fr\\u001bames\" = 3\n", R"(show.toml:2:1: scene 1: unknown key "fr\x1Bames" (did you mean "frames"?))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryFolder folder;
    const base::Result<ShowFile> read = parse(c.text, folder);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.reason(), c.reason);
  }
  // TOML's own faults: the place from toml++, its description after it. A letter where a
  // space may stand is refused as any other stray character (toml++ 3.3 itself would reach
  // undefined behaviour there, which the build's copy of its headers mends).
  for (const char* text : {"[[scene]\n", "[[scene]]\nframes = 3\nframes = 4\n", "[[scene]]\nframes = \n", "\xff = 1\n",
                           "[[scene]]\nframes = \xc3\xa9\n", "[[scene]]\neffect= \xcf\x8b\n", "\xef\xb9\xb0 = 1\n"}) {
    SCOPED_TRACE(text);
    MemoryFolder folder;
    const base::Result<ShowFile> read = parse(text, folder);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.reason().starts_with("show.toml:")) << read.reason();
    EXPECT_NE(read.reason().find(": not TOML: "), std::string::npos) << read.reason();
    EXPECT_EQ(base::printableText(read.reason()), read.reason());
  }
}

TEST(ShowFile, NamesAReferenceMayHave) {
  for (const char* name : {"a.png", "fonts/a.png", "a..b.txt", ".hidden", "a b/c"}) {
    EXPECT_EQ(refuseReferenceName(name), "") << name;
  }
  for (const char* name : {"", "/a", "a/../b", "..", "./a", "a//b", "a/", "a\\b", "c:a", "a\tb"}) {
    EXPECT_NE(refuseReferenceName(name), "") << name;
  }
  EXPECT_EQ(editDistance("frmaes", "frames"), 2u);
  EXPECT_EQ(editDistance("", "logo"), 4u);
  EXPECT_EQ(editDistance("speed", "speed"), 0u);
  EXPECT_EQ(editDistance("bob", "bottom"), 4u);
}

// From disk: the named files are read from the show's own folder, whatever the current
// folder is; a missing or too large show file is refused with its name.
TEST(ShowFile, ReadsTheNamedFilesFromTheShowsFolder) {
  const std::filesystem::path folder = std::filesystem::path(QUORREL_TEST_OUTPUT_DIR) / "show-file";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "texts");
  const auto write = [](const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
  };
  write(folder / "texts" / "greets.txt", "GREETS");
  write(folder / "show.toml", "[[scroller]]\ntext_file = \"texts/greets.txt\"\n");
  write(folder / "gone.toml", "[[scroller]]\ntext_file = \"gone.txt\"\n");
  write(folder / "large.toml", std::string(kMaxShowFileBytes + 1, '#'));

  const std::string show = (folder / "show.toml").string();
  const base::Result<ShowFile> read = readShowFile(show, assets::builtInContent());
  ASSERT_TRUE(read) << read.reason();
  ASSERT_EQ(read->show.scrollers.size(), 1u);
  EXPECT_EQ(read->show.scrollers[0].text, "GREETS");
  EXPECT_EQ(read->inputs, (std::vector<std::string>{show, (folder / "texts" / "greets.txt").string()}));

  const std::string gone = (folder / "gone.toml").string();
  const base::Result<ShowFile> missing = readShowFile(gone, assets::builtInContent());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.reason().starts_with(gone + ":2:13: scroller 1: text_file \"gone.txt\": ")) << missing.reason();

  // A link could lead out of the show's folder: refused, whether it is the file or a folder on the way.
  std::filesystem::create_symlink(folder / "texts" / "greets.txt", folder / "link.txt");
  std::filesystem::create_directory_symlink(folder / "texts", folder / "linked");
  for (const char* name : {"link.txt", "linked/greets.txt"}) {
    SCOPED_TRACE(name);
    write(folder / "link.toml", std::string("[[scroller]]\ntext_file = \"") + name + "\"\n");
    const base::Result<ShowFile> linked = readShowFile((folder / "link.toml").string(), assets::builtInContent());
    ASSERT_FALSE(linked);
    EXPECT_NE(linked.reason().find(" a symbolic link; a show names the files of its own folder"), std::string::npos)
        << linked.reason();
  }

  const std::string large = (folder / "large.toml").string();
  const base::Result<ShowFile> tooLarge = readShowFile(large, assets::builtInContent());
  ASSERT_FALSE(tooLarge);
  EXPECT_TRUE(tooLarge.reason().starts_with(large + ": larger than 1 MiB")) << tooLarge.reason();
  const base::Result<ShowFile> absent = readShowFile((folder / "absent.toml").string(), assets::builtInContent());
  ASSERT_FALSE(absent);
  EXPECT_TRUE(absent.reason().starts_with((folder / "absent.toml").string() + ": ")) << absent.reason();
}

}  // namespace
