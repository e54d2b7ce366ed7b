// The scroll font: 47 bold glyphs, each stretched to fill its rectangle of the
// sheet, shaded through the ten font colours with an outline and a gradient
// that runs down the text line, so neighbouring glyphs share their bands. The
// full font (every printable Latin-1 character) is drawn from the same 47 and
// the same shading, for texts that need more than they have.
#include "art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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


// The full font: every printable character of Latin-1 in the scroll font's style. Its sheet
// starts with the built-in sheet, so the 47 glyphs keep their pixels and their rectangles;
// the lower-case letters share the letters' rectangles (the built-in letters are lower-case
// forms), the accented capitals their lower-case forms, and the rest are drawn below.

constexpr int kFormSize = 200;  // pixels per em the forms are rendered at
constexpr int kLineRows = 54;   // the deepest a built-in glyph reaches
// Line rows (boundaries between rows) where the built-in letters put the ascender, the
// x-height, the baseline and the descender.
constexpr float kAscenderRow = 1, kXHeightRow = 13, kBaseRow = 39, kDescenderRow = 52;
constexpr int kAccentBottomRow = 11;  // two rows of air above the x-height letters

// Where the font's own ascender, x-height and descender lie, in rendered pixels from the
// baseline, and how many sheet columns a rendered pixel is worth.
struct LineMap {
  float ascender = 0, xHeight = 0, descender = 0;
  float columnsPerPixel = 0;

  // The line row a height above the baseline lands on, the built-in letters' proportions.
  float rowOf(float above) const {
    if (above >= xHeight) return kXHeightRow - (above - xHeight) / (ascender - xHeight) * (kXHeightRow - kAscenderRow);
    if (above >= 0) return kBaseRow - above / xHeight * (kBaseRow - kXHeightRow);
    return kBaseRow - above / descender * (kDescenderRow - kBaseRow);
  }
  float aboveOf(float row) const {
    if (row <= kXHeightRow) return xHeight + (kXHeightRow - row) / (kXHeightRow - kAscenderRow) * (ascender - xHeight);
    if (row <= kBaseRow) return (kBaseRow - row) / (kBaseRow - kXHeightRow) * xHeight;
    return -(row - kBaseRow) / (kDescenderRow - kBaseRow) * descender;
  }
};

// A glyph being drawn: a mask on the whole text line, kLineRows tall.
struct LineMask {
  int w = 0;
  std::vector<uint8_t> ink;
  explicit LineMask(int width) : w(width), ink(static_cast<size_t>(width) * kLineRows, 0) {}
  uint8_t& at(int x, int row) { return ink[static_cast<size_t>(row) * w + x]; }
  uint8_t at(int x, int row) const { return ink[static_cast<size_t>(row) * w + x]; }
};

// A drawn glyph of the full font: shaded pixels and where it sits on the line.
struct FullGlyph {
  int w = 0, h = 0, yOffset = 0;
  std::vector<uint8_t> pixels;  // w * h, top row first
};

// Stamps a rendered form at its place on the line: rows through the map, columns by the
// map's scale from column x0. A form taller than the line is squeezed into rows 1..53.
void stampOnLine(const Coverage& form, const LineMap& map, LineMask& mask, float x0) {
  constexpr int kSub = 4;
  const float top = map.rowOf(static_cast<float>(form.baselineRow));
  const float bottom = map.rowOf(static_cast<float>(form.baselineRow - form.height));
  const float fitTop = std::max(top, 1.0f), fitBottom = std::min(bottom, kLineRows - 1.0f);
  const float squeeze = (fitBottom - fitTop) / (bottom - top);
  const int r0 = static_cast<int>(std::floor(fitTop)), r1 = static_cast<int>(std::ceil(fitBottom));
  const int c0 = static_cast<int>(std::floor(x0));
  const int c1 = static_cast<int>(std::ceil(x0 + form.width * map.columnsPerPixel));
  for (int row = std::max(r0, 1); row < std::min(r1, kLineRows - 1); ++row) {
    for (int x = std::max(c0, 1); x < std::min(c1, mask.w - 1); ++x) {
      float sum = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        const float fitted = row + (sy + 0.5f) / kSub;
        const float srcY = form.baselineRow - map.aboveOf(top + (fitted - fitTop) / squeeze);
        for (int sx = 0; sx < kSub; ++sx) {
          const float u = (x + (sx + 0.5f) / kSub - x0) / map.columnsPerPixel;
          sum += form.sample(u, srcY);
        }
      }
      if (sum / (kSub * kSub) >= kInkThreshold) mask.at(x, row) = 1;
    }
  }
}

// Stamps an accent into the band above the x-height letters, centred on column centre.
void stampAccent(const Coverage& accent, const LineMap& map, LineMask& mask, float centre) {
  constexpr int kSub = 4;
  const float rowsPerPixel = (kXHeightRow - kAscenderRow) / (map.ascender - map.xHeight);
  const float rows = std::min(accent.height * rowsPerPixel, kAccentBottomRow - 2.0f);
  const float top = kAccentBottomRow - rows, wide = accent.width * map.columnsPerPixel;
  const float x0 = centre - wide / 2;
  for (int row = static_cast<int>(std::floor(top)); row < kAccentBottomRow; ++row) {
    for (int x = std::max(static_cast<int>(std::floor(x0)), 1); x < std::min(static_cast<int>(std::ceil(x0 + wide)), mask.w - 1); ++x) {
      float sum = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx)
          sum += accent.sample((x + (sx + 0.5f) / kSub - x0) / wide * accent.width,
                               (row + (sy + 0.5f) / kSub - top) / rows * accent.height);
      if (sum / (kSub * kSub) >= kInkThreshold) mask.at(x, row) = 1;
    }
  }
}

// Crops a line mask to its ink, one row of background above and below, and shades it as the
// built-in glyphs are shaded.
FullGlyph finish(const LineMask& mask) {
  int top = kLineRows, bottom = -1;
  for (int row = 0; row < kLineRows; ++row)
    for (int x = 0; x < mask.w; ++x)
      if (mask.at(x, row)) {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
  FullGlyph g;
  g.w = mask.w;
  if (bottom < 0) {  // a blank glyph: a space that is not the space byte
    g.h = 1;
    g.pixels.assign(static_cast<size_t>(g.w), 0);
    return g;
  }
  g.yOffset = top - 1;
  g.h = bottom - top + 3;
  std::vector<uint8_t> cut(static_cast<size_t>(g.w) * g.h);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) cut[static_cast<size_t>(y) * g.w + x] = mask.at(x, g.yOffset + y);
  g.pixels.assign(cut.size(), 0);
  shadeGlyph(cut, g.w, g.h, g.yOffset, g.pixels);
  return g;
}

FullGlyph renderedGlyph(uint32_t code, const LineMap& map) {
  const Coverage form = renderCharacter(kFont, code, kFormSize);
  LineMask mask(static_cast<int>(std::ceil(form.width * map.columnsPerPixel)) + 2);
  stampOnLine(form, map, mask, 1);
  return finish(mask);
}

// A built-in letter with a mark over it (or a cedilla under it): the letter's own ink, so
// the body of é is the pixels of e.
FullGlyph markedGlyph(const Glyph& body, const std::vector<uint8_t>& drawn, uint32_t mark, const LineMap& map,
                      bool dotless) {
  const Coverage accent = renderCharacter(kFont, mark, kFormSize);
  const bool below = mark == 0xb8;
  const int accentW = static_cast<int>(std::ceil(accent.width * map.columnsPerPixel));
  const int w = std::max(body.w, accentW + 2);
  const int dx = (w - body.w) / 2;
  LineMask mask(w);
  int left = w, right = -1;
  for (int y = 0; y < body.h; ++y) {
    const int row = body.yOffset + y;
    if (dotless && row < kXHeightRow - 1) continue;  // the dot of the i gives way to the mark
    for (int x = 0; x < body.w; ++x) {
      if (!drawn[static_cast<size_t>(y) * body.w + x]) continue;
      mask.at(dx + x, row) = 1;
      left = std::min(left, dx + x);
      right = std::max(right, dx + x);
    }
  }
  const float centre = (left + right + 1) / 2.0f;
  if (below) {
    stampOnLine(accent, map, mask, centre - accentW / 2.0f);
  } else {
    stampAccent(accent, map, mask, centre);
  }
  return finish(mask);
}

// How each character of the full font is drawn.
struct Form {
  uint32_t code;
  char base;      // a built-in letter it is drawn over, or 0 for a form of its own
  uint32_t mark;  // the mark drawn over (or under) the letter
};

constexpr uint32_t kGrave = 0x60, kAcute = 0xb4, kCircumflex = 0x2c6, kTilde = 0x2dc, kDiaeresis = 0xa8,
                   kRing = 0x2da, kCedilla = 0xb8;

std::vector<Form> fullFontForms() {
  std::vector<Form> forms;
  for (uint32_t c : std::u32string(U"#$%&*+-;<=>@[]^_`{|}~")) forms.push_back({c, 0, 0});
  forms.push_back({0xa0, 0, 0});  // the no-break space: a blank glyph a space wide
  for (uint32_t c = 0xa1; c <= 0xbf; ++c)
    if (c != 0xad) forms.push_back({c, 0, 0});  // the soft hyphen shares the hyphen
  forms.push_back({0xd7, 0, 0});
  forms.push_back({0xdf, 0, 0});
  const struct {
    char base;
    uint32_t first;
    std::vector<uint32_t> marks;
  } marked[] = {{'A', 0xe0, {kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing}},
                {'C', 0xe7, {kCedilla}},
                {'E', 0xe8, {kGrave, kAcute, kCircumflex, kDiaeresis}},
                {'I', 0xec, {kGrave, kAcute, kCircumflex, kDiaeresis}},
                {'N', 0xf1, {kTilde}},
                {'O', 0xf2, {kGrave, kAcute, kCircumflex, kTilde, kDiaeresis}},
                {'U', 0xf9, {kGrave, kAcute, kCircumflex, kDiaeresis}},
                {'Y', 0xfd, {kAcute}},
                {'Y', 0xff, {kDiaeresis}}};
  for (const auto& letter : marked)
    for (size_t k = 0; k < letter.marks.size(); ++k)
      forms.push_back({letter.first + static_cast<uint32_t>(k), letter.base, letter.marks[k]});
  for (uint32_t c : {0xe6u, 0xf0u, 0xf7u, 0xf8u, 0xfeu}) forms.push_back({c, 0, 0});
  std::sort(forms.begin(), forms.end(), [](const Form& a, const Form& b) { return a.code < b.code; });
  return forms;
}

// The sheet row of a built-in glyph's character, or -1.
int builtInRow(uint32_t c) {
  static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!.,'\"?:()/\\";
  if (c == 0 || c > 0x7f) return -1;
  const char* at = std::strchr(kChars, static_cast<int>(c));
  return at ? static_cast<int>(at - kChars) : -1;
}

bool makeFullFont(const std::string& assetsDir, const std::string& previewDir, const std::vector<Glyph>& glyphs,
                  const std::vector<std::vector<uint8_t>>& drawn, const std::vector<uint8_t>& builtInSheet) {
  LineMap map;
  const Coverage x = renderText(kFont, "x", kFormSize), b = renderText(kFont, "b", kFormSize);
  const Coverage p = renderText(kFont, "p", kFormSize), o = renderText(kFont, "o", kFormSize);
  map.xHeight = static_cast<float>(x.baselineRow);
  map.ascender = static_cast<float>(b.baselineRow);
  map.descender = static_cast<float>(p.height - p.baselineRow);
  map.columnsPerPixel = (glyphs[builtInRow('O')].w - 2.0f) / o.width;

  // Each new glyph drawn, then laid out in shelves below the built-in sheet.
  const std::vector<Form> forms = fullFontForms();
  std::vector<FullGlyph> made;
  for (const Form& f : forms) {
    if (f.code == 0xa0) {
      LineMask blank(18);  // advances 20 pixels, as a space does
      made.push_back(finish(blank));
    } else if (f.base) {
      const int row = builtInRow(static_cast<uint8_t>(f.base));
      made.push_back(markedGlyph(glyphs[row], drawn[row], f.mark, map, f.base == 'I'));
    } else {
      made.push_back(renderedGlyph(f.code, map));
    }
  }
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  int cursorX = 0, shelfTop = kSheetH, shelfH = 0;
  for (const FullGlyph& g : made) {
    if (cursorX + g.w > kSheetW) {
      cursorX = 0;
      shelfTop += shelfH + 1;
      shelfH = 0;
    }
    places.push_back({cursorX, shelfTop});
    cursorX += g.w + 1;
    shelfH = std::max(shelfH, g.h);
  }
  const int sheetH = (shelfTop + shelfH + 7) / 8 * 8;
  std::vector<uint8_t> sheet(static_cast<size_t>(kSheetW) * sheetH, 0);
  std::copy(builtInSheet.begin(), builtInSheet.end(), sheet.begin());
  for (size_t n = 0; n < made.size(); ++n)
    for (int y = 0; y < made[n].h; ++y)
      for (int x = 0; x < made[n].w; ++x)
        sheet[static_cast<size_t>(places[n].y + y) * kSheetW + places[n].x + x] =
            made[n].pixels[static_cast<size_t>(y) * made[n].w + x];

  // The table: every printable character, in code order, with the rectangle it draws.
  struct Row {
    int x, y, w, h, yOffset;
  };
  std::vector<Row> byCode(256, Row{-1, 0, 0, 0, 0});
  for (int row = 0; row < 47; ++row) {
    const Glyph& g = glyphs[row];
    byCode[static_cast<uint8_t>("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!.,'\"?:()/\\"[row])] = {g.x, g.y, g.w, g.h, g.yOffset};
  }
  for (size_t n = 0; n < forms.size(); ++n)
    byCode[forms[n].code] = {places[n].x, places[n].y + 1, made[n].w, made[n].h, made[n].yOffset};
  for (int c = 'a'; c <= 'z'; ++c) byCode[c] = byCode[c - 0x20];
  for (int c = 0xc0; c <= 0xde; ++c)
    if (c != 0xd7) byCode[c] = byCode[c + 0x20];
  byCode[0xad] = byCode['-'];

  std::ostringstream table;
  table << "# The full built-in font: where each glyph lies in full_font_sheet.bmp and where it sits on\n"
           "# the text line: x, y (1 + top row, counted from the top), w, h, yOffset, and the\n"
           "# character's code (Latin-1). Drawn by tools/art with the built-in font's 47 glyphs.\n";
  int count = 0;
  for (int c = 0x21; c <= 0xff; ++c) {
    const Row& r = byCode[static_cast<size_t>(c)];
    if (c >= 0x7f && c < 0xa0) continue;
    if (r.x < 0) {
      std::fprintf(stderr, "full font: no glyph for 0x%02x\n", c);
      return false;
    }
    char line[80];
    std::snprintf(line, sizeof line, "%3d %3d %3d %3d %3d %3d  # U+%04X\n", r.x, r.y, r.w, r.h, r.yOffset, c, c);
    table << line;
    ++count;
  }
  std::vector<Rgb> palette(kPalette, kPalette + 10);
  if (!writeIndexedBmp(assetsDir + "/full_font_sheet.bmp", kSheetW, sheetH, sheet, palette)) return false;
  std::ofstream out(assetsDir + "/full_glyph_table.txt", std::ios::binary);
  out << table.str();
  if (!out.flush()) return false;

  if (!previewDir.empty()) {
    // The sheet, then sample lines laid out as the scroller lays them (advance = width + 2).
    const char* const lines[] = {"Greetings - to you & me @ the party #1!", "a+b=c; [x] {y} <z> ~_^`|*%$",
                                 "\xc0 bient\xf4t, \xe7" "a va? S\xfc\xdf & \xf1o\xf1o \xa9 \xbd \xb0",
                                 "\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xaa\xab\xac\xae\xaf\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbe\xbf",
                                 "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff\xd7"};
    const int picW = 1400, picH = sheetH + 5 * 60 + 16;
    std::vector<Rgb> pic(static_cast<size_t>(picW) * picH, Rgb{40, 40, 40});
    for (int y = 0; y < sheetH; ++y)
      for (int x = 0; x < kSheetW; ++x) pic[static_cast<size_t>(y) * picW + x] = kPalette[sheet[static_cast<size_t>(y) * kSheetW + x]];
    int top = sheetH + 8;
    for (const char* text : lines) {
      int cursor = 4;
      for (const char* c = text; *c; ++c) {
        const Row& r = byCode[static_cast<uint8_t>(*c)];
        if (*c == ' ' || r.x < 0) {
          cursor += 20;
          continue;
        }
        for (int y = 0; y < r.h; ++y)
          for (int x = 0; x < r.w && cursor + x < picW; ++x)
            pic[static_cast<size_t>(top + r.yOffset + y) * picW + cursor + x] =
                kPalette[sheet[static_cast<size_t>(r.y - 1 + y) * kSheetW + r.x + x]];
        cursor += r.w + 2;
      }
      top += 60;
    }
    writeRgbBmp(previewDir + "/full_font_preview.bmp", picW, picH, pic);
  }
  std::printf("full font: %d characters, %zu glyphs of its own, sheet 320x%d\n", count, made.size(), sheetH);
  return true;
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
  if (!makeFullFont(assetsDir, previewDir, glyphs, drawn, sheet)) return false;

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
