#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/crc32.h"
#include "base/result.h"
#include "base/utf8.h"

namespace {

std::span<const uint8_t> asBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ByteReaderTest, ValueReadsGiveZerosPastTheEndAndMarkTheReader) {
  const std::array<uint8_t, 5> bytes = {0x01, 0x02, 0x03, 0x04, 0x05};
  base::ByteReader in(bytes);
  EXPECT_EQ(in.u32le(), 0x04030201u);
  EXPECT_FALSE(in.overrun());
  EXPECT_EQ(in.u16le(), 0x0005u);  // the missing high byte reads as zero
  EXPECT_TRUE(in.overrun());
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(in.position(), 5u);

  base::ByteReader big(bytes);
  EXPECT_EQ(big.u32be(), 0x01020304u);
  std::array<uint8_t, 4> copied = {0xff, 0xff, 0xff, 0xff};
  big.read(copied.data(), copied.size());
  EXPECT_EQ(copied, (std::array<uint8_t, 4>{0x05, 0, 0, 0}));
  EXPECT_TRUE(big.overrun());
}

TEST(ByteReaderTest, CheckedReadsFailWithoutMovingOrSetting) {
  const std::array<uint8_t, 3> bytes = {0xaa, 0xbb, 0xcc};
  base::ByteReader in(bytes);
  uint32_t word = 7;
  EXPECT_FALSE(in.tryU32le(word));
  EXPECT_EQ(word, 7u);
  EXPECT_EQ(in.position(), 0u);
  std::span<const uint8_t> taken;
  EXPECT_FALSE(in.take(4, taken));
  ASSERT_TRUE(in.take(2, taken));
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1], 0xbb);
  uint16_t half = 0;
  EXPECT_FALSE(in.tryU16le(half));
  uint8_t last = 0;
  EXPECT_TRUE(in.tryU8(last));
  EXPECT_EQ(last, 0xcc);
  EXPECT_FALSE(in.overrun());
}

TEST(ByteReaderTest, SeeksSkipsAndPartsStopAtTheEnd) {
  const std::array<uint8_t, 4> bytes = {1, 2, 3, 4};
  base::ByteReader in(bytes);
  in.seek(100);
  EXPECT_EQ(in.position(), 4u);
  in.seek(1);
  in.skip(SIZE_MAX);  // no wrap-around back into the data
  EXPECT_TRUE(in.atEnd());

  const base::ByteReader tail = in.part(2, 100);
  EXPECT_EQ(tail.size(), 2u);
  EXPECT_EQ(in.part(9, 1).size(), 0u);
}

TEST(Crc32Test, MatchesTheStandardCheckValueWholeAndInPieces) {
  EXPECT_EQ(base::crc32(asBytes("123456789")), 0xcbf43926u);
  EXPECT_EQ(base::crc32(asBytes("")), 0u);
  EXPECT_EQ(base::crc32Continue(base::crc32(asBytes("1234")), asBytes("56789")), 0xcbf43926u);
}

base::Result<int> half(int value) {
  if (value % 2 != 0) return base::refuse(std::to_string(value) + " is odd");
  return value / 2;
}

TEST(ResultTest, CarriesEitherTheValueOrTheReason) {
  const auto even = half(8);
  ASSERT_TRUE(even.ok());
  EXPECT_EQ(*even, 4);
  const auto odd = half(3);
  EXPECT_FALSE(odd);
  EXPECT_EQ(odd.reason(), "3 is odd");

  const base::Status done;
  EXPECT_TRUE(done.ok());
  const base::Status refused = base::refuse("no");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.reason(), "no");
}

TEST(Utf8Test, DecodesWellFormedCharactersAndRefusesTheRest) {
  struct Case {
    std::string bytes;
    size_t length;
    uint32_t codePoint;
  };
  const Case cases[] = {
      {"A", 1, 'A'},
      {"\xc3\xa9", 2, 0xe9},
      {"\xe2\x82\xac", 3, 0x20ac},
      {"\xf0\x9f\x98\x80", 4, 0x1f600},
      {"\xc0\x81", 0, 0},          // overlong
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0, 0},  // a lead byte no character starts with
      {"\xe2\x82", 0, 0},          // cut short
  };
  for (const Case& c : cases) {
    uint32_t codePoint = 0;
    EXPECT_EQ(base::decodeUtf8(asBytes(c.bytes), 0, codePoint), c.length) << c.bytes;
    if (c.length > 0) {
      EXPECT_EQ(codePoint, c.codePoint);
    }
  }
  EXPECT_EQ(base::describeCharacter('A'), "'A'");
  EXPECT_EQ(base::describeCharacter(9), "U+0009");
}

TEST(Utf8Test, PrintableTextEscapesControlsAndWhatIsNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text, \xc3\xa9t\xc3\xa9", "plain text, \xc3\xa9t\xc3\xa9"},
      {std::string("A\0B", 3), "A\\x00B"},
      {"two\nlines", "two\\x0Alines"},
      {"\x1b]0;retitled\x07", "\\x1B]0;retitled\\x07"},  // a terminal's title sequence
      {"C1 \xc2\x9b", "C1 \\xC2\\x9B"},                  // the one-byte CSI, written in UTF-8
      {"cut \xc3", "cut \\xC3"},
      {"\xff\xbf\xbf", "\\xFF\\xBF\\xBF"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(base::printableText(text), shown);
}

}  // namespace
