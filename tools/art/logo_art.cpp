// The logo: the name "QUORREL" in large chrome letters with a bevel, an
// extruded body, a drop shadow and a glow, and "CRACKTRO" under it in gold.
// It is painted in true colour and then reduced to 254 palette colours, every
// one of them used; index 0 stays black, the transparent background, and so
// does index 255. Shadows are kept off pure black, which would turn clear.
#include "art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

constexpr int kW = 640, kH = 300;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Colour {
  float r, g, b;
};
Colour mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Colour scale(Colour a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// A colour ramp through evenly spaced stops.
Colour ramp(const std::vector<Colour>& stops, float t) {
  t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(stops.size() - 1);
  const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
  return mix(stops[i], stops[i + 1], t - static_cast<float>(i));
}

struct Layer {
  std::vector<uint8_t> mask;  // 1 inside the letters
  int top = 0, bottom = 0;    // rows of the letters' ink
};

// Stretches text into the box [x0, x1) x [y0, y1) with a slant (pixels of
// shift per row, leaning right towards the top).
Layer placeText(const std::string& text, int tracking, int x0, int y0, int x1, int y1, float slant) {
  Layer layer;
  layer.mask.assign(kW * kH, 0);
  layer.top = y0;
  layer.bottom = y1;
  const Coverage c = renderText(kFont, text, 260, tracking);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0 - 40; x < x1 + 40; ++x) {
      if (x < 0 || x >= kW) continue;
      float sum = 0;
      for (int s = 0; s < 16; ++s) {
        const float px = x + (s % 4 + 0.5f) / 4, py = y + (s / 4 + 0.5f) / 4;
        const float ux = px - x0 - slant * (y1 - py);
        sum += c.sample(ux / (x1 - x0) * c.width, (py - y0) / (y1 - y0) * c.height);
      }
      if (sum / 16 >= 0.5f) layer.mask[static_cast<size_t>(y) * kW + x] = 1;
    }
  }
  return layer;
}

struct Style {
  std::vector<Colour> faceTop;     // face ramp above the horizon line
  std::vector<Colour> faceBottom;  // and below it
  float horizon;                   // 0..1 of the letter height
  Colour bodyNear, bodyFar;        // extruded sides, front to back
  int depth;                       // extrusion in pixels
  Colour glow;                     // glow next to the letters
};

struct Canvas {
  std::vector<Colour> colour = std::vector<Colour>(kW * kH, Colour{0, 0, 0});
  std::vector<uint8_t> opaque = std::vector<uint8_t>(kW * kH, 0);
  void put(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    colour[static_cast<size_t>(y) * kW + x] = c;
    opaque[static_cast<size_t>(y) * kW + x] = 1;
  }
};

void paintWord(const Layer& word, const Style& style, Canvas& canvas) {
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < kW && y < kH && word.mask[static_cast<size_t>(y) * kW + x]; };

  // Extruded body: the letters pushed back down and to the right, darker the
  // further back; everything it covers is the word's silhouette.
  std::vector<uint8_t> body(kW * kH, 0);
  std::vector<int> bodyStep(kW * kH, 0);
  for (int k = style.depth; k >= 1; --k) {
    const int dx = (k * 3 + 2) / 4, dy = k;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (in(x - dx, y - dy)) {
          body[static_cast<size_t>(y) * kW + x] = 1;
          bodyStep[static_cast<size_t>(y) * kW + x] = k;
        }
  }
  std::vector<uint8_t> silhouette(kW * kH, 0);
  for (size_t i = 0; i < silhouette.size(); ++i) silhouette[i] = body[i] || word.mask[i];

  // Glow: a rim round the silhouette fading from the glow colour to a dark
  // tint (never black, which would be clear).
  constexpr int kGlow = 7;
  const std::vector<float> outside = distanceTo(silhouette, kW, kH, true, kGlow + 1);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float d = outside[static_cast<size_t>(y) * kW + x];
      if (d <= 0.0f || d > kGlow) continue;
      const float t = std::pow(1.0f - (d - 1.0f) / kGlow, 1.6f);
      canvas.put(x, y, mix(Colour{14, 6, 30}, style.glow, t));
    }
  }

  // Body with a little light on the edges facing up-left.
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      if (!body[i] || word.mask[i]) continue;
      Colour c = mix(style.bodyNear, style.bodyFar, static_cast<float>(bodyStep[i] - 1) / style.depth);
      if (!body[i - kW] || !body[i - 1]) c = mix(c, style.bodyNear, 0.5f);
      canvas.put(x, y, c);
    }
  }

  // Face: a bevel from the distance to the edge, lit from the upper left,
  // over a chrome ramp that breaks at the horizon line.
  constexpr int kBevel = 6;
  const std::vector<float> inside = distanceTo(word.mask, kW, kH, false, kBevel + 2);
  // The height of the bevel, softened twice with a 3x3 box so the slopes of
  // diagonal edges do not step.
  std::vector<float> bevel(kW * kH, 0.0f);
  for (size_t i = 0; i < bevel.size(); ++i)
    if (word.mask[i]) bevel[i] = std::min(inside[i], static_cast<float>(kBevel)) / kBevel;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> soft(bevel.size(), 0.0f);
    for (int y = 1; y < kH - 1; ++y)
      for (int x = 1; x < kW - 1; ++x) {
        float sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += bevel[static_cast<size_t>(y + dy) * kW + x + dx];
        soft[static_cast<size_t>(y) * kW + x] = sum / 9;
      }
    bevel.swap(soft);
  }
  auto height = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return 0.0f;
    return bevel[static_cast<size_t>(y) * kW + x];
  };
  const float lx = -0.55f, ly = -0.65f, lz = 0.52f;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (!in(x, y)) continue;
      const float gx = (height(x + 1, y) - height(x - 1, y)) * kBevel * 0.5f;
      const float gy = (height(x, y + 1) - height(x, y - 1)) * kBevel * 0.5f;
      const float nx = -gx, ny = -gy, nz = 1.2f;
      const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      const float diffuse = (nx * lx + ny * ly + nz * lz) / len;
      const float t = static_cast<float>(y - word.top) / (word.bottom - word.top);
      Colour face = t < style.horizon ? ramp(style.faceTop, t / style.horizon)
                                      : ramp(style.faceBottom, (t - style.horizon) / (1 - style.horizon));
      float light = 0.35f + 1.15f * std::max(diffuse, 0.0f);
      const float edge = inside[static_cast<size_t>(y) * kW + x];
      if (edge <= 1.0f) light *= 0.55f;  // a dark line round the face
      face = scale(face, light);
      // Specular glint on the most lit slopes.
      const float specular = std::pow(std::max(diffuse - 0.55f, 0.0f) / 0.45f, 3.0f);
      face = mix(face, Colour{255, 255, 255}, std::min(specular, 1.0f) * 0.8f);
      canvas.put(x, y, face);
    }
  }
}

// A four-pointed sparkle centred on (cx, cy).
void sparkle(Canvas& canvas, int cx, int cy, int arm) {
  for (int d = -arm; d <= arm; ++d) {
    const float t = 1.0f - std::abs(d) / static_cast<float>(arm + 1);
    const Colour c = mix(Colour{120, 140, 255}, Colour{255, 255, 255}, t * t);
    canvas.put(cx + d, cy, c);
    canvas.put(cx, cy + d, c);
    if (std::abs(d) <= arm / 3) {
      canvas.put(cx + d, cy + d, c);
      canvas.put(cx + d, cy - d, c);
    }
  }
}

uint32_t pack(const Rgb& c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

Rgb toRgb(Colour c) {
  auto q = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  Rgb out{q(c.r), q(c.g), q(c.b)};
  if (out.r == 0 && out.g == 0 && out.b == 0) out.b = 1;  // black would turn clear
  return out;
}

// Reduces the picture's colours to `count` palette entries with k-means over
// the weighted distinct colours, then makes sure every entry is used.
std::vector<Rgb> reduceColours(const std::vector<Rgb>& pixels, int count, std::vector<int>& assignment) {
  std::map<uint32_t, int> histogram;
  for (const Rgb& c : pixels) ++histogram[pack(c)];
  std::vector<std::array<float, 3>> colours;
  std::vector<float> weight;
  for (auto& [key, n] : histogram) {
    colours.push_back({static_cast<float>(key >> 16), static_cast<float>((key >> 8) & 255), static_cast<float>(key & 255)});
    weight.push_back(static_cast<float>(n));
  }
  const size_t n = colours.size();
  if (n < static_cast<size_t>(count)) return {};

  // Start from colours spread evenly through a brightness ordering.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const auto& x = colours[a];
    const auto& y = colours[b];
    return x[0] * 3 + x[1] * 6 + x[2] < y[0] * 3 + y[1] * 6 + y[2];
  });
  std::vector<std::array<float, 3>> centre(count);
  for (int k = 0; k < count; ++k) centre[k] = colours[order[(static_cast<size_t>(k) * 2 + 1) * n / (2 * count)]];

  std::vector<int> nearest(n, 0);
  auto distance = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr * 0.3f + dg * dg * 0.59f + db * db * 0.11f;
  };
  for (int pass = 0; pass < 24; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      float best = 1e30f;
      for (int k = 0; k < count; ++k) {
        const float d = distance(colours[i], centre[k]);
        if (d < best) {
          best = d;
          nearest[i] = k;
        }
      }
    }
    std::vector<std::array<double, 4>> sum(count, {0, 0, 0, 0});
    for (size_t i = 0; i < n; ++i) {
      auto& s = sum[nearest[i]];
      for (int ch = 0; ch < 3; ++ch) s[ch] += colours[i][ch] * weight[i];
      s[3] += weight[i];
    }
    for (int k = 0; k < count; ++k) {
      if (sum[k][3] > 0) {
        for (int ch = 0; ch < 3; ++ch) centre[k][ch] = static_cast<float>(sum[k][ch] / sum[k][3]);
        continue;
      }
      // An empty entry takes over the colour that fits its entry worst.
      size_t worst = 0;
      float worstD = -1;
      for (size_t i = 0; i < n; ++i) {
        const float d = distance(colours[i], centre[nearest[i]]);
        if (d > worstD) {
          worstD = d;
          worst = i;
        }
      }
      centre[k] = colours[worst];
      nearest[worst] = k;
    }
  }

  std::vector<Rgb> palette(count);
  for (int k = 0; k < count; ++k) palette[k] = toRgb({centre[k][0], centre[k][1], centre[k][2]});
  std::map<uint32_t, int> entryOf;
  for (size_t i = 0; i < n; ++i) {
    const auto& c = colours[i];
    entryOf[(static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | static_cast<uint32_t>(c[2])] = nearest[i];
  }
  assignment.resize(pixels.size());
  for (size_t p = 0; p < pixels.size(); ++p) assignment[p] = entryOf[pack(pixels[p])];
  return palette;
}

void blendPreview(const std::vector<uint8_t>& image, const std::vector<Rgb>& palette, const std::string& path) {
  // A busy, colourful background like the effects the logo floats over.
  const int picH = 480;
  std::vector<Rgb> pic(static_cast<size_t>(kW) * picH);
  for (int y = 0; y < picH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float a = x * 0.02f + y * 0.013f, b = x * 0.011f - y * 0.027f;
      Rgb d{static_cast<uint8_t>(128 + 127 * std::sin(a)), static_cast<uint8_t>(128 + 127 * std::sin(b + 2)),
            static_cast<uint8_t>(128 + 127 * std::sin(a + b + 4))};
      if (x > 320) d = Rgb{0, 0, 0};
      if (x > 320 && ((x * 7 + y * 13) % 97 == 0)) d = Rgb{255, 255, 255};
      pic[static_cast<size_t>(y) * kW + x] = d;
    }
  }
  // Alpha 230 for colours, 0 for black, blended the way the picture engine
  // does, with the logo at the middle of its bob (its top row 20 rows above
  // the screen).
  const int top = -20;
  for (int y = -top; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const Rgb& s = palette[image[static_cast<size_t>(y) * kW + x]];
      const int a = (s.r | s.g | s.b) ? 230 : 0;
      Rgb& d = pic[static_cast<size_t>(y + top) * kW + x];
      d.r = static_cast<uint8_t>((s.r * a + d.r * (255 - a)) >> 8);
      d.g = static_cast<uint8_t>((s.g * a + d.g * (255 - a)) >> 8);
      d.b = static_cast<uint8_t>((s.b * a + d.b * (255 - a)) >> 8);
    }
  }
  writeRgbBmp(path, kW, picH, pic);
}

}  // namespace

bool makeLogo(const std::string& assetsDir, const std::string& previewDir) {
  if (!openFont(kFont)) {
    std::fprintf(stderr, "%s: cannot open (install fonts-dejavu-core)\n", kFont);
    return false;
  }
  Canvas canvas;

  const Style chrome{{{20, 40, 130}, {70, 120, 230}, {190, 225, 255}, {245, 250, 255}},
                     {{70, 35, 20}, {170, 90, 30}, {255, 190, 70}, {255, 245, 190}},
                     0.52f,
                     {90, 40, 170},
                     {22, 8, 50},
                     14,
                     {150, 90, 255}};
  const Style gold{{{120, 40, 10}, {230, 120, 20}, {255, 220, 80}},
                   {{255, 240, 150}, {240, 150, 30}, {170, 60, 10}},
                   0.45f,
                   {150, 30, 60},
                   {40, 6, 24},
                   7,
                   {255, 90, 60}};

  // The logo bobs so far up that its top 45 rows sometimes leave the screen:
  // everything it shows lies below them.
  const Layer quorrel = placeText("QUORREL", 6, 26, 60, 596, 208, 0.18f);
  paintWord(quorrel, chrome, canvas);
  const Layer cracktro = placeText("CRACKTRO", 14, 138, 228, 488, 280, 0.18f);
  paintWord(cracktro, gold, canvas);
  sparkle(canvas, 72, 72, 14);
  sparkle(canvas, 457, 68, 10);
  sparkle(canvas, 482, 236, 8);

  std::vector<Rgb> opaquePixels;
  std::vector<size_t> where;
  for (size_t i = 0; i < canvas.opaque.size(); ++i) {
    if (!canvas.opaque[i]) continue;
    opaquePixels.push_back(toRgb(canvas.colour[i]));
    where.push_back(i);
  }
  std::vector<int> assignment;
  const std::vector<Rgb> reduced = reduceColours(opaquePixels, 254, assignment);
  if (reduced.empty()) {
    std::fprintf(stderr, "logo: too few colours to fill the palette\n");
    return false;
  }
  std::vector<Rgb> palette(256, Rgb{0, 0, 0});
  std::copy(reduced.begin(), reduced.end(), palette.begin() + 1);
  std::vector<uint8_t> image(kW * kH, 0);
  std::vector<int> used(256, 0);
  for (size_t p = 0; p < where.size(); ++p) {
    image[where[p]] = static_cast<uint8_t>(assignment[p] + 1);
    ++used[assignment[p] + 1];
  }
  for (int k = 1; k < 255; ++k) {
    if (!used[k]) {
      std::fprintf(stderr, "logo: palette entry %d unused\n", k);
      return false;
    }
  }
  if (!writeIndexedBmp(assetsDir + "/logo.bmp", kW, kH, image, palette)) return false;
  if (!previewDir.empty()) blendPreview(image, palette, previewDir + "/logo_preview.bmp");
  return true;
}
