// The scroll font: 47 bold glyphs, each stretched to fill its rectangle of the
// sheet, shaded through the ten font colours with an outline and a gradient
// that runs down the text line, so neighbouring glyphs share their bands.
#include "art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr int kSheetW = 320, kSheetH = 256;
constexpr int kBaselineRow = 40;  // text line row of the baseline
// Coverage that counts as ink; a little under half thickens the strokes.
constexpr float kInkThreshold = 0.4f;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Ten colours, B, G, R as the sheet stores them, given here as R, G, B.
const Rgb kPalette[10] = {{0, 0, 0},     {0, 0, 198},   {99, 0, 198},  {0, 198, 0},  {206, 206, 0},
                          {198, 99, 0},  {198, 0, 0},   {16, 189, 0},  {8, 189, 0},  {8, 198, 0}};

struct Glyph {
  int x, y, w, h, yOffset;
};

bool readGlyphTable(const std::string& path, std::vector<Glyph>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    Glyph g{};
    if (fields >> g.x >> g.y >> g.w >> g.h >> g.yOffset) out.push_back(g);
  }
  return out.size() == 47;
}

// What each glyph row draws: lower-case forms for the letters.
char formOf(int row) {
  static const char kForms[] = "0123456789abcdefghijklmnopqrstuvwxyz!.,'\"?:()/\\";
  return kForms[row];
}

// Glyphs that hang below the baseline keep the baseline where the text line
// has it, so their bodies line up with the x-height letters.
bool keepsBaseline(char form) { return form == 'g' || form == 'p' || form == 'q' || form == 'y' || form == 'j'; }

// Fills mask (w x h) with the form stretched into the inner box [x0, x1) x [y0, y1).
void stampForm(const Coverage& src, int baselineInBox, bool splitAtBaseline, std::vector<uint8_t>& mask,
               int w, int x0, int y0, int x1, int y1) {
  constexpr int kSub = 4;
  const int boxW = x1 - x0, boxH = y1 - y0;
  for (int ty = 0; ty < boxH; ++ty) {
    for (int tx = 0; tx < boxW; ++tx) {
      float sum = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const float u = (tx + (sx + 0.5f) / kSub) / boxW;
          const float v = ty + (sy + 0.5f) / kSub;
          float srcY;
          if (splitAtBaseline) {
            if (v < baselineInBox)
              srcY = v / baselineInBox * src.baselineRow;
            else
              srcY = src.baselineRow + (v - baselineInBox) / (boxH - baselineInBox) * (src.height - src.baselineRow);
          } else {
            srcY = v / boxH * src.height;
          }
          sum += src.sample(u * src.width, srcY);
        }
      }
      const int x = x0 + tx, y = y0 + ty;
      // Only the inner box of the rectangle takes ink: a pixel of background
      // all round keeps neighbouring rectangles, which may share a column, apart.
      if (x < 1 || y < 1 || x >= w - 1 || y >= static_cast<int>(mask.size()) / w - 1) continue;
      if (sum / (kSub * kSub) >= kInkThreshold) mask[static_cast<size_t>(y) * w + x] = 1;
    }
  }
}

// Colour of a face pixel by its place on the text line: the four greens at
// the top of the tall letters, then yellow, orange and red down to the
// baseline and purple below it. Neighbouring colours meet in an ordered dither.
uint8_t faceColour(int x, int lineRow) {
  struct Stop {
    int row;
    uint8_t index;
  };
  static const Stop kStops[] = {{1, 3}, {4, 9}, {7, 8}, {10, 7}, {16, 4}, {27, 5}, {36, 6}, {46, 2}};
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int count = static_cast<int>(sizeof kStops / sizeof kStops[0]);
  if (lineRow <= kStops[0].row) return kStops[0].index;
  for (int k = 1; k < count; ++k) {
    if (lineRow > kStops[k].row) continue;
    const float t = static_cast<float>(lineRow - kStops[k - 1].row) / (kStops[k].row - kStops[k - 1].row);
    const float threshold = (kBayer[lineRow & 3][x & 3] + 0.5f) / 16.0f;
    return t > threshold ? kStops[k].index : kStops[k - 1].index;
  }
  return kStops[count - 1].index;
}

// Shades one glyph mask: a blue outline round the face colours.
void shadeGlyph(const std::vector<uint8_t>& mask, int w, int h, int yOffset, std::vector<uint8_t>& out) {
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask[static_cast<size_t>(y) * w + x]; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t index = 0;
      if (in(x, y)) {
        const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
        index = edge ? 1 : faceColour(x, yOffset + y);
      }
      out[static_cast<size_t>(y) * w + x] = index;
    }
  }
}

std::vector<uint8_t> drawGlyph(int row, const Glyph& g) {
  std::vector<uint8_t> mask(static_cast<size_t>(g.w) * g.h, 0);
  const char form = formOf(row);
  if (form == '"' || form == '\'') {
    const Coverage mark = renderText(kFont, "'", 200);
    stampForm(mark, 0, false, mask, g.w, 1, 1, 9, g.h - 1);
    if (form == '"') stampForm(mark, 0, false, mask, g.w, 13, 1, 21, g.h - 1);
  } else {
    const Coverage shape = renderText(kFont, std::string(1, form), 200);
    const int baselineInBox = kBaselineRow - g.yOffset - 1;
    stampForm(shape, baselineInBox, keepsBaseline(form), mask, g.w, 1, 1, g.w - 1, g.h - 1);
    // Thin tips (the corners of x) fall below half a pixel and leave the
    // glyph short of its box: stretch it by the shortfall and cut the tips.
    int left = g.w, right = -1, top = g.h, bottom = -1;
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (mask[static_cast<size_t>(y) * g.w + x]) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    const int dl = left - 1, dr = g.w - 2 - right, dt = top - 1, db = g.h - 2 - bottom;
    if (dl > 0 || dr > 0 || dt > 0 || db > 0) {
      std::fill(mask.begin(), mask.end(), 0);
      stampForm(shape, baselineInBox + std::max(dt, 0), keepsBaseline(form), mask, g.w, 1 - std::max(dl, 0),
                1 - std::max(dt, 0), g.w - 1 + std::max(dr, 0), g.h - 1 + std::max(db, 0));
    }
  }
  std::vector<uint8_t> shaded(mask.size(), 0);
  shadeGlyph(mask, g.w, g.h, g.yOffset, shaded);
  return shaded;
}

// Lays a sample line out the way the scroller does (advance = width + 2,
// 20 for a space) so the preview shows the glyphs side by side.
void previewLine(const std::string& text, const std::vector<Glyph>& glyphs,
                 const std::vector<std::vector<uint8_t>>& drawn, std::vector<Rgb>& pic, int picW, int top) {
  static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!.,'\"?:()/\\";
  int cursor = 4;
  for (char c : text) {
    const char* at = std::strchr(kChars, c);
    if (c == ' ' || !at || c == 0) {
      cursor += 22;
      continue;
    }
    const int row = static_cast<int>(at - kChars);
    const Glyph& g = glyphs[row];
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w && cursor + x < picW; ++x)
        pic[static_cast<size_t>(top + g.yOffset + y) * picW + cursor + x] = kPalette[drawn[row][static_cast<size_t>(y) * g.w + x]];
    cursor += g.w + 2;
  }
}

}  // namespace

bool makeFontSheet(const std::string& assetsDir, const std::string& previewDir) {
  std::vector<Glyph> glyphs;
  if (!readGlyphTable(assetsDir + "/glyph_table.txt", glyphs)) {
    std::fprintf(stderr, "glyph_table.txt: expected 47 rows of x y w h yOffset\n");
    return false;
  }
  if (!openFont(kFont)) {
    std::fprintf(stderr, "%s: cannot open (install fonts-dejavu-core)\n", kFont);
    return false;
  }

  std::vector<uint8_t> sheet(kSheetW * kSheetH, 0);
  std::vector<int> owner(kSheetW * kSheetH, -1);
  std::vector<std::vector<uint8_t>> drawn;
  for (int row = 0; row < 47; ++row) {
    const Glyph& g = glyphs[row];
    if (g.y < 1 || g.y + g.h - 1 > kSheetH || g.x + g.w > kSheetW) {
      std::fprintf(stderr, "glyph %d lies outside the sheet\n", row);
      return false;
    }
    drawn.push_back(drawGlyph(row, g));
    for (int y = 0; y < g.h; ++y) {
      for (int x = 0; x < g.w; ++x) {
        const size_t at = static_cast<size_t>(g.y - 1 + y) * kSheetW + g.x + x;
        const uint8_t v = drawn.back()[static_cast<size_t>(y) * g.w + x];
        // Rectangles may overlap (the apostrophe is part of the double
        // quote): the overlap must agree, which the background margin ensures.
        if (owner[at] >= 0 && sheet[at] != v) {
          std::fprintf(stderr, "glyphs %d and %d disagree at (%d, %d)\n", owner[at], row, g.x + x, g.y - 1 + y);
          return false;
        }
        owner[at] = row;
        sheet[at] = v;
      }
    }
  }

  std::vector<Rgb> palette(kPalette, kPalette + 10);
  if (!writeIndexedBmp(assetsDir + "/font_sheet.bmp", kSheetW, kSheetH, sheet, palette)) return false;

  if (!previewDir.empty()) {
    const int picW = 1000, picH = 256 + 4 * 64 + 16;
    std::vector<Rgb> pic(static_cast<size_t>(picW) * picH, Rgb{40, 40, 40});
    for (int y = 0; y < kSheetH; ++y)
      for (int x = 0; x < kSheetW; ++x) pic[static_cast<size_t>(y) * picW + x] = kPalette[sheet[static_cast<size_t>(y) * kSheetW + x]];
    previewLine("0123456789 ABCDEFGHIJKLM", glyphs, drawn, pic, picW, 256 + 8);
    previewLine("NOPQRSTUVWXYZ !.,'\"?:()/\\", glyphs, drawn, pic, picW, 256 + 72);
    previewLine("THE QUICK BROWN FOX JUMPS OVER", glyphs, drawn, pic, picW, 256 + 136);
    previewLine("HELLO, WORLD! \"JAZZY\" (QUIRKY)?", glyphs, drawn, pic, picW, 256 + 200);
    writeRgbBmp(previewDir + "/font_preview.bmp", picW, picH, pic);
  }
  return true;
}
