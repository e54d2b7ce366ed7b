// A show travelling in a pack (version 2): the SHOW chunk's layout outside writers follow,
// the show and its further texts, fonts and pictures read back as written, version 1 left
// as it was, and every kind of bad SHOW chunk refused in one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "base/byte_reader.h"
#include "tests/assets/full_show.h"
#include "tests/assets/pack_seal.h"
#include "tests/assets/tiny_content.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Chunk {
  std::string tag;
  Bytes payload;
};
using Chunks = std::vector<Chunk>;

// The chunks of a well-formed pack, as a test takes them apart to spoil one.
Chunks chunksOf(const Bytes& pack) {
  Chunks chunks;
  size_t at = 16;
  while (at + 4 < pack.size()) {
    const uint32_t length = base::u32leAt(pack, at + 4);
    chunks.push_back({std::string(pack.begin() + at, pack.begin() + at + 4),
                      Bytes(pack.begin() + at + 8, pack.begin() + at + 8 + length)});
    at += 8 + length;
  }
  return chunks;
}

Bytes sealPack(const Chunks& chunks, uint32_t version) {
  Bytes b = {'Q', 'P', 'A', 'C', 'K', 0x0d, 0x0a, 0x1a};
  for (uint32_t v : {version, 0u}) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  for (const Chunk& c : chunks) {
    b.insert(b.end(), c.tag.begin(), c.tag.end());
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(c.payload.size() >> (8 * k)));
    b.insert(b.end(), c.payload.begin(), c.payload.end());
  }
  return pack_seal::seal(std::move(b));
}

Bytes& payloadOf(Chunks& chunks, const std::string& tag) {
  for (Chunk& c : chunks) {
    if (c.tag == tag) return c.payload;
  }
  throw std::logic_error("no chunk " + tag);
}

void eraseChunk(Chunks& chunks, const std::string& tag) {
  std::erase_if(chunks, [&](const Chunk& c) { return c.tag == tag; });
}

void expectSameFont(const assets::FontContent& a, const assets::FontContent& b, const std::string& name) {
  EXPECT_EQ(a.sheetWidth, b.sheetWidth) << name;
  EXPECT_EQ(a.sheetHeight, b.sheetHeight) << name;
  EXPECT_EQ(a.sheet, b.sheet) << name;
  EXPECT_EQ(a.palette, b.palette) << name;
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << name;
  for (size_t n = 0; n < a.glyphs.size(); ++n) {
    const assets::GlyphRect& g = a.glyphs[n];
    const assets::GlyphRect& h = b.glyphs[n];
    EXPECT_TRUE(g.character == h.character && g.x == h.x && g.y == h.y && g.w == h.w && g.h == h.h &&
                g.yOffset == h.yOffset)
        << name << " glyph " << n;
  }
}

void expectSameLogo(const assets::LogoContent& a, const assets::LogoContent& b, const std::string& name) {
  EXPECT_EQ(a.width, b.width) << name;
  EXPECT_EQ(a.height, b.height) << name;
  EXPECT_EQ(a.image, b.image) << name;
  EXPECT_EQ(a.palette, b.palette) << name;
}

void expectSameShow(const assets::ShowContent& a, const assets::ShowContent& b) {
  ASSERT_EQ(a.scenes.size(), b.scenes.size());
  for (size_t n = 0; n < a.scenes.size(); ++n) {
    const assets::SceneContent& s = a.scenes[n];
    const assets::SceneContent& t = b.scenes[n];
    EXPECT_TRUE(s.effect == t.effect && s.frames == t.frames && s.fade == t.fade && s.logo == t.logo &&
                std::memcmp(&s.speed, &t.speed, sizeof s.speed) == 0 && s.palette == t.palette &&
                s.count == t.count && s.size == t.size && s.picture == t.picture)
        << "scene " << n + 1;
  }
  ASSERT_EQ(a.scrollers.size(), b.scrollers.size());
  for (size_t n = 0; n < a.scrollers.size(); ++n) {
    const assets::ScrollerContent& s = a.scrollers[n];
    const assets::ScrollerContent& t = b.scrollers[n];
    EXPECT_TRUE(s.text == t.text && s.font == t.font && s.y == t.y && s.amplitude == t.amplitude &&
                s.phaseStep == t.phaseStep && s.waveSpeed == t.waveSpeed && s.speed == t.speed)
        << "scroller " << n + 1;
  }
  EXPECT_EQ(a.logo.x, b.logo.x);
  EXPECT_EQ(a.logo.bottom, b.logo.bottom);
  EXPECT_EQ(a.logo.bob, b.logo.bob);
  EXPECT_EQ(a.flashes, b.flashes);
  ASSERT_EQ(a.fonts.size(), b.fonts.size());
  for (size_t n = 0; n < a.fonts.size(); ++n) expectSameFont(a.fonts[n], b.fonts[n], "font " + std::to_string(n + 1));
  ASSERT_EQ(a.pictures.size(), b.pictures.size());
  for (size_t n = 0; n < a.pictures.size(); ++n) {
    expectSameLogo(a.pictures[n], b.pictures[n], "picture " + std::to_string(n + 1));
  }
}

// ---- The layout --------------------------------------------------------------------------

// One scene, one scroller on the show's one further font, the logo placed: the SHOW chunk
// and the chunks after it as an outside writer puts them together from the layout.
TEST(PackShowLayout, WriterMakesExactlyTheHandBuiltBytes) {
  const assets::IntroContent content = tinyContent();
  assets::ShowContent show;
  assets::SceneContent scene;
  scene.effect = assets::SceneEffect::kRasterBars;
  scene.frames = 300;
  scene.fade = assets::SceneFade::kBlack;
  scene.logo = false;
  scene.speed = 1.5f;
  scene.count = 8;
  scene.size = 40;
  scene.palette = {0x102030, 0xffee00};
  show.scenes = {scene};
  assets::ScrollerContent scroller;
  scroller.text = "HI";
  scroller.font = 1;
  scroller.y = 100;
  scroller.amplitude = 50;
  scroller.phaseStep = 10;
  scroller.waveSpeed = 2;
  scroller.speed = 4;
  show.scrollers = {scroller};
  show.logo.x = -20;
  show.logo.bottom = 150;
  show.logo.bob = 10;
  show.fonts = {content.font};

  Chunks chunks = chunksOf(assets::writePack(content));
  const Bytes font = payloadOf(chunks, "FONT");
  chunks.push_back({"SHOW",
                    {
                        1, 0, 0, 0,                    // show version 1
                        1, 0, 1, 1, 0,                 // 1 scene, 1 scroller, 1 font, no picture
                        1, 0xec, 0xff, 150, 0, 10, 0,  // logo: x given, -20, bottom 150, bob 10
                        3, 1, 0, 0,                    // raster bars, black, no logo, picture 0
                        0x2c, 0x01, 0, 0,              // 300 frames
                        0, 0, 0xc0, 0x3f,              // speed 1.5
                        8, 0, 40, 0,                   // count 8, size 40
                        2, 0x10, 0x20, 0x30, 0xff, 0xee, 0x00,  // two stops, R, G, B
                        1, 100, 0, 50, 0, 10, 0, 2, 0, 4,       // the scroller
                    }});
  chunks.push_back({"TXT1", {'H', 'I'}});
  chunks.push_back({"FNT1", font});
  const Bytes pack = assets::writePack(content, &show);
  EXPECT_EQ(pack, sealPack(chunks, 2));
  EXPECT_EQ(base::u32leAt(pack, 8), 2u);
}

// Without a show the pack stays version 1, byte for byte, and reads with no show; a version 1
// pack's show chunks are unknown to it, as to the readers before shows, and skipped.
TEST(PackShowLayout, APackWithoutAShowStaysVersionOne) {
  const assets::IntroContent content = tinyContent();
  const Bytes plain = assets::writePack(content);
  EXPECT_EQ(base::u32leAt(plain, 8), 1u);
  const base::Result<assets::PackContent> read = assets::readPackContent(plain);
  ASSERT_TRUE(read) << read.reason();
  EXPECT_FALSE(read->show);
  EXPECT_EQ(assets::writePack(*read), plain);

  const assets::ShowContent show = fullShow();
  Chunks withShow = chunksOf(assets::writePack(content, &show));
  const base::Result<assets::PackContent> skipped = assets::readPackContent(sealPack(withShow, 1));
  ASSERT_TRUE(skipped) << skipped.reason();
  EXPECT_FALSE(skipped->show);
  EXPECT_EQ(assets::writePack(*skipped), plain);
}

// ---- The round trip ----------------------------------------------------------------------

// The largest pack there is: every part of the content and of the show at its limit, which
// must still be under the whole-pack limit.
std::pair<assets::IntroContent, assets::ShowContent> largestPack() {
  assets::IntroContent content = assets::builtInContent();
  content.scrollText.assign(assets::kMaxScrollTextBytes, 'H');
  content.song.assign(assets::kMaxSongBytes, 0x5a);
  content.title = std::string(assets::kMaxTitleBytes, 'Q');
  assets::ShowContent show = fullShow();
  show.scenes.resize(assets::kMaxScenes, show.scenes[2]);  // sixteen stops each
  for (assets::ScrollerContent& s : show.scrollers) s.text.assign(assets::kMaxScrollTextBytes, 'H');
  show.fonts.resize(assets::kMaxShowFonts, content.font);
  show.pictures.resize(assets::kMaxShowPictures, content.logo);
  return {content, show};
}

TEST(PackShowRoundTrip, GivesBackTheSameShowAndTheSameBytes) {
  const std::pair<assets::IntroContent, assets::ShowContent> packs[] = {
      {tinyContent(), fullShow()}, {tinyContent(), assets::builtInShow(tinyContent())}, largestPack()};
  for (const auto& [content, show] : packs) {
    const Bytes pack = assets::writePack(content, &show);
    ASSERT_FALSE(pack.empty());
    EXPECT_LE(pack.size(), assets::kMaxPackBytes);
    const base::Result<assets::PackContent> read = assets::readPackContent(pack);
    ASSERT_TRUE(read) << read.reason();
    ASSERT_TRUE(read->show);
    expectSameShow(*read->show, show);
    EXPECT_EQ(assets::writePack(*read), pack);
    // The content alone, for a caller that draws no show of the pack's.
    const base::Result<assets::IntroContent> alone = assets::readPack(pack);
    ASSERT_TRUE(alone) << alone.reason();
    EXPECT_EQ(assets::writePack(*alone), assets::writePack(content));
  }
}

// A show made though it flashes carries that in the show flags' bit 1 and nowhere else: the
// same show without it has the bytes it always had, which the tests above pin.
TEST(PackShowRoundTrip, CarriesTheFlashesFlagInItsOwnBit) {
  const assets::IntroContent content = tinyContent();
  assets::ShowContent show = fullShow();
  show.logo.x.reset();  // bit 0 clear, so bit 1 is the flags byte's only one
  const Bytes calm = assets::writePack(content, &show);
  show.flashes = true;
  const Bytes flashing = assets::writePack(content, &show);
  Chunks calmChunks = chunksOf(calm);
  Chunks flashingChunks = chunksOf(flashing);
  EXPECT_EQ(payloadOf(calmChunks, "SHOW")[9], 0);
  EXPECT_EQ(payloadOf(flashingChunks, "SHOW")[9], 2);
  payloadOf(flashingChunks, "SHOW")[9] = 0;
  EXPECT_EQ(sealPack(flashingChunks, 2), calm);
  for (const bool flashes : {false, true}) {
    const base::Result<assets::PackContent> read = assets::readPackContent(flashes ? flashing : calm);
    ASSERT_TRUE(read) << read.reason();
    ASSERT_TRUE(read->show);
    EXPECT_EQ(read->show->flashes, flashes);
    EXPECT_EQ(assets::writePack(*read), flashes ? flashing : calm);
  }
}

// Chunks in any order, and tags this reader does not know, as within version 1.
TEST(PackShowRoundTrip, TakesTheShowsChunksInAnyOrder) {
  const assets::ShowContent show = fullShow();
  Chunks chunks = chunksOf(assets::writePack(tinyContent(), &show));
  std::reverse(chunks.begin(), chunks.end());
  chunks.insert(chunks.begin() + 3, {"PIC9", {1, 2}});
  const base::Result<assets::PackContent> read = assets::readPackContent(sealPack(chunks, 2));
  ASSERT_TRUE(read) << read.reason();
  ASSERT_TRUE(read->show);
  expectSameShow(*read->show, show);
}

TEST(PackShowWrite, RefusesAShowTheCheckRefuses) {
  assets::ShowContent show = fullShow();
  show.scrollers[1].font = 3;  // past the two further fonts
  EXPECT_TRUE(assets::writePack(tinyContent(), &show).empty());
  show = fullShow();
  show.scenes[1].speed = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(assets::writePack(tinyContent(), &show).empty());
}

// ---- Refusals ----------------------------------------------------------------------------

void expectRefused(const Bytes& pack, const std::string& part, const std::string& name) {
  const base::Result<assets::PackContent> read = assets::readPackContent(pack);
  ASSERT_FALSE(read) << name;
  EXPECT_NE(read.reason().find(part), std::string::npos) << name << ": " << read.reason();
  EXPECT_EQ(read.reason().find('\n'), std::string::npos) << name << ": " << read.reason();
  // The content-only read refuses alike: a pack whose show is bad is a bad pack.
  EXPECT_FALSE(assets::readPack(pack)) << name;
}

Chunks fullChunks() {
  const assets::ShowContent show = fullShow();
  return chunksOf(assets::writePack(tinyContent(), &show));
}

// Offsets in the full show's SHOW chunk: the head is 16 bytes, a scene 17 and three a stop.
constexpr size_t kScene1 = 16;
constexpr size_t kScene2 = kScene1 + 17;
constexpr size_t kScene3 = kScene2 + 17 + 3 * 3;
constexpr size_t kScene5 = kScene3 + 17 + 16 * 3 + 17 + 2 * 3;
constexpr size_t kScroller1 = kScene5 + 17 + 17 + 17;

TEST(PackShowRefusal, EveryCutOffShowChunk) {
  Chunks full = fullChunks();
  const Bytes whole = payloadOf(full, "SHOW");
  for (size_t n = 0; n < whole.size(); ++n) {
    Chunks chunks = fullChunks();
    payloadOf(chunks, "SHOW").resize(n);
    expectRefused(sealPack(chunks, 2), "SHOW chunk is cut off in", "first " + std::to_string(n));
  }
}

// Each case spoils the full show's pack and seals it again, so the reader's own checks must
// find the fault.
TEST(PackShowRefusal, SealedPacksWithBadShows) {
  struct Case {
    const char* name;
    std::function<void(Chunks&)> spoil;
    const char* reason;
  };
  // The bytes are held by the case (an initializer list's would not outlive this call).
  auto setShow = [](size_t at, Bytes bytes) {
    return [at, bytes](Chunks& c) { std::copy(bytes.begin(), bytes.end(), payloadOf(c, "SHOW").begin() + at); };
  };
  const Case cases[] = {
      {"show version 2", setShow(0, {2}), "show was made by a newer version (2) of the show layout; this program reads version 1"},
      {"show version 0", setShow(0, {0}), "show is corrupt (its version is 0)"},
      {"no scene", setShow(4, {0, 0}), "show has 0 scenes, outside 1..256"},
      {"257 scenes", setShow(4, {1, 1}), "show has 257 scenes"},
      {"more scenes than records", setShow(4, {8, 0}), "scene 8 has"},
      {"fewer scenes than records", setShow(4, {6, 0}), "past its last record"},
      {"five scrollers", setShow(6, {5}), "5 scrollers, outside 0..4"},
      {"five fonts", setShow(7, {5}), "5 further fonts, outside 0..4"},
      {"five pictures", setShow(8, {5}), "5 pictures, outside 0..4"},
      {"unknown show flag", setShow(9, {5}), "show has flags 5, of which this program knows only 1 and 2"},
      {"logo x without its flag", setShow(9, {0}), "logo x of -640 but says it gives none"},
      {"logo x past the frame", setShow(10, {0x80, 0x02}), "logo x is 640, outside -640..639"},
      {"logo bob", setShow(14, {201}), "logo bob is 201, outside 0..200"},
      {"effect code", setShow(kScene1, {7}), "scene 1 has effect code 7, outside 0..6"},
      {"fade code", setShow(kScene1 + 1, {3}), "scene 1 has fade code 3, outside 0..2"},
      {"logo neither on nor off", setShow(kScene1 + 2, {2}), "scene 1 logo is 2"},
      {"trails fade on the bars", setShow(kScene2 + 1, {2}), "scene 2 fade is trails"},
      {"picture on the bars", setShow(kScene2 + 3, {1}), "scene 2 has a picture"},
      {"no frames", setShow(kScene1 + 4, {0, 0, 0, 0}), "scene 1 frames is 0, outside 1..100000"},
      {"frames past the limit", setShow(kScene1 + 4, {0xa1, 0x86, 1, 0}), "scene 1 frames is 100001"},
      {"frames past 32 bits signed", setShow(kScene1 + 4, {0, 0, 0, 0x80}), "scene 1 frames is 2147483648"},
      {"speed NaN", setShow(kScene1 + 8, {0, 0, 0xc0, 0x7f}), "scene 1 speed is"},
      {"speed 0", setShow(kScene1 + 8, {0, 0, 0, 0}), "scene 1 speed is 0"},
      {"count on the plasma", setShow(kScene3 + 12, {1}), "scene 3 count is 1, which its effect does not take"},
      {"bar size", setShow(kScene2 + 14, {121}), "scene 2 size is 121, outside 4..120"},
      {"one stop", setShow(kScene2 + 16, {1}), "scene 2 palette has 1 stops, neither 0 nor 2..16"},
      {"seventeen stops", setShow(kScene3 + 16, {17}), "scene 3 palette has 17 stops"},
      {"stops past the chunk", setShow(kScene3 + 16, {255}), "palette has 255 stops"},
      {"picture past the show's", setShow(kScene5 + 3, {3}), "scene 5 picture is 3, outside 0..2"},
      {"scroller font", setShow(kScroller1, {3}), "scroller 1 font is 3, outside 0..2"},
      {"scroller y", setShow(kScroller1 + 1, {0xe0, 0x01}), "scroller 1 y is 480, outside 0..479"},
      {"scroller speed 0", setShow(kScroller1 + 9, {0}), "scroller 1 speed is 0, outside 1..32"},
      {"a byte past the records", [](Chunks& c) { payloadOf(c, "SHOW").push_back(0); }, "1 bytes past its last record"},
      {"no SHOW chunk", [](Chunks& c) { eraseChunk(c, "SHOW"); }, "pack has no SHOW chunk"},
      {"two SHOW chunks", [](Chunks& c) { c.push_back(c[5]); }, "pack has two SHOW chunks"},
      {"a scroller's text missing", [](Chunks& c) { eraseChunk(c, "TXT3"); }, "pack has no TXT3 chunk for its show"},
      {"a font missing", [](Chunks& c) { eraseChunk(c, "FNT2"); }, "pack has no FNT2 chunk for its show"},
      {"a picture missing", [](Chunks& c) { eraseChunk(c, "PIC1"); }, "pack has no PIC1 chunk for its show"},
      {"a text beyond the scrollers",
       [](Chunks& c) {
         assets::ShowContent show = fullShow();
         show.scrollers.pop_back();
         c = chunksOf(assets::writePack(tinyContent(), &show));
         c.push_back({"TXT4", {'H'}});
       },
       "pack has a TXT4 chunk, but its show has 3 scrollers"},
      {"a font beyond the show's", [](Chunks& c) { c.push_back({"FNT3", payloadOf(c, "FNT1")}); },
       "pack has a FNT3 chunk, but its show has 2 further fonts"},
      {"a picture beyond the show's", [](Chunks& c) { c.push_back({"PIC3", payloadOf(c, "PIC1")}); },
       "pack has a PIC3 chunk, but its show has 2 pictures"},
      {"a text over the limit", [](Chunks& c) { payloadOf(c, "TXT2").assign(64 * 1024 + 1, 'H'); },
       "pack's scroller 2 text is over the 64 KiB limit"},
      {"a font sheet too wide",
       [](Chunks& c) {
         Bytes& font = payloadOf(c, "FNT2");
         font[0] = 0x41;
         font[1] = 0x01;
       },
       "pack's show font 2 sheet is 321x3, outside 1x1 to 320x256"},
      {"a font a byte short", [](Chunks& c) { payloadOf(c, "FNT1").pop_back(); }, "pack's FNT1 chunk holds"},
      {"a font's glyph below its sheet",
       [](Chunks& c) {
         Bytes& font = payloadOf(c, "FNT2");
         font[font.size() - 8] = 3;  // the last glyph's top
       },
       "glyph 2 lies outside the show font 2 sheet"},
      {"a picture a byte long", [](Chunks& c) { payloadOf(c, "PIC2").push_back(0); }, "pack's PIC2 chunk holds 19 bytes, not the 18"},
      {"a picture too tall",
       [](Chunks& c) {
         payloadOf(c, "PIC1")[2] = 0x2d;
         payloadOf(c, "PIC1")[3] = 0x01;
       },
       "pack's show picture 1 is 3x301"},
      {"a picture's pixel past its palette",
       [](Chunks& c) {
         Bytes& picture = payloadOf(c, "PIC2");
         picture.back() = 2;
       },
       "show picture 2: "},
  };
  for (const Case& c : cases) {
    Chunks chunks = fullChunks();
    c.spoil(chunks);
    expectRefused(sealPack(chunks, 2), c.reason, c.name);
  }
}

// What a reader of this version says of a pack from a later one: the pack's own version, or
// the show's within a version 2 pack.
TEST(PackShowRefusal, NewerVersionsSayTheyAreNewer) {
  expectRefused(sealPack(fullChunks(), 3), "pack was made by a newer version (3) of the pack layout; this program reads version 2",
                "pack version 3");
  Chunks chunks = fullChunks();
  Bytes& show = payloadOf(chunks, "SHOW");
  show = {0xff, 0xff, 0xff, 0xff};  // nothing of a later show's layout can be read here
  expectRefused(sealPack(chunks, 2), "newer version (4294967295) of the show layout", "show version ffffffff");
}

}  // namespace
