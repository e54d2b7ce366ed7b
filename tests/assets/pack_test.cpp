// Packs: the byte layout outside writers follow, reading back what was written, and refusing
// every kind of bad pack.
#include "assets/pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets/built_in_content.h"
#include "tests/assets/pack_seal.h"
#include "tests/files/pe_fixture.h"
#include "tests/assets/tiny_content.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The small content with a sheet that differs top from bottom, a song and a title beyond
// ASCII, so flipped rows, swapped colours or a lost part all show.
assets::IntroContent smallContent() {
  assets::IntroContent content = tinyContent();
  content.font.sheet[0] = 0;  // the bottom row's left pixel
  content.song = {'X', 'M', 1, 2, 3};
  content.title = "Tiny \xc3\x84";
  return content;
}

void expectSameContent(const assets::IntroContent& a, const assets::IntroContent& b) {
  EXPECT_EQ(a.font.sheetWidth, b.font.sheetWidth);
  EXPECT_EQ(a.font.sheetHeight, b.font.sheetHeight);
  EXPECT_EQ(a.font.sheet, b.font.sheet);
  EXPECT_EQ(a.font.palette, b.font.palette);
  ASSERT_EQ(a.font.glyphs.size(), b.font.glyphs.size());
  for (size_t n = 0; n < a.font.glyphs.size(); ++n) {
    const assets::GlyphRect& g = a.font.glyphs[n];
    const assets::GlyphRect& h = b.font.glyphs[n];
    EXPECT_TRUE(g.character == h.character && g.x == h.x && g.y == h.y && g.w == h.w &&
                g.h == h.h && g.yOffset == h.yOffset)
        << "glyph " << n;
  }
  EXPECT_EQ(a.logo.width, b.logo.width);
  EXPECT_EQ(a.logo.height, b.logo.height);
  EXPECT_EQ(a.logo.image, b.logo.image);
  EXPECT_EQ(a.logo.palette, b.logo.palette);
  EXPECT_EQ(a.scrollText, b.scrollText);
  EXPECT_EQ(a.song, b.song);
  EXPECT_EQ(a.title, b.title);
}

// ---- A pack put together by hand, the way an outside writer would ---------------------

void add16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void add32(Bytes& b, uint32_t v) {
  add16(b, v & 0xffffu);
  add16(b, v >> 16);
}

struct Chunk {
  std::string tag;
  Bytes payload;
};

// Header, chunks and checksum, with the length and checksum made to match.
Bytes sealPack(const std::vector<Chunk>& chunks, uint32_t version = 1) {
  Bytes b = {'Q', 'P', 'A', 'C', 'K', 0x0d, 0x0a, 0x1a};
  add32(b, version);
  add32(b, 0);
  for (const Chunk& c : chunks) {
    b.insert(b.end(), c.tag.begin(), c.tag.end());
    add32(b, static_cast<uint32_t>(c.payload.size()));
    b.insert(b.end(), c.payload.begin(), c.payload.end());
  }
  return pack_seal::seal(std::move(b));
}

Bytes imagePayload(uint32_t w, uint32_t h, const Bytes& rgb, const Bytes& topRowFirst) {
  Bytes b;
  add16(b, w);
  add16(b, h);
  add16(b, static_cast<uint32_t>(rgb.size() / 3));
  b.insert(b.end(), rgb.begin(), rgb.end());
  b.insert(b.end(), topRowFirst.begin(), topRowFirst.end());
  return b;
}

struct GlyphRecord {
  uint8_t character;
  uint32_t x, top, w, h, yOffset;
};

Bytes fontPayload(uint32_t w, uint32_t h, const Bytes& rgb, const Bytes& topRowFirst,
                  const std::vector<GlyphRecord>& glyphs) {
  Bytes b = imagePayload(w, h, rgb, topRowFirst);
  add16(b, static_cast<uint32_t>(glyphs.size()));
  for (const GlyphRecord& g : glyphs) {
    b.push_back(g.character);
    for (uint32_t v : {g.x, g.top, g.w, g.h, g.yOffset}) add16(b, v);
  }
  return b;
}

// smallContent() encoded by hand: R, G, B palettes, images top row first, glyph tops from 0.
std::vector<Chunk> smallChunks() {
  return {
      {"TITL", {'T', 'i', 'n', 'y', ' ', 0xc3, 0x84}},
      {"TEXT", {'H', 'I', ' ', 'h', 'i', '\n', 'I', 'H'}},
      {"LOGO", imagePayload(3, 2, {0, 0, 0, 30, 20, 10, 60, 50, 40}, {2, 1, 0, 0, 1, 2})},
      {"FONT", fontPayload(4, 3, {0, 0, 0, 200, 100, 50}, {1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1},
                           {{'H', 0, 0, 2, 3, 0}, {'I', 2, 0, 2, 3, 1}})},
      {"SONG", {'X', 'M', 1, 2, 3}},
  };
}

Bytes& payloadOf(std::vector<Chunk>& chunks, const std::string& tag) {
  for (Chunk& c : chunks) {
    if (c.tag == tag) return c.payload;
  }
  throw std::logic_error("no chunk " + tag);
}

// ---- The layout and the round trip -----------------------------------------------------

TEST(PackLayout, ReferenceChecksumIsCrc32) {
  const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(pack_seal::crc32(check.data(), check.size()), 0xcbf43926u);
}

TEST(PackLayout, WriterMakesExactlyTheHandBuiltBytes) {
  EXPECT_EQ(assets::writePack(smallContent()), sealPack(smallChunks()));
}

TEST(PackLayout, HandBuiltPackReadsAsTheContentItEncodes) {
  const base::Result<assets::IntroContent> content = assets::readPack(sealPack(smallChunks()));
  ASSERT_TRUE(content) << content.reason();
  expectSameContent(*content, smallContent());
}

// The built-in show is at the picture limits; the largest content adds every other part at
// its limit, the largest pack there is, which must still be under the whole-pack limit.
assets::IntroContent largestContent() {
  assets::IntroContent content = assets::builtInContent();
  content.scrollText.assign(assets::kMaxScrollTextBytes, 'H');
  content.song.assign(assets::kMaxSongBytes, 0x5a);
  content.title = std::string(assets::kMaxTitleBytes - 2, 'Q') + "\xc3\x84";
  return content;
}

TEST(PackRoundTrip, GivesBackTheSameContentAndTheSameBytes) {
  for (const assets::IntroContent& original : {assets::builtInContent(), smallContent(), largestContent()}) {
    const Bytes pack = assets::writePack(original);
    ASSERT_FALSE(pack.empty());
    EXPECT_LE(pack.size(), assets::kMaxPackBytes);
    const base::Result<assets::IntroContent> read = assets::readPack(pack);
    ASSERT_TRUE(read) << read.reason();
    expectSameContent(*read, original);
    EXPECT_EQ(assets::writePack(*read), pack);
  }
}

// What a later writer may do within version 1: chunks in another order, and chunks this
// reader does not know, which it skips.
TEST(PackRead, TakesChunksInAnyOrderAndSkipsUnknownOnes) {
  std::vector<Chunk> chunks = smallChunks();
  std::swap(chunks[0], chunks[4]);
  std::swap(chunks[1], chunks[3]);
  chunks.insert(chunks.begin() + 2, {"XTRA", {1, 2, 3}});
  chunks.push_back({"TITl", {}});
  const base::Result<assets::IntroContent> content = assets::readPack(sealPack(chunks));
  ASSERT_TRUE(content) << content.reason();
  expectSameContent(*content, smallContent());
}

// What a reader would refuse is never written.
TEST(PackWrite, RefusesContentOverTheLimits) {
  struct Case {
    const char* name;
    std::function<void(assets::IntroContent&)> spoil;
  };
  const Case cases[] = {
      {"long text", [](assets::IntroContent& c) { c.scrollText.assign(64 * 1024 + 1, 'H'); }},
      {"wide logo", [](assets::IntroContent& c) { c.logo = {641, 1, Bytes(641), {0, 0, 0}}; }},
      {"tall logo", [](assets::IntroContent& c) { c.logo = {1, 301, Bytes(301), {0, 0, 0}}; }},
      {"wide sheet",
       [](assets::IntroContent& c) {
         c.font.sheetWidth = 321;
         c.font.sheet.assign(321 * 3, 1);
       }},
      {"tall sheet",
       [](assets::IntroContent& c) {
         c.font.sheetHeight = 257;
         c.font.sheet.assign(4 * 257, 1);
       }},
      {"large song", [](assets::IntroContent& c) { c.song.resize(16 * 1024 * 1024 + 1); }},
      {"empty title", [](assets::IntroContent& c) { c.title.clear(); }},
  };
  for (const Case& c : cases) {
    assets::IntroContent content = smallContent();
    c.spoil(content);
    EXPECT_TRUE(assets::writePack(content).empty()) << c.name;
  }
}

// ---- Refusals ----------------------------------------------------------------------------

void expectRefused(const Bytes& pack, const std::string& part, const std::string& name) {
  const base::Result<assets::IntroContent> content = assets::readPack(pack);
  ASSERT_FALSE(content) << name;
  EXPECT_NE(content.reason().find(part), std::string::npos) << name << ": " << content.reason();
  EXPECT_EQ(content.reason().find('\n'), std::string::npos) << name << ": " << content.reason();
}

TEST(PackRefusal, EveryCutOffLength) {
  const Bytes pack = assets::writePack(smallContent());
  for (size_t n = 0; n < pack.size(); ++n) {
    const std::string expected = n == 0 ? "not a pack" : "cut off";
    expectRefused(Bytes(pack.begin(), pack.begin() + n), expected, "first " + std::to_string(n));
  }
}

TEST(PackRefusal, EveryFlippedByte) {
  const Bytes pack = assets::writePack(smallContent());
  for (size_t at = 0; at < pack.size(); ++at) {
    Bytes spoilt = pack;
    spoilt[at] ^= 0x20;
    // Past the header, only the checksum can tell; in the header each field says its own.
    expectRefused(spoilt, at >= 16 ? "checksum" : "", "byte " + std::to_string(at));
  }
}

TEST(PackRefusal, HeaderThatDoesNotFit) {
  const Bytes pack = assets::writePack(smallContent());
  auto withLength = [&](uint32_t length) {
    Bytes b = pack;
    for (int k = 0; k < 4; ++k) b[12 + k] = static_cast<uint8_t>(length >> (8 * k));
    return b;
  };
  Bytes longer = pack;
  longer.push_back(0);
  const std::pair<Bytes, const char*> cases[] = {
      {sealPack(smallChunks(), 3), "made by a newer version (3)"},
      {sealPack(smallChunks(), 0), "version is 0"},
      {withLength(18 * 1024 * 1024 + 1), "over the 18 MiB limit"},
      {withLength(19), "length field says 19"},
      {longer, "1 stray bytes"},
      {Bytes{'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ', 'M'}, "not a pack"},
  };
  for (const auto& [bytes, reason] : cases) expectRefused(bytes, reason, reason);
}

// Each case spoils the hand-built pack and seals it again with a matching checksum, so
// the reader's own checks must find the fault.
TEST(PackRefusal, SealedPacksWithBadChunks) {
  using Chunks = std::vector<Chunk>;
  struct Case {
    const char* name;
    std::function<void(Chunks&)> spoil;
    const char* reason;
  };
  auto setLogo = [](uint32_t w, uint32_t h) {
    return [w, h](Chunks& c) {
      payloadOf(c, "LOGO") = imagePayload(w, h, {0, 0, 0}, Bytes(w * h));
    };
  };
  auto setSheet = [](uint32_t w, uint32_t h) {
    return [w, h](Chunks& c) {
      payloadOf(c, "FONT") =
          fontPayload(w, h, {0, 0, 0, 1, 1, 1}, Bytes(w * h, 1), {{'H', 0, 0, 1, 1, 0}});
    };
  };
  const Case cases[] = {
      {"wide logo", setLogo(641, 1), "logo is 641x1, outside 1x1 to 640x300"},
      {"tall logo", setLogo(1, 301), "logo is 1x301"},
      {"empty logo", setLogo(0, 5), "logo is 0x5"},
      {"wide sheet", setSheet(321, 1), "font sheet is 321x1, outside 1x1 to 320x256"},
      {"tall sheet", setSheet(1, 257), "font sheet is 1x257"},
      {"long text", [](Chunks& c) { payloadOf(c, "TEXT").assign(64 * 1024 + 1, 'H'); },
       "scroll text is over the 64 KiB limit"},
      {"large song", [](Chunks& c) { payloadOf(c, "SONG").assign(16 * 1024 * 1024 + 1, 0); },
       "song is over the 16 MiB limit"},
      {"long title", [](Chunks& c) { payloadOf(c, "TITL").assign(101, 'Q'); },
       "title is longer than 100 bytes"},
      {"empty title", [](Chunks& c) { payloadOf(c, "TITL").clear(); }, "title must be"},
      {"title not UTF-8",
       [](Chunks& c) {
         payloadOf(c, "TITL") = {'C', 0xc3};
       },
       "UTF-8"},
      {"logo palette of no colours",
       [](Chunks& c) { payloadOf(c, "LOGO") = imagePayload(1, 1, {}, {0}); }, "1 to 256 colours"},
      {"logo palette of 257 colours",
       [](Chunks& c) { payloadOf(c, "LOGO") = imagePayload(1, 1, Bytes(257 * 3), {0}); },
       "1 to 256 colours"},
      {"logo chunk a byte short", [](Chunks& c) { payloadOf(c, "LOGO").pop_back(); },
       "LOGO chunk holds 20 bytes, not the 21"},
      {"logo chunk a byte long", [](Chunks& c) { payloadOf(c, "LOGO").push_back(0); },
       "LOGO chunk holds 22 bytes"},
      {"logo chunk without its sizes", [](Chunks& c) { payloadOf(c, "LOGO").resize(5); },
       "too short for its sizes"},
      {"font chunk without its glyph count", [](Chunks& c) { payloadOf(c, "FONT").resize(24); },
       "FONT chunk holds 24 bytes"},
      {"font chunk a byte short", [](Chunks& c) { payloadOf(c, "FONT").pop_back(); },
       "FONT chunk holds"},
      {"font of no glyphs",
       [](Chunks& c) {
         payloadOf(c, "FONT") = fontPayload(1, 1, {0, 0, 0}, {0}, {});
       },
       "1 to 256 glyphs"},
      {"glyph top below the sheet",
       [](Chunks& c) {
         payloadOf(c, "FONT") = fontPayload(1, 1, {0, 0, 0}, {0}, {{'H', 0, 0xffff, 1, 1, 0}});
       },
       "glyph 0 lies outside the font sheet"},
      {"glyph reaching past the sheet's bottom",
       [](Chunks& c) {
         payloadOf(c, "FONT") = fontPayload(1, 2, {0, 0, 0}, {0, 0}, {{'H', 0, 1, 1, 2, 0}});
       },
       "glyph 0 lies outside the font sheet"},
      {"glyph right of the sheet",
       [](Chunks& c) {
         payloadOf(c, "FONT") = fontPayload(1, 1, {0, 0, 0}, {0}, {{'H', 1, 0, 1, 1, 0}});
       },
       "glyph 0 lies outside the font sheet"},
      {"logo pixel past its palette",
       [](Chunks& c) {
         payloadOf(c, "LOGO") = imagePayload(2, 1, {0, 0, 0}, {0, 1});
       },
       "logo pixel"},
      {"missing text", [](Chunks& c) { c.erase(c.begin() + 1); }, "has no TEXT chunk"},
      {"missing song", [](Chunks& c) { c.pop_back(); }, "has no SONG chunk"},
      {"two songs", [](Chunks& c) { c.push_back(c.back()); }, "has two SONG chunks"},
      {"two fonts", [](Chunks& c) { c.insert(c.begin(), c[3]); }, "has two FONT chunks"},
  };
  for (const Case& c : cases) {
    Chunks chunks = smallChunks();
    c.spoil(chunks);
    expectRefused(sealPack(chunks), c.reason, c.name);
  }
}

// Chunk lengths that disagree with the pack's end, sealed with a matching checksum.
TEST(PackRefusal, ChunkRunningPastTheEnd) {
  Bytes body = sealPack(smallChunks());
  body.resize(body.size() - 4);  // without the checksum
  Bytes songTooLong = body;
  songTooLong[songTooLong.size() - 5 - 4] += 1;  // the SONG chunk's length, one past the end
  Bytes halfHeader = body;
  halfHeader.insert(halfHeader.end(), {'X', 'T', 'R'});
  Bytes unknownTooLong = body;
  unknownTooLong.insert(unknownTooLong.end(), {'X', 'T', 'R', 'A', 1, 0, 0, 0});
  Bytes oddTag = body;
  oddTag.insert(oddTag.end(), {0x01, '\n', 'R', 'A', 9, 0, 0, 0});
  expectRefused(pack_seal::seal(songTooLong), "chunk SONG runs past the end of the pack",
                "song too long");
  expectRefused(pack_seal::seal(halfHeader), "chunk header runs past its end",
                "half a chunk header");
  expectRefused(pack_seal::seal(unknownTooLong), "chunk XTRA runs past the end", "unknown chunk");
  expectRefused(pack_seal::seal(oddTag), "a chunk runs past the end", "unprintable tag");
}

TEST(PackMagic, TellsAPackFromOtherFiles) {
  EXPECT_TRUE(assets::looksLikePack(assets::writePack(smallContent())));
  EXPECT_TRUE(assets::looksLikePack(Bytes{'Q', 'P', 'A', 'C', 'K', 0x0d, 0x0a, 0x1a}));
  EXPECT_FALSE(assets::looksLikePack(Bytes{'Q', 'P', 'A', 'C', 'K', 0x0d, 0x0a}));
  EXPECT_FALSE(
      assets::looksLikePack(Bytes{'Q', 'P', 'A', 'C', 'K', 0x0a, 0x1a, 0}));  // line ends rewritten
  EXPECT_FALSE(assets::looksLikePack(pe_fixture::minimalExe()));
  // As far as the bytes go: a pack cut inside its magic still starts as one.
  EXPECT_TRUE(assets::startsAsPack(Bytes{'Q', 'P', 'A'}));
  EXPECT_TRUE(assets::startsAsPack(assets::writePack(smallContent())));
  EXPECT_FALSE(assets::startsAsPack(Bytes{}));
  EXPECT_FALSE(assets::startsAsPack(Bytes{'Q', 'P', 'A', 'C', 'K', 0x0a}));
  EXPECT_FALSE(assets::startsAsPack(pe_fixture::minimalExe()));
}

}  // namespace
