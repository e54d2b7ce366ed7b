#include "intro/intro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/show.h"
#include "gfx/random.h"
#include "gfx/rotozoom.h"
#include "gfx/starfield.h"
#include "gfx/surface.h"
#include "gfx/tables.h"
#include "gfx/trails.h"
#include "tests/assets/tiny_content.h"
#include "tests/intro/effect_frames.h"
#include "tools/capture/png_writer.h"

namespace {

constexpr int kFrameBytes = 640 * 480 * 4;

// The built-in show, made once for every test that starts a picture.
const assets::IntroContent& builtIn() {
  static const assets::IntroContent content = assets::builtInContent();
  return content;
}

// Runs passes in order as a frame loop does, counting frames, and lets a test look at
// each frame a pass returns.
class FrameRun {
 public:
  explicit FrameRun(intro::Intro& intro) : intro_(intro) {}
  void runTo(int lastFrame) {
    while (frame <= lastFrame) {
      const uint8_t* pixels = intro::runFramePass(intro_);
      ASSERT_NE(pixels, nullptr) << "frame " << frame;
      if (onFrame) onFrame(frame, pixels);
      ++frame;
    }
  }
  int frame = 0;
  std::function<void(int, const uint8_t*)> onFrame;

 private:
  intro::Intro& intro_;
};

int32_t entry(int32_t index) { return gfx::RandomTable[index % gfx::kRandomTableSize]; }

// Checks an emitter's Lissajous motion fields against five table entries from first on.
void expectLissajousFrom(const gfx::TrailEmitter& e, int32_t first, int emitter) {
  EXPECT_EQ(e.speedX, 2 * entry(first) / 1000 + 1) << "emitter " << emitter;
  EXPECT_EQ(e.speedY, 2 * entry(first + 1) / 1000 + 1) << "emitter " << emitter;
  EXPECT_EQ(e.phaseX, 400 * entry(first + 2) / 1000) << "emitter " << emitter;
  EXPECT_EQ(e.phaseY, 400 * entry(first + 3) / 1000) << "emitter " << emitter;
  EXPECT_EQ(e.colourIndex, 250 * entry(first + 4) / 1000) << "emitter " << emitter;
}

// Checks an emitter's fly-out fields against four table entries from first on.
void expectFlyOutFrom(const gfx::TrailEmitter& e, int32_t first, int emitter) {
  bool sideEdge = entry(first) >= 500;
  bool nearEdge = entry(first + 1) >= 500;
  if (sideEdge) {
    EXPECT_EQ(e.speedX, nearEdge ? 0 : 640) << "emitter " << emitter;
    EXPECT_EQ(e.speedY, 480 * entry(first + 2) / 1000) << "emitter " << emitter;
  } else {
    EXPECT_EQ(e.speedY, nearEdge ? 0 : 480) << "emitter " << emitter;
    EXPECT_EQ(e.speedX, 640 * entry(first + 2) / 1000) << "emitter " << emitter;
  }
  EXPECT_EQ(e.phaseX, 100 * entry(first + 3) / 1000) << "emitter " << emitter;
}

uint32_t pixelAt(const uint8_t* pixels, int x, int y) {
  uint32_t v;
  std::memcpy(&v, pixels + (y * 640 + x) * 4, 4);
  return v;
}

// FNV-1a over all four bytes of every pixel, alpha included.
uint64_t frameHash(const uint8_t* pixels) {
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < kFrameBytes; ++i) {
    hash ^= pixels[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// Stars whose 2x2 block shows one unchanged depth shade in the presented frame.
int visibleStarBlocks(const intro::Intro& intro, const uint8_t* pixels) {
  int count = 0;
  for (const gfx::Star& star : intro.stars) {
    if (star.screenX < 1 || star.screenX > 638 || star.screenY < 0 || star.screenY > 478) continue;
    uint32_t v = pixelAt(pixels, star.screenX, star.screenY);
    if (v == 0 || v != pixelAt(pixels, star.screenX + 1, star.screenY + 1)) continue;
    for (int z = 1; z <= gfx::kDeepestStar; ++z) {
      if (gfx::DepthShadeTable[z] == v) {
        ++count;
        break;
      }
    }
  }
  return count;
}

TEST(IntroStartUp, CreatesTheSurfacesAndStartsTheFirstSceneAtFullColour) {
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, builtIn(), 123));
  EXPECT_EQ(intro.frame.width, 640);
  EXPECT_EQ(intro.frame.height, 480);
  EXPECT_EQ(intro.sceneMode, intro::EffectMode::kLissajousTrails);
  EXPECT_EQ(intro.pendingMode, intro::EffectMode::kNone);
  EXPECT_EQ(intro.sceneFrame, 0);
  EXPECT_EQ(intro.scrollers[0].scroller.wavePhase, 25);
  EXPECT_EQ(intro.scrollers[0].scroller.scrollX, -640);
  // Five entries per emitter, in emitter order, starting with the one after the seed.
  for (int k = 0; k < gfx::kEmitterCount; ++k) expectLissajousFrom(intro.emitters[k], 124 + 5 * k, k);
  EXPECT_EQ(intro.random.randomCursor, (123 + 250) % gfx::kRandomTableSize);

  FrameRun frames(intro);
  frames.runTo(0);
  for (const gfx::TrailEmitter& e : intro.emitters) {
    const gfx::GradientColour& colour = gfx::GradientTable[e.colourIndex];
    EXPECT_EQ(e.points[0].r, colour.r);
    EXPECT_EQ(e.points[0].g, colour.g);
    EXPECT_EQ(e.points[0].b, colour.b);
  }
  EXPECT_EQ(intro.centreX, 320);
  EXPECT_EQ(intro.centreY, 290);
}

TEST(IntroStartUp, TickCountWrapsIntoTheRandomTable) {
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, builtIn(), 4294967295u));  // 4294967295 mod 500 = 295
  for (int k = 0; k < gfx::kEmitterCount; ++k) expectLissajousFrom(intro.emitters[k], 296 + 5 * k, k);
}

// A picture whose start-up did not succeed draws nothing and moves nothing on: its passes
// return no frame, and the loop around them goes on taking the user's doings.
TEST(IntroStartUp, PassesBeforeStartUpReturnNoFrame) {
  intro::Intro intro;
  EXPECT_EQ(intro::runFramePass(intro), nullptr);
  EXPECT_EQ(intro::runFramePass(intro), nullptr);
  EXPECT_EQ(intro.sceneFrame, 0);
  EXPECT_EQ(intro.logoPhase, 25);
  EXPECT_TRUE(intro.scrollers.empty());
}

// The picture takes whatever content it is handed: a small one of its own runs through
// every scene, and content that fails its checks starts nothing.
TEST(IntroStartUp, RunsAnyContentThatPassesItsChecks) {
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, tinyContent(), 9));
  EXPECT_EQ(intro.logo.image.width, 3);
  EXPECT_EQ(intro.logo.image.height, 2);
  EXPECT_EQ(intro.logo.runs.height(), 2);  // found with the image, not left empty
  ASSERT_EQ(intro.glyphImages.size(), 2u);
  EXPECT_EQ(intro.scrollers[0].line.glyphs.size(), 4u);
  FrameRun frames(intro);
  frames.runTo(1250);  // every pass returns a frame

  assets::IntroContent bad = tinyContent();
  bad.font.glyphs[0].w = 60;  // past the sheet's right edge
  EXPECT_FALSE(intro::startIntroPicture(intro, bad, 9));
  EXPECT_FALSE(intro.started);
  EXPECT_TRUE(intro.glyphImages.empty());
  EXPECT_EQ(intro::runFramePass(intro), nullptr);
}

TEST(IntroTimeline, ScenesTakeTurnsEveryFourHundredFrames) {
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, builtIn(), 0));
  FrameRun frames(intro);
  std::vector<int32_t> modes;
  std::vector<int32_t> pending;
  for (int f = 0; f <= 2420; ++f) {
    frames.runTo(f);
    modes.push_back(static_cast<int32_t>(intro.sceneMode));
    pending.push_back(static_cast<int32_t>(intro.pendingMode));
    if (f == 400 || f == 800 || f == 1200 || f == 1600) {
      EXPECT_EQ(intro.sceneFrame, 1) << "after trigger frame " << f;
    }
    if (f == 399) {
      // The centre's sine of -15 gives an offset of 0.
      EXPECT_EQ(intro.centreX, 320);
      EXPECT_EQ(intro.sceneFrame, 400);
    }
  }
  // Mode in force after each frame: the first cycle's mode 1 starts at frame 0, every later
  // one at its trigger frame 1200, 2400, ...; a fade-out ends in the trigger's 20th frame.
  for (int f = 0; f <= 2420; ++f) {
    int cycle = f < 1200 ? f : (f - 1200) % 1200;
    int expected = cycle < 419 ? 1 : cycle < 819 ? 2 : 3;
    ASSERT_EQ(modes[f], expected) << "frame " << f;
  }
  EXPECT_EQ(pending[399], 0);
  EXPECT_EQ(pending[400], 2);
  EXPECT_EQ(pending[800], 3);
  EXPECT_EQ(pending[1200], 1);
  EXPECT_EQ(pending[1600], 2);
}

TEST(IntroTimeline, EmittersTakeFreshRandomEntriesInOrderAtEachSwitch) {
  const uint32_t seed = 77;
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, builtIn(), seed));
  FrameRun frames(intro);
  frames.runTo(418);
  ASSERT_EQ(intro.random.randomCursor, static_cast<int32_t>((seed + 250) % 500));
  frames.runTo(419);  // each emitter re-initialised for fly-out right after its own advance
  for (int k = 0; k < gfx::kEmitterCount; ++k) expectFlyOutFrom(intro.emitters[k], seed + 251 + 4 * k, k);
  for (const gfx::TrailEmitter& e : intro.emitters) {
    EXPECT_TRUE(e.fadingIn);
    EXPECT_EQ(e.fadeCount, 0);
  }
  frames.runTo(1199);  // the starfield takes no entries
  EXPECT_EQ(intro.random.randomCursor, static_cast<int32_t>((seed + 450) % 500));
  frames.runTo(1200);
  for (int k = 0; k < gfx::kEmitterCount; ++k) expectLissajousFrom(intro.emitters[k], seed + 451 + 5 * k, k);
}

TEST(IntroTimeline, TriggerFrameDrawsStarsThenTrailsFadeInFromBlack) {
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, builtIn(), 0));
  FrameRun frames(intro);
  std::map<int, int> starBlocks;
  frames.onFrame = [&](int frame, const uint8_t* pixels) {
    if (frame >= 1199) starBlocks[frame] = visibleStarBlocks(intro, pixels);
  };
  frames.runTo(1200);
  for (const gfx::TrailEmitter& e : intro.emitters) {
    EXPECT_TRUE(e.fadingIn);  // switched after the starfield was drawn
    EXPECT_EQ(e.fadeCount, 0);
  }
  frames.runTo(1201);
  for (const gfx::TrailEmitter& e : intro.emitters) {
    EXPECT_EQ(e.points[0].r | e.points[0].g | e.points[0].b, 0);  // first fade-in step keeps 0/20
    EXPECT_EQ(e.fadeCount, 1);
  }
  EXPECT_GT(starBlocks[1199], 10);
  EXPECT_GT(starBlocks[1200], 10);
  EXPECT_LE(starBlocks[1201], 1);
}

// A start-up begins the picture afresh, whatever the Intro went through before.
TEST(IntroTimeline, RunsTheSameFromEveryStartUp) {
  intro::Intro intro;
  std::vector<uint8_t> first, second;
  for (std::vector<uint8_t>* copy : {&first, &second}) {
    ASSERT_TRUE(intro::startIntroPicture(intro, builtIn(), 5));
    FrameRun frames(intro);
    frames.onFrame = [&](int frame, const uint8_t* pixels) {
      if (frame == 30) copy->assign(pixels, pixels + kFrameBytes);
    };
    frames.runTo(30);
  }
  EXPECT_EQ(first, second);
}

// Two pictures share nothing that changes: run side by side, on two threads at once, with
// different seeds, each shows exactly the frames it shows alone.
TEST(IntroTimeline, TwoPicturesRunSideBySideAsEachRunsAlone) {
  struct Run {
    uint32_t seed;
    uint64_t alone = 0;
    uint64_t together = 0;
  };
  Run runs[] = {{0}, {321}};
  // Frames from each scene and the switches between them, hashed into one digest.
  auto digest = [](uint32_t seed) {
    intro::Intro intro;
    EXPECT_TRUE(intro::startIntroPicture(intro, builtIn(), seed));
    FrameRun frames(intro);
    uint64_t chained = 0;
    frames.onFrame = [&](int frame, const uint8_t* pixels) {
      if (frame == 0 || frame == 419 || frame == 430 || frame == 900 || frame == 1201) {
        chained = chained * 31 + frameHash(pixels);
      }
    };
    frames.runTo(1201);
    return chained;
  };
  for (Run& run : runs) run.alone = digest(run.seed);
  std::thread other([&] { runs[1].together = digest(runs[1].seed); });
  runs[0].together = digest(runs[0].seed);
  other.join();
  EXPECT_NE(runs[0].alone, runs[1].alone);
  for (const Run& run : runs) EXPECT_EQ(run.together, run.alone) << "seed " << run.seed;
}

assets::SceneContent scene(assets::SceneEffect effect, int32_t frames, assets::SceneFade fade, bool logo) {
  assets::SceneContent s;
  s.effect = effect;
  s.frames = frames;
  s.fade = fade;
  s.logo = logo;
  return s;
}

assets::ScrollerContent scroller(const char* text, int32_t y, int32_t amplitude, int32_t speed) {
  assets::ScrollerContent s;
  s.text = text;
  s.y = y;
  s.amplitude = amplitude;
  s.speed = speed;
  return s;
}

// Draws show over the built-in content from start-up tick count 0 up to lastFrame, keeping
// the frames asked for.
std::map<int, std::vector<uint8_t>> showFrames(const assets::ShowContent& show, std::vector<int> wanted) {
  std::map<int, std::vector<uint8_t>> kept;
  intro::Intro intro;
  EXPECT_TRUE(intro::startIntroPicture(intro, builtIn(), show, 0));
  FrameRun frames(intro);
  frames.onFrame = [&](int frame, const uint8_t* pixels) {
    for (int w : wanted) {
      if (w == frame) kept[frame].assign(pixels, pixels + kFrameBytes);
    }
  };
  int last = 0;
  for (int w : wanted) last = std::max(last, w);
  frames.runTo(last);
  return kept;
}

uint64_t brightness(const std::vector<uint8_t>& frame) {
  uint64_t sum = 0;
  for (size_t i = 0; i < frame.size(); i += 4) sum += frame[i] + frame[i + 1] + frame[i + 2];
  return sum;
}

// The rows and columns in which two frames differ, as one bounding box; empty when equal.
struct Box {
  int top = 480, bottom = -1, left = 640, right = -1;
  bool empty() const { return bottom < 0; }
};
Box differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Box box;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (pixelAt(a.data(), x, y) == pixelAt(b.data(), x, y)) continue;
      box = {std::min(box.top, y), std::max(box.bottom, y), std::min(box.left, x), std::max(box.right, x)};
    }
  }
  return box;
}

// A show of its own, two scenes ending with a cut and through black, two scrollers and the
// logo moved, draws the same frames every time; the cut's trigger frame is the old scene's
// last, and the starfield comes in on the frame after it.
TEST(IntroShow, DrawsACustomShowTheSameEveryTime) {
  assets::ShowContent show;
  show.scenes = {scene(assets::SceneEffect::kLissajousTrails, 60, assets::SceneFade::kCut, true),
                 scene(assets::SceneEffect::kStarfield, 50, assets::SceneFade::kBlack, false)};
  show.scrollers = {scroller("HELLO THERE", 40, 30, 7), scroller("QUORREL", 300, 120, 3)};
  show.logo.x = 10;
  show.logo.bottom = 30;
  show.logo.bob = 10;
  auto digest = [&] {
    intro::Intro intro;
    EXPECT_TRUE(intro::startIntroPicture(intro, builtIn(), show, 3));
    FrameRun frames(intro);
    uint64_t chained = 0;
    std::map<int, int> starBlocks;
    frames.onFrame = [&](int frame, const uint8_t* pixels) {
      chained = chained * 31 + frameHash(pixels);
      if (frame == 60 || frame == 61) starBlocks[frame] = visibleStarBlocks(intro, pixels);
    };
    frames.runTo(230);  // two rounds of the timeline and into a third
    EXPECT_LE(starBlocks[60], 1);
    EXPECT_GT(starBlocks[61], 10);
    return chained;
  };
  EXPECT_EQ(digest(), digest());
}

// Through black, the scene darkens up to the trigger frame, which is black, and the next
// scene comes in at full colour; scrollers and logo are not part of the fade.
TEST(IntroShow, BlackFadeDarkensTheSceneUpToTheTrigger) {
  assets::ShowContent show;
  show.scenes = {scene(assets::SceneEffect::kStarfield, 100, assets::SceneFade::kBlack, false)};
  auto frames = showFrames(show, {70, 98, 100, 101});
  EXPECT_GT(brightness(frames[70]), 0u);
  EXPECT_LT(brightness(frames[98]) * 4, brightness(frames[70]));
  EXPECT_EQ(brightness(frames[100]), 0u);
  EXPECT_LT(brightness(frames[98]) * 4, brightness(frames[101]));
}

// A scene without the logo draws exactly what a show without it draws; a scene with it
// differs only where the logo is placed (column 0, its bottom edge on the frame's, no bob).
TEST(IntroShow, LogoShowsOnlyInItsScenesAndWhereItIsPlaced) {
  assets::ShowContent with;
  with.scenes = {scene(assets::SceneEffect::kStarfield, 10, assets::SceneFade::kCut, true),
                 scene(assets::SceneEffect::kStarfield, 10, assets::SceneFade::kCut, false)};
  with.logo.x = 0;
  with.logo.bottom = 0;
  with.logo.bob = 0;
  assets::ShowContent without = with;
  without.scenes[0].logo = false;
  auto a = showFrames(with, {5, 15});
  auto b = showFrames(without, {5, 15});
  EXPECT_EQ(a[15], b[15]);
  const Box box = differences(a[5], b[5]);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.top, 480 - builtIn().logo.height);
  EXPECT_LE(box.right, builtIn().logo.width - 1);
}

// A second scroller lights its own rows, those of its line at rest with no swing.
TEST(IntroShow, SecondScrollerDrawsOnItsOwnRows) {
  assets::ShowContent one;
  one.scenes = {scene(assets::SceneEffect::kStarfield, 400, assets::SceneFade::kCut, false)};
  one.scrollers = {scroller("AAAA", 320, 120, 3)};
  assets::ShowContent two = one;
  two.scrollers.push_back(scroller("HELLO", 40, 0, 32));
  int lowest = 0;  // rows below the line's top that a glyph reaches
  for (const assets::GlyphRect& g : builtIn().font.glyphs) lowest = std::max(lowest, g.yOffset + g.h);
  auto a = showFrames(one, {10});
  auto b = showFrames(two, {10});  // the text's left edge at column 640 - 32 * 10
  const Box box = differences(a[10], b[10]);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.top, 40);
  EXPECT_LT(box.bottom, 40 + lowest);
  EXPECT_GE(box.left, 320);
}

// A scroller naming the show's font n draws with that font: a one-glyph font of one green
// pixel colour lights green where the content's font would draw its own colours.
TEST(IntroShow, ScrollerDrawsWithTheShowFontItNames) {
  assets::FontContent green;
  green.sheetWidth = 8;
  green.sheetHeight = 8;
  green.sheet.assign(64, 1);
  green.palette = {0, 0, 0, 0, 255, 0};  // black, then green (B, G, R)
  green.glyphs = {{'A', 0, 1, 8, 8, 0}};
  assets::ShowContent show;
  show.scenes = {scene(assets::SceneEffect::kStarfield, 400, assets::SceneFade::kCut, false)};
  show.scrollers = {scroller("AAAA", 40, 0, 32)};
  show.scrollers[0].font = 1;
  show.fonts = {green};
  const std::vector<uint8_t> frame = showFrames(show, {10})[10];  // the text from column 320
  int greens = 0;
  for (int y = 40; y < 48; ++y) {
    for (int x = 320; x < 640; ++x) greens += pixelAt(frame.data(), x, y) == pixelAt(frame.data(), 0, 0) ? 0 : 1;
  }
  EXPECT_EQ(frame[(40 * 640 + 320) * 4 + 1], 255);  // G of the first glyph's top left pixel
  EXPECT_EQ(frame[(40 * 640 + 320) * 4 + 2], 0);
  EXPECT_GE(greens, 4 * 64);
}

// Over an effect that fills the frame the glyphs' black pixels let the effect through; over
// the stars they stay black, as the built-in scenes always drew them.
TEST(IntroShow, GlyphsLetTheFullFrameEffectsThrough) {
  auto blackUnderText = [](assets::SceneEffect effect) {
    assets::ShowContent show;
    show.scenes = {scene(effect, 400, assets::SceneFade::kCut, false)};
    show.scrollers = {scroller("OOOO", 200, 0, 32)};
    const std::vector<uint8_t> frame = showFrames(show, {10})[10];
    int black = 0;  // black pixels where the glyphs stand, their ground among them
    for (int y = 200; y < 240; ++y) {
      for (int x = 320; x < 640; ++x) {
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * 640 + x) * 4;
        black += (p[0] | p[1] | p[2]) == 0 ? 1 : 0;
      }
    }
    return black;
  };
  EXPECT_GT(blackUnderText(assets::SceneEffect::kStarfield), 1000);
  EXPECT_EQ(blackUnderText(assets::SceneEffect::kPlasma), 0);
}

// A trail scene at speed 2 moves two of its steps a frame: its frame 50, 102 steps from
// start-up, is the plain scene's frame 101. A slow starfield still moves every frame, and at its own pace each
// speed draws other stars.
TEST(IntroShow, SpeedPacesTheTrailsAndTheStars) {
  auto only = [](assets::SceneEffect effect, float speed) {
    assets::ShowContent show;
    show.scenes = {scene(effect, 400, assets::defaultFadeOf(effect), false)};
    show.scenes[0].speed = speed;
    return show;
  };
  EXPECT_EQ(showFrames(only(assets::SceneEffect::kLissajousTrails, 2.0f), {50})[50],
            showFrames(only(assets::SceneEffect::kLissajousTrails, 1.0f), {101})[101]);
  auto slow = showFrames(only(assets::SceneEffect::kStarfield, 0.5f), {60, 61});
  EXPECT_NE(slow[60], slow[61]);
  EXPECT_NE(slow[60], showFrames(only(assets::SceneEffect::kStarfield, 1.0f), {60})[60]);
}

// Frames of the built-in artwork at start-up tick count 0, one from each stretch of the
// timeline: first scene, mid-scene, the switch to fly-out, fly-out fading in, the
// starfield, and the trails fading back in. The hashes follow the artwork in assets/:
// when it changes on purpose, look at the written frames and pin the printed values.
TEST(IntroFrames, MatchThePinnedPictures) {
  const std::map<int, uint64_t> pinned = {
      {0, 0xa17a68bf75f99770ull},   {300, 0xb3036dafaa69d2a8ull}, {419, 0x87ebbe1ada6d9687ull},
      {430, 0x4864c2c2b48d5df4ull}, {900, 0x8f124d3af44056adull}, {1201, 0xf259aad1fed35cbbull},
  };
  intro::Intro intro;
  ASSERT_TRUE(intro::startIntroPicture(intro, builtIn(), 0));
  FrameRun frames(intro);
  std::map<int, uint64_t> actual;
  std::map<int, std::vector<uint8_t>> images;
  frames.onFrame = [&](int frame, const uint8_t* pixels) {
    if (pinned.count(frame) == 0) return;
    actual[frame] = frameHash(pixels);
    images[frame].assign(pixels, pixels + kFrameBytes);
  };
  frames.runTo(pinned.rbegin()->first);
  std::filesystem::create_directories(QUORREL_TEST_OUTPUT_DIR);
  bool unpinned = false;
  for (const auto& [frame, hash] : pinned) {
    if (actual[frame] == hash) continue;
    char name[64];
    std::snprintf(name, sizeof name, "/intro-frame-%05d.png", frame);
    std::string path = std::string(QUORREL_TEST_OUTPUT_DIR) + name;
    const base::Status written = writeFramePng(path, images[frame].data(), 640, 480);
    if (!written) std::printf("%s\n", written.reason().c_str());
    if (hash == 0) {  // not pinned yet: report the value to pin
      unpinned = true;
      std::printf("frame %d hashes to 0x%016llx (not pinned); the frame is in %s\n", frame,
                  static_cast<unsigned long long>(actual[frame]), path.c_str());
      continue;
    }
    ADD_FAILURE() << "frame " << frame << " hashes to 0x" << std::hex << actual[frame] << ", pinned 0x" << hash
                  << "; the frame is in " << path;
  }
  if (unpinned) GTEST_SKIP() << "some frames have no pinned hash yet";
}

// Each later effect's pinned frame (tests/intro/effect_frames.h), written out when it differs.
TEST(IntroFrames, EachEffectMatchesItsPinnedPicture) {
  std::filesystem::create_directories(QUORREL_TEST_OUTPUT_DIR);
  bool unpinned = false;
  for (const effect_frames::PinnedFrame& c : effect_frames::kPinned) {
    const std::vector<uint8_t> image = effect_frames::drawFrame(builtIn(), c.effect);
    ASSERT_EQ(image.size(), static_cast<size_t>(kFrameBytes)) << c.name;
    const uint64_t hash = frameHash(image.data());
    if (hash == c.hash) continue;
    const std::string path = std::string(QUORREL_TEST_OUTPUT_DIR) + "/intro-" + c.name + ".png";
    const base::Status written = writeFramePng(path, image.data(), 640, 480);
    if (!written) std::printf("%s\n", written.reason().c_str());
    if (c.hash == 0) {
      unpinned = true;
      std::printf("%s hashes to 0x%016llx (not pinned); the frame is in %s\n", c.name,
                  static_cast<unsigned long long>(hash), path.c_str());
      continue;
    }
    ADD_FAILURE() << c.name << " hashes to 0x" << std::hex << hash << ", pinned 0x" << c.hash << "; the frame is in "
                  << path;
  }
  if (unpinned) GTEST_SKIP() << "some effects have no pinned frame yet";
}

constexpr assets::SceneEffect kLaterEffects[] = {assets::SceneEffect::kRasterBars, assets::SceneEffect::kPlasma,
                                                 assets::SceneEffect::kVectorBalls, assets::SceneEffect::kRotozoom};

// Each scene starts its effect afresh: ten frames into the second of two like scenes (which
// comes in on the frame after the cut's trigger frame 40) is ten frames into the first.
TEST(IntroEffects, EverySceneStartsItsEffectAfresh) {
  for (assets::SceneEffect effect : kLaterEffects) {
    assets::ShowContent show;
    show.scenes = {scene(effect, 40, assets::SceneFade::kCut, false), scene(effect, 40, assets::SceneFade::kCut, false)};
    auto frames = showFrames(show, {10, 30, 51});
    EXPECT_EQ(frameHash(frames[10].data()), frameHash(frames[51].data())) << "effect " << static_cast<int>(effect);
    EXPECT_NE(frameHash(frames[10].data()), frameHash(frames[30].data())) << "effect " << static_cast<int>(effect);
  }
}

// Every effect draws at the ends of its ranges (count, size, pace, sixteen stops), each
// show checked as a show file's would be; the sanitizer builds hold the reads and writes.
TEST(IntroEffects, EveryEffectDrawsAtTheEndsOfItsRanges) {
  for (assets::SceneEffect effect : kLaterEffects) {
    const auto count = assets::countRangeOf(effect);
    const auto size = assets::sizeRangeOf(effect);
    for (bool high : {false, true}) {
      assets::SceneContent s = scene(effect, 30, assets::SceneFade::kBlack, true);
      if (count) s.count = high ? count->high : count->low;
      if (size) s.size = high ? size->high : size->low;
      s.speed = high ? 10.0f : 0.1f;
      if (assets::takesPalette(effect)) {
        s.palette.clear();
        for (int n = 0; n < (high ? 16 : 2); ++n) s.palette.push_back(0x123456u * static_cast<uint32_t>(n + 1) & 0xffffffu);
      }
      assets::ShowContent show = assets::builtInShow(builtIn());
      show.scenes = {s, s};
      ASSERT_TRUE(assets::checkShowContent(show)) << "effect " << static_cast<int>(effect);
      auto frames = showFrames(show, {15, 59});
      EXPECT_GT(brightness(frames[15]), 0u) << "effect " << static_cast<int>(effect) << (high ? " high" : " low");
    }
  }
}

// The balls' pictures are made once for the show's largest balls; smaller balls drawn from
// them are the balls a show of those alone draws.
TEST(IntroEffects, SmallerBallsDrawTheSameBesideLargerOnes) {
  assets::SceneContent small = scene(assets::SceneEffect::kVectorBalls, 40, assets::SceneFade::kCut, false);
  small.size = 5;
  assets::SceneContent large = small;
  large.size = 32;
  assets::ShowContent alone;
  alone.scenes = {small};
  assets::ShowContent beside = alone;
  beside.scenes.push_back(large);
  EXPECT_EQ(frameHash(showFrames(alone, {20})[20].data()), frameHash(showFrames(beside, {20})[20].data()));
}

int litPixels(const std::vector<uint8_t>& frame) {
  int lit = 0;
  for (int i = 0; i < kFrameBytes / 4; ++i) lit += pixelAt(frame.data(), i % 640, i / 640) != 0 ? 1 : 0;
  return lit;
}

// The fades work for the effects that cover the frame: through black the plasma ends black,
// the rotozoom comes in at full colour, and the starfield cut in after it starts from a
// cleared frame.
TEST(IntroEffects, FadesHandOverFromAndToTheFullFrameEffects) {
  assets::ShowContent show;
  show.scenes = {scene(assets::SceneEffect::kPlasma, 50, assets::SceneFade::kBlack, false),
                 scene(assets::SceneEffect::kRotozoom, 50, assets::SceneFade::kCut, false),
                 scene(assets::SceneEffect::kStarfield, 50, assets::SceneFade::kCut, false)};
  auto frames = showFrames(show, {30, 45, 50, 51, 100, 101});
  EXPECT_EQ(litPixels(frames[30]), 640 * 480);
  EXPECT_LT(brightness(frames[45]) * 3, brightness(frames[30]));
  EXPECT_EQ(brightness(frames[50]), 0u);
  EXPECT_EQ(litPixels(frames[51]), 640 * 480);
  EXPECT_EQ(litPixels(frames[100]), 640 * 480);  // the cut's trigger frame is the rotozoom's last
  EXPECT_LT(litPixels(frames[101]), 2000);       // stars only
  EXPECT_GT(litPixels(frames[101]), 0);
}

// A scene's pace, count, size, palette and picture reach its effect.
TEST(IntroEffects, TheScenesKeysReachItsEffect) {
  auto only = [](assets::SceneContent s) {
    assets::ShowContent show;
    show.scenes = {s};
    return show;
  };
  assets::SceneContent plasma = scene(assets::SceneEffect::kPlasma, 400, assets::SceneFade::kCut, false);
  assets::SceneContent faster = plasma;
  faster.speed = 2.0f;
  EXPECT_EQ(frameHash(showFrames(only(faster), {10})[10].data()), frameHash(showFrames(only(plasma), {20})[20].data()));
  plasma.palette = {0xff0000, 0x0000ff};
  plasma.size = 16;
  const std::vector<uint8_t> redBlue = showFrames(only(plasma), {10})[10];
  for (int i = 0; i < kFrameBytes; i += 4) ASSERT_EQ(redBlue[i + 1], 0) << "pixel " << i / 4;

  assets::SceneContent bars = scene(assets::SceneEffect::kRasterBars, 400, assets::SceneFade::kCut, false);
  bars.count = 1;
  bars.size = 4;
  EXPECT_EQ(litPixels(showFrames(only(bars), {10})[10]), 4 * 640);

  assets::SceneContent balls = scene(assets::SceneEffect::kVectorBalls, 400, assets::SceneFade::kCut, false);
  balls.size = 2;
  const int small = litPixels(showFrames(only(balls), {10})[10]);
  balls.size = 20;
  EXPECT_GT(litPixels(showFrames(only(balls), {10})[10]), small * 20);

  // The show's first picture, not the logo, under the frame.
  assets::ShowContent picture = only(scene(assets::SceneEffect::kRotozoom, 400, assets::SceneFade::kCut, false));
  picture.pictures = {tinyContent().logo};
  picture.scenes[0].picture = 1;
  const gfx::RotozoomTile tile = gfx::makeRotozoomTile(tinyContent().logo);
  const std::set<uint32_t> texels(tile.texels.begin(), tile.texels.end());
  const std::vector<uint8_t> turned = showFrames(picture, {10})[10];
  for (int i = 0; i < kFrameBytes / 4; ++i) ASSERT_EQ(texels.count(pixelAt(turned.data(), i % 640, i / 640)), 1u);
}

}  // namespace
