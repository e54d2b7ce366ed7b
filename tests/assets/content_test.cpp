// The checks a content value must pass before the intro draws and plays it.
#include "assets/content.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/assets/tiny_content.h"

namespace {

TEST(ContentCheck, PassesASmallContentOfItsOwn) {
  const base::Status checked = assets::checkIntroContent(tinyContent());
  EXPECT_TRUE(checked) << checked.reason();
}

// Each case spoils one part of the small content; the check must refuse it and say why.
TEST(ContentCheck, RefusesWhatWouldDrawOutsideItsParts) {
  struct Case {
    const char* name;
    std::function<void(assets::IntroContent&)> spoil;
    const char* reason;  // part of the reason given
  };
  const Case cases[] = {
      {"glyph right of the sheet", [](assets::IntroContent& c) { c.font.glyphs[1].x = 3; },
       "glyph 1 lies outside the font sheet"},
      {"glyph above the sheet", [](assets::IntroContent& c) { c.font.glyphs[0].y = 0; },
       "glyph 0 lies outside the font sheet"},
      {"glyph below the sheet", [](assets::IntroContent& c) { c.font.glyphs[0].y = 2; },
       "glyph 0 lies outside the font sheet"},
      {"glyph of no width", [](assets::IntroContent& c) { c.font.glyphs[0].w = 0; },
       "glyph 0 has no width"},
      {"glyph of no height", [](assets::IntroContent& c) { c.font.glyphs[1].h = 0; },
       "glyph 1 has no width or no height"},
      {"glyph far below the line", [](assets::IntroContent& c) { c.font.glyphs[1].yOffset = 256; },
       "more than 255 rows"},
      {"empty font", [](assets::IntroContent& c) { c.font.glyphs.clear(); },
       "font must have 1 to 256 glyphs"},
      {"too many glyphs", [](assets::IntroContent& c) { c.font.glyphs.resize(257, c.font.glyphs[0]); },
       "1 to 256 glyphs"},
      {"two glyphs for one byte", [](assets::IntroContent& c) { c.font.glyphs[1].character = 'H'; },
       "glyph 1 draws a byte"},
      {"sheet of no width", [](assets::IntroContent& c) { c.font.sheetWidth = 0; }, "font sheet must be"},
      {"sheet too wide", [](assets::IntroContent& c) { c.font.sheetWidth = 321; },
       "font sheet must be 1x1 to 320x256"},
      {"sheet too tall", [](assets::IntroContent& c) { c.font.sheetHeight = 257; }, "font sheet must be"},
      {"sheet shorter than its size", [](assets::IntroContent& c) { c.font.sheet.pop_back(); },
       "11 pixels, not width x height"},
      {"sheet colour past the palette", [](assets::IntroContent& c) { c.font.sheet[5] = 2; },
       "font sheet pixel 5 has colour 2"},
      {"empty font palette", [](assets::IntroContent& c) { c.font.palette.clear(); }, "font palette"},
      {"font palette of part colours", [](assets::IntroContent& c) { c.font.palette.push_back(7); },
       "font palette"},
      {"logo too wide",
       [](assets::IntroContent& c) {
         c.logo = {641, 1, std::vector<uint8_t>(641), {0, 0, 0}};
       },
       "logo must be 1x1 to 640x300"},
      {"logo too tall",
       [](assets::IntroContent& c) {
         c.logo = {1, 301, std::vector<uint8_t>(301), {0, 0, 0}};
       },
       "logo must be"},
      {"empty logo",
       [](assets::IntroContent& c) {
         c.logo = {0, 0, {}, {0, 0, 0}};
       },
       "logo must be"},
      {"logo image shorter than its size", [](assets::IntroContent& c) { c.logo.image.resize(5); },
       "logo holds 5 pixels"},
      {"logo colour past the palette", [](assets::IntroContent& c) { c.logo.image[4] = 3; },
       "logo pixel 4 has colour 3"},
      {"logo palette of 257 colours", [](assets::IntroContent& c) { c.logo.palette.resize(257 * 3); },
       "logo palette"},
      {"text too long", [](assets::IntroContent& c) { c.scrollText.assign(64 * 1024 + 1, 'H'); },
       "scroll text is over the 64 KiB limit"},
      {"song too large", [](assets::IntroContent& c) { c.song.resize(16u * 1024 * 1024 + 1); },
       "song is larger than 16 MiB"},
      {"empty title", [](assets::IntroContent& c) { c.title.clear(); }, "title must be"},
      {"title too long", [](assets::IntroContent& c) { c.title.assign(101, 'Q'); }, "title must be"},
      {"title with a line feed", [](assets::IntroContent& c) { c.title = "Two\nlines"; }, "control"},
      {"title with a C1 control", [](assets::IntroContent& c) { c.title = "A\xc2\x85"; }, "control"},
      {"title cut inside a character", [](assets::IntroContent& c) { c.title = "Caf\xc3"; }, "UTF-8"},
      {"title in an overlong form", [](assets::IntroContent& c) { c.title = "\xc0\xaf"; }, "UTF-8"},
      {"title with a surrogate", [](assets::IntroContent& c) { c.title = "\xed\xa0\x80"; }, "UTF-8"},
      // Bytes 0xF5..0xFF start no character at all, though they look like a 3-byte lead.
      {"title with a 0xFF lead byte", [](assets::IntroContent& c) { c.title = "A\xff\xbf\xbf" "B"; }, "UTF-8"},
      {"title with a 0xF5 lead byte", [](assets::IntroContent& c) { c.title = "\xf5\x80\x80"; }, "UTF-8"},
  };
  for (const Case& c : cases) {
    assets::IntroContent content = tinyContent();
    c.spoil(content);
    const base::Status checked = assets::checkIntroContent(content);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_NE(checked.reason().find(c.reason), std::string::npos)
        << c.name << ": " << checked.reason();
  }
}

// The limits themselves are allowed: the check refuses only past them.
TEST(ContentCheck, AcceptsContentAtItsLimits) {
  assets::IntroContent content = tinyContent();
  content.logo = {640, 300, std::vector<uint8_t>(640 * 300, 255), std::vector<uint8_t>(256 * 3)};
  content.font.sheetWidth = 320;
  content.font.sheetHeight = 256;
  content.font.sheet.assign(320 * 256, 1);
  content.font.glyphs[1].yOffset = 255;
  content.font.glyphs[0] = {'H', 0, 1, 320, 256, 0};  // the whole sheet
  content.scrollText.assign(64 * 1024, 'I');
  content.song.resize(16u * 1024 * 1024);
  content.title = std::string(97, 'Q') + "\xe2\x82\xac";  // 100 bytes, ending in a euro sign
  const base::Status checked = assets::checkIntroContent(content);
  EXPECT_TRUE(checked) << checked.reason();
}

}  // namespace
