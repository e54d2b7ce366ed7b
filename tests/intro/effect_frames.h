// The later effects' pinned frames: a show of one scene of the effect with its own keys,
// the built-in scroller and the logo, at frame 150, well into the scene. Shared by the frame
// tests and the Windows check (effect_frames_main.cpp), which holds the Windows builds to
// the same pixels under Wine.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/content.h"
#include "assets/show.h"
#include "intro/intro.h"

namespace effect_frames {

constexpr int kFrame = 150;

struct PinnedFrame {
  assets::SceneEffect effect;
  const char* name;
  uint64_t hash;  // FNV-1a over all four bytes of every pixel, alpha included
};

inline constexpr PinnedFrame kPinned[] = {
    {assets::SceneEffect::kRasterBars, "rasterbars", 0x4db0b0af08f0f02dull},
    {assets::SceneEffect::kPlasma, "plasma", 0xe6ba6d34c1ba5564ull},
    {assets::SceneEffect::kVectorBalls, "vectorballs", 0x26d01d6f7468ddb6ull},
    {assets::SceneEffect::kRotozoom, "rotozoom", 0xe78874af022f7f66ull},
};

inline uint64_t frameHash(const uint8_t* pixels, size_t bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < bytes; ++i) {
    hash ^= pixels[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// Frame kFrame of the effect's show over content from start-up tick count 0; empty when the
// picture does not start.
inline std::vector<uint8_t> drawFrame(const assets::IntroContent& content, assets::SceneEffect effect) {
  assets::ShowContent show = assets::builtInShow(content);
  assets::SceneContent scene;
  scene.effect = effect;
  scene.frames = 400;
  scene.fade = assets::SceneFade::kCut;
  show.scenes = {scene};
  intro::Intro intro;
  if (!intro::startIntroPicture(intro, content, show, 0)) return {};
  const uint8_t* pixels = nullptr;
  for (int n = 0; n <= kFrame; ++n) pixels = intro::runFramePass(intro);
  if (pixels == nullptr) return {};
  return std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(intro.frame.width) * intro.frame.height * 4);
}

}  // namespace effect_frames
