#include "art_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/png/png_encoder.h"

namespace {

FT_Library library = nullptr;
std::map<std::string, FT_Face> faces;

FT_Face face(const std::string& path) {
  auto found = faces.find(path);
  if (found != faces.end()) return found->second;
  if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face f = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &f) != 0) return nullptr;
  faces[path] = f;
  return f;
}

void put16(std::FILE* f, uint32_t v) {
  std::fputc(v & 0xFF, f);
  std::fputc((v >> 8) & 0xFF, f);
}
void put32(std::FILE* f, uint32_t v) {
  put16(f, v & 0xFFFF);
  put16(f, v >> 16);
}

void writeHeader(std::FILE* f, int width, int height, int bits, uint32_t colours, uint32_t dataBytes) {
  const uint32_t dataOffset = 14 + 40 + colours * 4;
  std::fputc('B', f);
  std::fputc('M', f);
  put32(f, dataOffset + dataBytes);
  put32(f, 0);
  put32(f, dataOffset);
  put32(f, 40);
  put32(f, static_cast<uint32_t>(width));
  put32(f, static_cast<uint32_t>(height));  // positive: bottom row first
  put16(f, 1);
  put16(f, static_cast<uint32_t>(bits));
  put32(f, 0);  // uncompressed
  put32(f, dataBytes);
  put32(f, 2835);
  put32(f, 2835);
  put32(f, colours);
  put32(f, 0);
}

}  // namespace

float Coverage::sample(float x, float y) const {
  const float fx = x - 0.5f, fy = y - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float ax = fx - x0, ay = fy - y0;
  return (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
         (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
}

bool openFont(const std::string& path) { return face(path) != nullptr; }

void closeFonts() {
  for (auto& [path, f] : faces) FT_Done_Face(f);
  faces.clear();
  if (library) FT_Done_FreeType(library);
  library = nullptr;
}

namespace {

Coverage renderCodePoints(const std::string& fontPath, const std::vector<uint32_t>& text, int pixelSize,
                          int tracking) {
  Coverage out;
  FT_Face f = face(fontPath);
  if (!f || FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize)) != 0) return out;

  // Lay the characters out on a canvas big enough for any of them, then crop.
  const int ascent = pixelSize * 2, canvasH = pixelSize * 3;
  const int canvasW = pixelSize * (static_cast<int>(text.size()) + 2);
  std::vector<float> canvas(static_cast<size_t>(canvasW) * canvasH, 0.0f);
  int penX = pixelSize / 2;
  for (uint32_t c : text) {
    if (FT_Load_Char(f, c, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bm = f->glyph->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = penX + f->glyph->bitmap_left + static_cast<int>(col);
        const int y = ascent - f->glyph->bitmap_top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= canvasW || y >= canvasH) continue;
        float& v = canvas[static_cast<size_t>(y) * canvasW + x];
        v = std::max(v, bm.buffer[row * bm.pitch + col] / 255.0f);
      }
    }
    penX += static_cast<int>(f->glyph->advance.x >> 6) + tracking;
  }

  int left = canvasW, right = -1, top = canvasH, bottom = -1;
  for (int y = 0; y < canvasH; ++y) {
    for (int x = 0; x < canvasW; ++x) {
      if (canvas[static_cast<size_t>(y) * canvasW + x] >= 0.5f) {  // where the ink is solid
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) return out;
  out.width = right - left + 1;
  out.height = bottom - top + 1;
  out.baselineRow = ascent - top;
  out.value.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.value[static_cast<size_t>(y) * out.width + x] = canvas[static_cast<size_t>(y + top) * canvasW + x + left];
  return out;
}

}  // namespace

Coverage renderText(const std::string& fontPath, const std::string& text, int pixelSize, int tracking) {
  std::vector<uint32_t> codes;
  for (char c : text) codes.push_back(static_cast<unsigned char>(c));
  return renderCodePoints(fontPath, codes, pixelSize, tracking);
}

Coverage renderCharacter(const std::string& fontPath, uint32_t codePoint, int pixelSize) {
  return renderCodePoints(fontPath, {codePoint}, pixelSize, 0);
}

bool writeIndexedBmp(const std::string& path, int width, int height, const std::vector<uint8_t>& topFirst,
                     const std::vector<Rgb>& palette) {
  if (width % 4 != 0) return false;  // rows would need padding
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  writeHeader(f, width, height, 8, static_cast<uint32_t>(palette.size()), static_cast<uint32_t>(width * height));
  for (const Rgb& c : palette) {
    std::fputc(c.b, f);
    std::fputc(c.g, f);
    std::fputc(c.r, f);
    std::fputc(0, f);
  }
  for (int y = height - 1; y >= 0; --y)
    std::fwrite(topFirst.data() + static_cast<size_t>(y) * width, 1, static_cast<size_t>(width), f);
  return std::fclose(f) == 0;
}

bool writeRgbBmp(const std::string& path, int width, int height, const std::vector<Rgb>& topFirst) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const int stride = (width * 3 + 3) / 4 * 4;
  writeHeader(f, width, height, 24, 0, static_cast<uint32_t>(stride * height));
  std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgb& c = topFirst[static_cast<size_t>(y) * width + x];
      row[x * 3] = c.b;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.r;
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // The strongest compression keeps the committed pictures small.
  return writePngFile(path, {rgba, width, height, PngPixels::kRgba, 9});
}

std::vector<float> distanceTo(const std::vector<uint8_t>& inside, int width, int height, bool target,
                              int radius) {
  std::vector<float> out(static_cast<size_t>(width) * height, static_cast<float>(radius));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((inside[static_cast<size_t>(y) * width + x] != 0) == target) {
        out[static_cast<size_t>(y) * width + x] = 0.0f;
        continue;
      }
      float best = static_cast<float>(radius) * radius;
      for (int dy = -radius; dy <= radius; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= height || dy * dy >= best) continue;
        for (int dx = -radius; dx <= radius; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= width) continue;
          const float d2 = static_cast<float>(dx * dx + dy * dy);
          if (d2 < best && (inside[static_cast<size_t>(yy) * width + xx] != 0) == target) best = d2;
        }
      }
      out[static_cast<size_t>(y) * width + x] = std::sqrt(best);
    }
  }
  return out;
}
