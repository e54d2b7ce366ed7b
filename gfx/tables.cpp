#include "gfx/tables.h"

#include <cmath>
#include <numbers>

namespace gfx {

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

}  // namespace

const std::array<int32_t, kSineTableSize> SineTable = makeSineTable();
constinit const std::array<GradientColour, kGradientTableSize> GradientTable = makeGradientTable();

uint32_t DepthShadeTable[kDeepestStar + 1];

void buildStarfieldTables() {
  // The guard of a function-local static: built by the first caller, waited for by any
  // other that comes meanwhile.
  static const bool built = [] {
    buildDepthShadeTable();
    return true;
  }();
  (void)built;
}

}  // namespace gfx
