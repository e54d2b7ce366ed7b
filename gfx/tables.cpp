#include "gfx/tables.h"

#include <cmath>
#include <numbers>

#include "gfx/assets.h"

namespace {

std::array<int32_t, kSineTableSize> makeSineTable() {
  std::array<int32_t, kSineTableSize> table{};
  for (int i = 0; i < kSineTableSize; ++i) {
    double turn = 2.0 * std::numbers::pi * static_cast<double>(i) / kSineTableSize;
    table[i] = static_cast<int32_t>(kSineAmplitude * std::sin(turn));  // truncates toward zero
  }
  return table;
}

constexpr std::array<GradientColour, kGradientTableSize> makeGradientTable() {
  constexpr int kRun = 50;
  std::array<GradientColour, kGradientTableSize> table{};
  for (int n = 0; n < kGradientTableSize; ++n) {
    auto f = static_cast<uint8_t>(255 * (n % kRun) / kRun);
    auto rise = f;
    auto fall = static_cast<uint8_t>(255 - f);
    switch (n / kRun) {
      case 0: table[n] = {fall, rise, 0}; break;    // red -> green
      case 1: table[n] = {rise, 255, 0}; break;     // green -> yellow
      case 2: table[n] = {fall, fall, rise}; break; // yellow -> blue
      case 3: table[n] = {rise, 0, 255}; break;     // blue -> magenta
      default: table[n] = {255, 0, fall}; break;    // magenta -> red
    }
  }
  return table;
}

// The C runtime's generator state: starts at 1 as if srand(1) had been called.
uint32_t randState = 1;

}  // namespace

const std::array<int32_t, kSineTableSize> SineTable = makeSineTable();
constinit const std::array<GradientColour, kGradientTableSize> GradientTable = makeGradientTable();

int32_t RowOffsetTable[kRowOffsetRows][kRowOffsetColumns];
uint32_t DepthShadeTable[kDeepestStar + 1];
int32_t randomCursor = 0;

void buildRowOffsetTable() {
  for (int r = 0; r < kRowOffsetRows; ++r) {
    for (int k = 0; k < kRowOffsetColumns; ++k) RowOffsetTable[r][k] = r * k;
  }
}

void buildDepthShadeTable() {
  // The constant is single precision on purpose: 1.2749999761581421 rather than
  // 1.275 decides the shade at several depths (z 40 and 41 among them).
  const float kShadeStep = 1.275f;
  const double step = kShadeStep;
  DepthShadeTable[0] = 0;
  for (int z = 1; z <= kDeepestStar; ++z) {
    double a = kDeepestStar - z;
    auto bright = static_cast<uint32_t>(a * step + step);
    auto blue = static_cast<uint32_t>(a * step + 1.0);
    DepthShadeTable[z] = bright * 65536 + bright * 256 + blue;
  }
}

int32_t tableRandom(int32_t n) {
  randomCursor += 1;
  if (randomCursor >= kRandomTableSize || randomCursor < 0) randomCursor = 0;
  return static_cast<int32_t>(static_cast<int64_t>(n) * RandomTable[randomCursor] / 1000);
}

int32_t randomMod(int32_t n) {
  randState = randState * 214013u + 2531011u;
  auto value = static_cast<int32_t>((randState >> 16) & 0x7FFF);
  return value % n;
}

void resetRandomMod() { randState = 1; }
