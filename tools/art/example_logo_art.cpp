// The example intro's logo: "STARLIGHT" in serif capitals with a neon face, a
// dark rim and a soft glow, a line under it and a few sparkles, 480x200 with an
// alpha channel, written as PNG the way a user's drawing program would hand it
// over. It is narrower and shorter than the built-in logo, so the intro centres
// it, and its glow fades through every alpha, so the importer's rule for half-clear
// pixels decides where its edge lies.
#include "art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kW = 480, kH = 200;
const char* const kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;  // colour 0..255, alpha 0..1
};

struct Canvas {
  std::vector<Pixel> pixels = std::vector<Pixel>(kW * kH);
  // Paints `c` with coverage `alpha` over what is there.
  void over(int x, int y, float r, float g, float b, float alpha) {
    if (x < 0 || y < 0 || x >= kW || y >= kH || alpha <= 0.0f) return;
    Pixel& p = pixels[static_cast<size_t>(y) * kW + x];
    alpha = std::min(alpha, 1.0f);
    const float outA = alpha + p.a * (1.0f - alpha);
    p.r = (r * alpha + p.r * p.a * (1.0f - alpha)) / outA;
    p.g = (g * alpha + p.g * p.a * (1.0f - alpha)) / outA;
    p.b = (b * alpha + p.b * p.a * (1.0f - alpha)) / outA;
    p.a = outA;
  }
};

// Text stretched into the box [x0, x1) x [y0, y1), leaning `slant` pixels per
// row towards the top; 1 inside the letters.
std::vector<uint8_t> placeText(const char* font, const std::string& text, int pixelSize, int tracking, int x0,
                               int y0, int x1, int y1, float slant) {
  std::vector<uint8_t> mask(kW * kH, 0);
  const Coverage c = renderText(font, text, pixelSize, tracking);
  if (c.width == 0) return mask;
  for (int y = std::max(y0, 0); y < std::min(y1, kH); ++y) {
    for (int x = 0; x < kW; ++x) {
      float sum = 0;
      for (int s = 0; s < 16; ++s) {
        const float px = x + (s % 4 + 0.5f) / 4, py = y + (s / 4 + 0.5f) / 4;
        const float ux = px - x0 - slant * (y1 - py);
        sum += c.sample(ux / (x1 - x0) * c.width, (py - y0) / (y1 - y0) * c.height);
      }
      if (sum / 16 >= 0.5f) mask[static_cast<size_t>(y) * kW + x] = 1;
    }
  }
  return mask;
}

// A glow fading outwards from the mask over `radius` pixels, then a solid rim
// `rim` pixels wide, then the face: a cyan-white-magenta ramp down the letters,
// brighter towards their middle.
void paintNeon(Canvas& canvas, const std::vector<uint8_t>& mask, int top, int bottom, int rim, int radius) {
  const std::vector<float> outside = distanceTo(mask, kW, kH, true, radius + 1);
  const std::vector<float> inside = distanceTo(mask, kW, kH, false, 6);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      const float d = outside[i];
      if (d > 0.0f && d <= rim) {
        canvas.over(x, y, 28, 12, 70, 1.0f);
      } else if (d > rim && d <= radius) {
        const float t = 1.0f - (d - rim) / (radius - rim);
        canvas.over(x, y, 200, 70, 255, t * t);
      }
      if (!mask[i]) continue;
      const float t = std::clamp(static_cast<float>(y - top) / (bottom - top), 0.0f, 1.0f);
      float r, g, b;
      if (t < 0.5f) {
        const float u = t / 0.5f;
        r = 40 + 215 * u, g = 200 + 55 * u, b = 255;
      } else {
        const float u = (t - 0.5f) / 0.5f;
        r = 255, g = 255 - 175 * u, b = 255 - 60 * u;
      }
      const float depth = std::min(inside[i], 4.0f) / 4.0f;  // 0 at the edge, 1 inside
      const float shade = 0.6f + 0.4f * depth;
      canvas.over(x, y, r * shade, g * shade, b * shade, 1.0f);
    }
  }
}

// A four-pointed star whose arms fade out, with a soft halo.
void sparkle(Canvas& canvas, int cx, int cy, int arm) {
  for (int dy = -arm; dy <= arm; ++dy) {
    for (int dx = -arm; dx <= arm; ++dx) {
      const float ax = std::abs(dx) / static_cast<float>(arm), ay = std::abs(dy) / static_cast<float>(arm);
      const float cross = std::max(1.0f - ax - ay * 8.0f, 1.0f - ay - ax * 8.0f);
      const float halo = 0.6f * std::max(0.0f, 1.0f - std::sqrt(ax * ax + ay * ay) * 2.2f);
      const float a = std::max(cross, halo);
      if (a > 0.0f) canvas.over(cx + dx, cy + dy, 255, 250, 210, a);
    }
  }
}

}  // namespace

bool makeExampleLogo(const std::string& pngPath) {
  if (!openFont(kSerif) || !openFont(kSans)) {
    std::fprintf(stderr, "%s: cannot open (install fonts-dejavu-core)\n", kSerif);
    return false;
  }
  Canvas canvas;

  // The name, large, and a line with the subtitle under it.
  const std::vector<uint8_t> name = placeText(kSerif, "STARLIGHT", 200, 4, 28, 34, 452, 118, 0.12f);
  paintNeon(canvas, name, 34, 118, 2, 11);
  for (int x = 60; x < 420; ++x) {
    const float fade = std::min(1.0f, std::min(x - 60, 420 - x) / 40.0f);
    for (int y = 134; y < 138; ++y) canvas.over(x, y, 255, 200, 90, fade);
  }
  const std::vector<uint8_t> subtitle = placeText(kSans, "AN EXAMPLE INTRO", 120, 10, 120, 148, 360, 170, 0.0f);
  paintNeon(canvas, subtitle, 148, 170, 1, 5);

  sparkle(canvas, 36, 30, 16);
  sparkle(canvas, 446, 124, 12);
  sparkle(canvas, 240, 20, 9);
  sparkle(canvas, 96, 170, 7);

  // Black would read as see-through to the blend: the darkest opaque colour
  // stays a dark blue.
  std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
  for (size_t i = 0; i < canvas.pixels.size(); ++i) {
    const Pixel& p = canvas.pixels[i];
    auto q = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    rgba[i * 4 + 0] = q(p.r);
    rgba[i * 4 + 1] = q(p.g);
    rgba[i * 4 + 2] = std::max<uint8_t>(q(p.b), p.a > 0.0f ? 24 : 0);
    rgba[i * 4 + 3] = q(p.a * 255.0f);
  }
  return writeRgbaPng(pngPath, kW, kH, rgba);
}
