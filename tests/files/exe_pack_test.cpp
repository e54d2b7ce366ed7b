// Packs carried by a Windows exe: the bytes an exe that carries one ends in, and the lookup
// that tells a stock exe, one carrying a pack and a broken one apart without reading outside
// the exe.
#include "files/exe_pack.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/pack.h"
#include "tests/assets/tiny_content.h"
#include "tests/files/pe_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes smallPack() { return assets::writePack(tinyContent()); }

Bytes carried(const Bytes& stock, const Bytes& pack) {
  base::Result<Bytes> exe = files::carryPack(stock, pack);
  EXPECT_TRUE(exe) << exe.reason();
  return exe ? std::move(*exe) : Bytes{};
}

TEST(CarriedPack, ExeIsTheStockThenThePackThenTheTrailer) {
  const Bytes stock = pe_fixture::minimalExe();
  const Bytes pack = smallPack();
  Bytes expected = stock;
  expected.insert(expected.end(), pack.begin(), pack.end());
  for (char c : std::string("QPACKEND")) expected.push_back(static_cast<uint8_t>(c));
  const uint64_t length = pack.size();
  for (int k = 0; k < 8; ++k) expected.push_back(static_cast<uint8_t>(length >> (8 * k)));
  EXPECT_EQ(carried(stock, pack), expected);
}

TEST(CarriedPack, FindsTellsApartNoneFoundAndBroken) {
  using pe_fixture::kImageEnd;
  const Bytes stock = pe_fixture::minimalExe();
  const Bytes withSymbols = pe_fixture::minimalExe(true);
  const Bytes pack = smallPack();
  const Bytes exe = carried(stock, pack);
  const Bytes exeWithSymbols = carried(withSymbols, pack);
  auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); };
  auto spoilt = [](Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  auto trailerLength = [&](uint64_t length) {
    Bytes b = exe;
    for (int k = 0; k < 8; ++k) b[b.size() - 8 + k] = static_cast<uint8_t>(length >> (8 * k));
    return b;
  };
  Bytes foreign = stock;
  foreign.resize(stock.size() + 100, 0);
  Bytes oddExe(0x200, 0);
  oddExe[0] = 'M';
  oddExe[1] = 'Z';
  enum class Expect { kNone, kFound, kBroken };
  struct Case {
    const char* name;
    Bytes exe;
    Expect expected;
    const char* reason;
  };
  const Case cases[] = {
      {"stock", stock, Expect::kNone, ""},
      {"stock with symbols", withSymbols, Expect::kNone, ""},
      {"carrying", exe, Expect::kFound, ""},
      {"carrying after symbols", exeWithSymbols, Expect::kFound, ""},
      {"cut inside the image", cut(stock, kImageEnd - 1), Expect::kBroken, "own image"},
      {"cut inside the string table", cut(withSymbols, withSymbols.size() - 1), Expect::kBroken,
       "own image"},
      {"cut inside the section table", cut(stock, pe_fixture::kSectionTableAt + 50),
       Expect::kBroken, "own image"},
      {"cut in the pack's magic", cut(exe, kImageEnd + 3), Expect::kBroken,
       "its pack is cut off"},
      {"cut in the pack", cut(exe, kImageEnd + pack.size() / 2), Expect::kBroken,
       "its pack is cut off"},
      {"cut in the trailer's magic", cut(exe, exe.size() - 9), Expect::kBroken,
       "its pack is cut off"},
      {"cut in the trailer's length", cut(exe, exe.size() - 1), Expect::kBroken,
       "its pack is cut off"},
      {"trailer one byte long", trailerLength(pack.size() + 1), Expect::kBroken, "trailer names"},
      {"trailer one byte short", trailerLength(pack.size() - 1), Expect::kBroken,
       "trailer names"},
      {"trailer past any file", trailerLength(~uint64_t{0}), Expect::kBroken, "trailer names"},
      {"carrying what is not a pack", spoilt(exe, kImageEnd, 'X'), Expect::kBroken, "not a pack"},
      {"something else after the image", foreign, Expect::kBroken, "100 bytes after its image"},
      {"empty", {}, Expect::kBroken, "not a Windows exe"},
      {"a pack", pack, Expect::kBroken, "not a Windows exe"},
      {"DOS header alone", oddExe, Expect::kBroken, "not a Windows exe"},
      {"PE signature past the end", spoilt(stock, 0x3f, 0xff), Expect::kBroken,
       "not a Windows exe"},
      {"no PE signature", spoilt(stock, pe_fixture::kPeAt + 1, 'F'), Expect::kBroken,
       "not a Windows exe"},
      {"section table past the end", spoilt(stock, pe_fixture::kCoffAt + 3, 0xff),
       Expect::kBroken, "own image"},
      {"section data past the end", spoilt(stock, pe_fixture::kSectionTableAt + 23, 0x80),
       Expect::kBroken, "own image"},
      {"symbols past the end", spoilt(withSymbols, pe_fixture::kCoffAt + 11, 0x10),
       Expect::kBroken, "own image"},
  };
  for (const Case& c : cases) {
    const base::Result<std::span<const uint8_t>> found = files::findCarriedPack(c.exe);
    switch (c.expected) {
      case Expect::kBroken:
        ASSERT_FALSE(found) << c.name;
        EXPECT_NE(found.reason().find(c.reason), std::string::npos)
            << c.name << ": " << found.reason();
        break;
      case Expect::kNone:
        ASSERT_TRUE(found) << c.name << ": " << found.reason();
        EXPECT_TRUE(found->empty()) << c.name;
        break;
      case Expect::kFound:
        ASSERT_TRUE(found) << c.name << ": " << found.reason();
        EXPECT_EQ(Bytes(found->begin(), found->end()), pack) << c.name;
        break;
    }
  }
}

TEST(CarriedPack, CarryRefusesWhatCannotCarryAPack) {
  const Bytes stock = pe_fixture::minimalExe();
  const Bytes pack = smallPack();
  Bytes foreign = stock;
  foreign.push_back(0);
  struct Case {
    const char* reason;
    Bytes stock, pack;
  };
  const Case cases[] = {
      {"not a Windows exe", pack, pack},
      {"cut off", Bytes(stock.begin(), stock.end() - 1), pack},
      {"already carries", carried(stock, pack), pack},
      {"already carries", foreign, pack},
      {"not a pack", stock, stock},
  };
  for (const Case& c : cases) {
    const base::Result<Bytes> exe = files::carryPack(c.stock, c.pack);
    ASSERT_FALSE(exe) << c.reason;
    EXPECT_NE(exe.reason().find(c.reason), std::string::npos) << exe.reason();
  }
}

}  // namespace
