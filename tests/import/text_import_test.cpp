#include <gtest/gtest.h>

#include "assets/built_in_content.h"
#include "tools/import/content_import.h"

namespace {

// A font drawing exactly the given bytes (the glyphs' places do not matter here).
assets::FontContent fontFor(const std::string& characters) {
  assets::FontContent font;
  font.sheetWidth = font.sheetHeight = 1;
  for (char c : characters) font.glyphs.push_back({uint8_t(c), 0, 1, 1, 1, 0});
  return font;
}

std::span<const uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(TextImport, TurnsUtf8IntoTheBytesTheFontDraws) {
  const assets::FontContent builtIn = assets::builtInContent().font;
  struct Case {
    const char* what;
    std::string text;
    assets::FontContent font;
    std::string drawn;
  };
  const Case cases[] = {
      {"line ends become line feeds, lower case upper", "Hi you\r\nall\rX\n", builtIn, "HI YOU\nALL\nX\n"},
      {"a lower-case glyph is used when there is one", "aA b", fontFor("aAB"), "aA B"},
      {"Latin-1 letters become their byte", "\xC3\xA9\xC3\x89", fontFor("\xE9\xC9"), "\xE9\xC9"},
      {"and show as upper case without their own glyph", "\xC3\xA9", fontFor("\xC9"), "\xC9"},
      {"a BOM is not text", "\xEF\xBB\xBF" "A", fontFor("A"), "A"},
      {"empty", "", fontFor("A"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::Result<std::string> scrollText = importText(bytes(c.text), c.font);
    ASSERT_TRUE(scrollText) << scrollText.reason();
    EXPECT_EQ(*scrollText, c.drawn);
  }
}

TEST(TextImport, RefusesWhatTheFontCannotDrawWithLineAndColumn) {
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"characters the font lacks, each once where it first stands",
       "AB~\r\n\xC3\xA9~A\r\tZ\xE2\x82\xAC",
       "characters the font lacks: '~' at 1:3, '\xC3\xA9' at 2:1, U+0009 at 3:1, 'Z' at 3:2, '\xE2\x82\xAC' at 3:3"},
      {"the list stops at ten", "CDEFGHIJKLMNOP",
       "characters the font lacks: 'C' at 1:1, 'D' at 1:2, 'E' at 1:3, 'F' at 1:4, 'G' at 1:5, 'H' at 1:6, 'I' at 1:7, "
       "'J' at 1:8, 'K' at 1:9, 'L' at 1:10 and 4 more"},
      {"a lone continuation byte", "AB\nA\x80", "text is not UTF-8: a malformed character at 2:2"},
      {"an overlong form", "\xC0\xAF", "text is not UTF-8: a malformed character at 1:1"},
      {"a surrogate", "A\xED\xA0\x80", "text is not UTF-8: a malformed character at 1:2"},
      {"cut in a character", "AB\xE2\x82", "text is not UTF-8: a malformed character at 1:3"},
      {"longer than 64 KiB", std::string(64 * 1024 + 1, 'A'), "text is 65537 bytes, larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::Result<std::string> scrollText = importText(bytes(c.text), fontFor("AB"));
    EXPECT_FALSE(scrollText);
    EXPECT_EQ(scrollText.reason(), c.reason);
  }
  const base::Result<std::string> longest = importText(bytes(std::string(64 * 1024, 'A')), fontFor("A"));
  EXPECT_TRUE(longest) << longest.reason();
  // The limit counts what the scroller keeps: a byte-order mark and the LF of a CR LF are
  // not kept, a two-byte Latin-1 character is kept as one byte.
  const base::Result<std::string> marked =
      importText(bytes("\xEF\xBB\xBF" + std::string(64 * 1024 - 1, 'A') + "\r\n"), fontFor("A"));
  EXPECT_TRUE(marked) << marked.reason();
  std::string accented;
  for (int i = 0; i < 64 * 1024; ++i) accented += "\xC3\x89";
  const base::Result<std::string> latin = importText(bytes(accented), fontFor("\xC9"));
  ASSERT_TRUE(latin) << latin.reason();
  EXPECT_EQ(latin->size(), 64u * 1024);
}

}  // namespace
