// A font from a PNG sheet and a glyph table. The table is the built-in one's layout,
// "x y w h yOffset", with a sixth column naming the character each glyph draws.
#include <algorithm>
#include <array>
#include <charconv>

#include "assets/built_in_content.h"
#include "assets/content.h"
#include "tools/import/content_import.h"
#include "tools/import/quantise.h"
#include "base/utf8.h"

namespace {

constexpr size_t kFontColours = 10;  // index 0, the black background, and 9 drawn colours
constexpr uint8_t kOpaqueAlpha = 128;

// The deepest row below the text line's top that a built-in glyph reaches (h + yOffset):
// a taller glyph would run off the wave's bottom turn. Worked out once.
int glyphDepthBound() {
  static const int deepest = [] {
    int rows = 0;
    for (const assets::GlyphRect& g : assets::builtInContent().font.glyphs) rows = std::max(rows, g.h + g.yOffset);
    return rows;
  }();
  return deepest;
}

// The sheet's pixels as palette indices (bottom row first) and its 10-colour palette;
// false when nothing in it would show.
bool quantiseSheet(const RgbaImage& image, assets::FontContent& font) {
  const size_t count = size_t(image.width) * size_t(image.height);
  std::vector<uint32_t> rgb(count);
  std::vector<uint32_t> drawn;
  for (size_t p = 0; p < count; ++p) {
    const uint8_t* px = &image.rgba[p * 4];
    // Transparent and black pixels are both the glyph's black background.
    rgb[p] = px[3] >= kOpaqueAlpha ? uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2] : 0;
    if (rgb[p] != 0) drawn.push_back(rgb[p]);
  }
  if (drawn.empty()) return false;
  const std::vector<uint32_t> palette = choosePalette(countColours(std::move(drawn)), kFontColours - 1);
  font.palette.assign(kFontColours * 3, 0);
  for (size_t k = 0; k < palette.size(); ++k) {
    font.palette[(k + 1) * 3 + 0] = uint8_t(palette[k]);
    font.palette[(k + 1) * 3 + 1] = uint8_t(palette[k] >> 8);
    font.palette[(k + 1) * 3 + 2] = uint8_t(palette[k] >> 16);
  }
  font.sheetWidth = image.width;
  font.sheetHeight = image.height;
  font.sheet.assign(count, 0);
  for (int32_t y = 0; y < image.height; ++y) {
    const size_t storedRow = size_t(image.height - 1 - y);
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t colour = rgb[size_t(y) * size_t(image.width) + size_t(x)];
      if (colour != 0) {
        font.sheet[storedRow * size_t(image.width) + size_t(x)] = uint8_t(nearestColour(palette, colour) + 1);
      }
    }
  }
  return true;
}

// The table's columns on one line, split at spaces and tabs, up to a '#' comment.
std::vector<std::string_view> splitColumns(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> columns;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) columns.push_back(line.substr(start, at - start));
  }
  return columns;
}

// A column as a reason quotes it, its control bytes and what is not UTF-8 shown as \xNN.
std::string quoted(std::string_view column) {
  std::string text = base::printableText(column);
  text.insert(text.begin(), '\'');
  text.push_back('\'');
  return text;
}

bool readNumber(std::string_view column, uint16_t& value) {
  unsigned parsed = 0;
  const auto [end, error] = std::from_chars(column.data(), column.data() + column.size(), parsed);
  if (error != std::errc() || end != column.data() + column.size() || parsed > 0xffff) return false;
  value = static_cast<uint16_t>(parsed);
  return true;
}

// The character column: the character itself, or U+ and 1..6 hex digits.
bool readCharacter(std::string_view column, uint32_t& codePoint) {
  if (column.size() > 2 && column[0] == 'U' && column[1] == '+') {
    const auto [end, error] = std::from_chars(column.data() + 2, column.data() + column.size(), codePoint, 16);
    return error == std::errc() && end == column.data() + column.size() && column.size() <= 8;
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(column.data()), column.size());
  return base::decodeUtf8(bytes, 0, codePoint) == column.size();
}

// One table line into a glyph of the sheet; the reason does not yet name the line.
base::Result<assets::GlyphRect> readGlyph(const std::vector<std::string_view>& columns, const assets::FontContent& font,
                                  int depthBound) {
  if (columns.size() != 6) {
    // A '#' or a space as the character starts a comment or vanishes: they are written U+XXXX.
    return base::refuse("expected 6 columns (x y w h yOffset character), found " + std::to_string(columns.size()) +
                              " (write '#' as U+0023 and the space as U+0020)");
  }
  std::array<uint16_t, 5> n{};
  for (size_t k = 0; k < 5; ++k) {
    if (!readNumber(columns[k], n[k])) return base::refuse(quoted(columns[k]) + " is not a number 0..65535");
  }
  uint32_t codePoint = 0;
  if (!readCharacter(columns[5], codePoint)) {
    return base::refuse(quoted(columns[5]) + " is not one character or U+XXXX");
  }
  if (codePoint > 0xff) {
    return base::refuse(base::describeCharacter(codePoint) + " is past U+00FF: the scroller draws single-byte (Latin-1) characters only");
  }
  if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0)) {
    return base::refuse(base::describeCharacter(codePoint) + " is a control character, which the scroller never draws");
  }
  const assets::GlyphRect glyph = {static_cast<uint8_t>(codePoint), n[0], n[1], n[2], n[3], n[4]};
  if (glyph.w < 1 || glyph.h < 1) return base::refuse("glyph has no width or no height");
  // y counts from 1 at the sheet's top row.
  if (glyph.y < 1 || glyph.x + glyph.w > font.sheetWidth || glyph.y + glyph.h - 1 > font.sheetHeight) {
    return base::refuse("glyph lies outside the " + std::to_string(font.sheetWidth) + "x" +
                              std::to_string(font.sheetHeight) + " sheet");
  }
  if (glyph.h + glyph.yOffset > depthBound) {
    return base::refuse("glyph reaches " + std::to_string(glyph.h + glyph.yOffset) +
                              " rows below the text line's top (h + yOffset); the most is " + std::to_string(depthBound));
  }
  return glyph;
}

base::Status readGlyphTable(std::string_view table, assets::FontContent& font) {
  if (table.size() >= 3 && table.substr(0, 3) == "\xEF\xBB\xBF") table.remove_prefix(3);  // a BOM
  const int depthBound = glyphDepthBound();
  std::array<int, 256> lineOf{};  // the line that gave each byte its glyph, 0 for none
  int line = 0;
  while (!table.empty()) {
    ++line;
    const size_t end = std::min(table.find('\n'), table.size());
    std::string_view text = table.substr(0, end);
    table.remove_prefix(std::min(end + 1, table.size()));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::vector<std::string_view> columns = splitColumns(text);
    if (columns.empty()) continue;
    const base::Result<assets::GlyphRect> read = readGlyph(columns, font, depthBound);
    if (!read) return base::refuse("glyph table line " + std::to_string(line) + ": " + read.reason());
    const assets::GlyphRect& glyph = *read;
    if (lineOf[glyph.character] != 0) {
      return base::refuse("glyph table line " + std::to_string(line) + ": " + base::describeCharacter(glyph.character) +
                                " already has a glyph on line " + std::to_string(lineOf[glyph.character]));
    }
    lineOf[glyph.character] = line;
    font.glyphs.push_back(glyph);
  }
  if (font.glyphs.empty()) return base::refuse("glyph table names no glyph");
  return {};
}

}  // namespace

base::Result<assets::FontContent> importFont(std::span<const uint8_t> png, std::string_view glyphTable) {
  const base::Result<RgbaImage> image = decodePng(png, {assets::kMaxFontSheetWidth, assets::kMaxFontSheetHeight, "font sheet"});
  if (!image) return base::refuse(image.reason());
  assets::FontContent made;
  if (!quantiseSheet(*image, made)) return base::refuse("font sheet is all black or transparent: no glyph would show");
  if (base::Status table = readGlyphTable(glyphTable, made); !table) return base::refuse(table.reason());
  return made;
}
