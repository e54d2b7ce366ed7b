// Draws the later effects' pinned frames and compares them with the pins, one line each:
// the Windows builds run it under Wine (scripts/ci.d/50-windows.sh), where the unit tests
// do not run. Exit status 1 when a frame differs or the picture does not start.
#include <cinttypes>
#include <cstdio>

#include "assets/built_in_content.h"
#include "tests/intro/effect_frames.h"

int main() {
  const assets::IntroContent content = assets::builtInContent();
  int status = 0;
  for (const effect_frames::PinnedFrame& pinned : effect_frames::kPinned) {
    const std::vector<uint8_t> frame = effect_frames::drawFrame(content, pinned.effect);
    if (frame.empty()) {
      std::printf("%s: the picture did not start\n", pinned.name);
      status = 1;
      continue;
    }
    const uint64_t hash = effect_frames::frameHash(frame.data(), frame.size());
    const bool same = hash == pinned.hash;
    std::printf("%s frame %d: 0x%016" PRIx64 "%s\n", pinned.name, effect_frames::kFrame, hash, same ? "" : " (differs from the pinned one)");
    if (!same) status = 1;
  }
  return status;
}
