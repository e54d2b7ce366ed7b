#include "intro/show_flashes.h"

#include <cstdio>
#include <string>

#include "gfx/flash_meter.h"
#include "intro/intro.h"

namespace intro {

namespace {

constexpr int64_t kFramesPerSecond = 60;

std::string failureText(const gfx::FlashFailure& failure) {
  const int64_t hundredths = failure.frame * 100 / kFramesPerSecond;
  char text[200];
  std::snprintf(
      text, sizeof text,
      "flashes more than %d times a second at %lld.%02lld s (frame %lld): %s in the %dx%d area at "
      "%d,%d",
      int{gfx::kFlashesAllowed}, static_cast<long long>(hundredths / 100),
      static_cast<long long>(hundredths % 100), static_cast<long long>(failure.frame),
      failure.kind == gfx::FlashKind::kRed ? "saturated red flashes" : "brightness flashes",
      int{gfx::kFlashWindowWidth}, int{gfx::kFlashWindowHeight}, int{failure.windowX},
      int{failure.windowY});
  return text;
}

}  // namespace

int64_t flashCheckFrames(const assets::ShowContent& show) {
  int64_t frames = 0;
  for (const assets::SceneContent& scene : show.scenes) {
    frames += scene.frames;
    if (frames >= kFlashCheckMostFrames) return kFlashCheckMostFrames;
  }
  return frames;
}

base::Result<int64_t> checkShowFlashes(const assets::IntroContent& content,
                                       const assets::ShowContent& show, uint32_t tickCountMs) {
  if (const base::Status checked = assets::checkIntroContent(content); !checked)
    return base::refuse(checked.reason());
  if (const base::Status checked = assets::checkShowContent(show); !checked)
    return base::refuse(checked.reason());
  Intro picture;
  if (!startIntroPicture(picture, content, show, tickCountMs))
    return base::refuse("out of memory for the picture surfaces");
  gfx::FlashMeter meter;
  const int64_t frames = flashCheckFrames(show);
  for (int64_t frame = 0; frame < frames; ++frame) {
    const uint8_t* pixels = runFramePass(picture);
    if (pixels == nullptr) return base::refuse("out of memory for the picture surfaces");
    if (!meter.addFrame(pixels)) return base::refuse(failureText(meter.failure()));
  }
  return frames;
}

}  // namespace intro
