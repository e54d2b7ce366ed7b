#include <gtest/gtest.h>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "tests/import/png_writer.h"
#include "tools/import/content_import.h"

namespace {

// A logo's colour (0xRRGGBB) at a pixel counted from the top, as the blend would see it.
uint32_t colourAt(const assets::LogoContent& logo, int32_t x, int32_t yFromTop) {
  const size_t index = logo.image[size_t(logo.height - 1 - yFromTop) * size_t(logo.width) + size_t(x)];
  const uint8_t* bgr = &logo.palette[index * 3];
  return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
}

base::Result<ImportedLogo> import(const RgbaImage& picture, const LogoOptions& options = {}) {
  return importLogo(png_writer::rgba(picture), options);
}

RgbaImage picture(int32_t w, int32_t h, const std::vector<uint32_t>& rgbaPixels) {
  RgbaImage image{w, h, {}};
  for (uint32_t p : rgbaPixels) {
    for (int s = 24; s >= 0; s -= 8) image.rgba.push_back(uint8_t(p >> s));
  }
  return image;
}

// The built-in logo drawn into a PNG (black as transparent) comes back as the same picture:
// every pixel the same colour, the palette its own, nothing lost.
TEST(LogoImport, BuiltInLogoComesBackAsTheSamePicture) {
  const assets::LogoContent builtIn = assets::builtInContent().logo;
  RgbaImage image{builtIn.width, builtIn.height, {}};
  for (int32_t y = 0; y < builtIn.height; ++y) {
    for (int32_t x = 0; x < builtIn.width; ++x) {
      const uint32_t rgb = colourAt(builtIn, x, y);
      image.rgba.insert(image.rgba.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(rgb ? 255 : 0)});
    }
  }
  const base::Result<ImportedLogo> imported = import(image);
  ASSERT_TRUE(imported) << imported.reason();
  const assets::LogoContent& logo = imported->logo;
  const LogoReport& report = imported->report;
  assets::IntroContent content = assets::builtInContent();
  content.logo = logo;
  const base::Status checked = assets::checkIntroContent(content);
  ASSERT_TRUE(checked) << checked.reason();
  ASSERT_EQ(logo.width, builtIn.width);
  ASSERT_EQ(logo.height, builtIn.height);
  for (int32_t y = 0; y < builtIn.height; ++y) {
    for (int32_t x = 0; x < builtIn.width; ++x) {
      ASSERT_EQ(colourAt(logo, x, y), colourAt(builtIn, x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(report.meanError, 0.0);
  EXPECT_EQ(report.maxError, 0.0);
  EXPECT_GT(report.colours, 100);
}

// What shows and what does not: alpha from 128 up by default; with a key, only the key
// colour is transparent, whatever the alpha says. An opaque black pixel must still show, so
// it takes the nearest colour the blend draws.
TEST(LogoImport, TransparencyByAlphaOrKeyAndNoOpaqueBlack) {
  const RgbaImage image = picture(5, 1, {0xff000080, 0x00ff007f, 0x000000ff, 0x123456ff, 0x12345600});
  struct Case {
    const char* what;
    std::optional<uint32_t> key;
    std::vector<uint32_t> colours;  // 0xRRGGBB per pixel as drawn; 0 is transparent
  };
  const Case cases[] = {
      {"by alpha", std::nullopt, {0xff0000, 0, 0x010101, 0x123456, 0}},
      {"by key", 0x123456, {0xff0000, 0x00ff00, 0x010101, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::Result<ImportedLogo> imported = import(image, LogoOptions{c.key});
    ASSERT_TRUE(imported) << imported.reason();
    const assets::LogoContent& logo = imported->logo;
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(colourAt(logo, x, 0), c.colours[size_t(x)]) << x;
      // Index 0 is the one transparent entry; no drawn pixel lands on a black entry.
      EXPECT_EQ(logo.image[size_t(x)] == 0, c.colours[size_t(x)] == 0) << x;
    }
  }
}

// A picture of many colours is cut down to 255 drawn colours, none black, with a small
// error, and to the same bytes on every platform (the hash pins the quantiser's choices).
TEST(LogoImport, ManyColoursQuantiseDeterministicallyWithSmallError) {
  RgbaImage image{320, 100, {}};
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      image.rgba.insert(image.rgba.end(), {uint8_t(x * 255 / 319), uint8_t(y * 255 / 99), uint8_t((x + y) % 256), 255});
    }
  }
  const base::Result<ImportedLogo> imported = import(image);
  ASSERT_TRUE(imported) << imported.reason();
  const assets::LogoContent& logo = imported->logo;
  const LogoReport& report = imported->report;
  EXPECT_EQ(report.colours, 255);
  EXPECT_EQ(logo.palette.size(), 256u * 3);
  for (size_t k = 1; k < 256; ++k) {
    EXPECT_NE(logo.palette[k * 3] | logo.palette[k * 3 + 1] | logo.palette[k * 3 + 2], 0) << k;
  }
  for (uint8_t index : logo.image) ASSERT_NE(index, 0);
  EXPECT_GT(report.meanError, 0.0);
  EXPECT_LT(report.meanError, 7.0);
  EXPECT_LT(report.maxError, 16.0);
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the image and the palette
  for (uint8_t b : logo.image) hash = (hash ^ b) * 1099511628211ull;
  for (uint8_t b : logo.palette) hash = (hash ^ b) * 1099511628211ull;
  EXPECT_EQ(hash, 0xea2eda6d2442e032u) << std::hex << hash;
}

TEST(LogoImport, RefusesWhatCannotBeALogo) {
  struct Case {
    RgbaImage picture;
    LogoOptions options;
    const char* reason;
  };
  for (const Case& c : {Case{picture(2, 1, {0x11223300, 0x4455667f}), {}, "logo is fully transparent: nothing would show"},
                        Case{picture(1, 1, {0x112233ff}), LogoOptions{0x112233}, "logo is all key colour: nothing would show"},
                        Case{RgbaImage{641, 1, std::vector<uint8_t>(641 * 4, 255)}, {}, "logo is 641x1, larger than 640x300"}}) {
    const base::Result<ImportedLogo> imported = import(c.picture, c.options);
    EXPECT_FALSE(imported);
    EXPECT_EQ(imported.reason(), c.reason);
  }
}

TEST(LogoImport, ReadsTheKeyColour) {
  struct Case {
    const char* text;
    std::optional<uint32_t> key;
  };
  for (const Case& c : {Case{"ff00A0", 0xff00a0}, Case{"#000001", 0x000001}, Case{"ff00a", std::nullopt},
                        Case{"ff00a00", std::nullopt}, Case{"gg0000", std::nullopt}, Case{"", std::nullopt}}) {
    const base::Result<uint32_t> key = parseLogoKey(c.text);
    EXPECT_EQ(key.ok(), c.key.has_value()) << c.text;
    if (key) EXPECT_EQ(*key, c.key) << c.text;
    else EXPECT_EQ(key.reason(), "the key colour must be six hex digits RRGGBB") << c.text;
  }
}

}  // namespace
