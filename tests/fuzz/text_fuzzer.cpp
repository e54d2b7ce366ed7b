// Imports arbitrary bytes as a scroll text (against the built-in font and a font with
// lower-case and Latin-1 glyphs) and as a glyph table for a small sheet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "assets/built_in_content.h"
#include "tools/import/content_import.h"

namespace {

// A 32x16 sheet of one opaque colour (small: it is decoded at every run): 8-bit grey,
// stored deflate blocks, no filter.
const std::vector<uint8_t>& sheetPng() {
  static const std::vector<uint8_t> png = [] {
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
      for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
    };
    auto chunk = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
      put32(out, uint32_t(data.size()));
      const size_t start = out.size();
      out.insert(out.end(), type, type + 4);
      out.insert(out.end(), data.begin(), data.end());
      uint32_t c = 0xffffffffu;
      for (size_t i = start; i < out.size(); ++i) {
        c ^= out[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      }
      put32(out, c ^ 0xffffffffu);
    };
    std::vector<uint8_t> raw;
    for (int y = 0; y < 16; ++y) {
      raw.push_back(0);
      raw.insert(raw.end(), 32, 200);
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
      a = (a + v) % 65521;
      b = (b + a) % 65521;
    }
    std::vector<uint8_t> z = {0x78, 0x01, 1, uint8_t(raw.size()), uint8_t(raw.size() >> 8),
                              uint8_t(~raw.size()), uint8_t(~raw.size() >> 8)};
    z.insert(z.end(), raw.begin(), raw.end());
    put32(z, b << 16 | a);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(out, "IHDR", {0, 0, 0, 32, 0, 0, 0, 16, 8, 0, 0, 0, 0});
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
  }();
  return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const assets::FontContent builtIn = assets::builtInContent().font;
  static const assets::FontContent latin = [] {
    base::Result<assets::FontContent> font =
        importFont(sheetPng(), "0 1 8 8 0 a\n8 1 8 8 0 \xC3\x89\n16 1 8 8 0 U+00FF\n24 1 8 8 0 ~");
    // A fuzzer that quietly lost this font would fuzz less than it says.
    if (!font) std::abort();
    return std::move(*font);
  }();
  const std::span<const uint8_t> bytes(data, size);
  (void)importText(bytes, builtIn);
  (void)importText(bytes, latin);
  (void)importFont(sheetPng(), std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
