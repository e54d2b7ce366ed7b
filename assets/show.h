// What the picture does with the content, as one value: the timeline of scenes, the
// scrollers and where the logo stands. The frame pass draws whatever show it is handed;
// the built-in choreography is one such value (builtInShow), and a value made elsewhere is
// drawable once checkShowContent has passed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/content.h"
#include "base/result.h"

namespace assets {

constexpr size_t kMaxScenes = 256;
constexpr size_t kMaxScrollers = 4;
constexpr int32_t kMaxSceneFrames = 100000;
// A fade's length in frames: the trails' own fade-out and the fade through black alike.
constexpr int32_t kSceneFadeFrames = 20;
constexpr size_t kMinPaletteStops = 2;  // a scene's gradient, when it gives one
constexpr size_t kMaxPaletteStops = 16;
constexpr size_t kMaxShowFonts = 4;     // further fonts, beside the content's
constexpr size_t kMaxShowPictures = 4;  // pictures for the rotozoom, beside the logo

// The effects a scene can draw.
enum class SceneEffect : uint8_t {
  kLissajousTrails,  // colour trails on Lissajous figures
  kFlyOutTrails,     // white trails flying out of a circling point
  kStarfield,
  kRasterBars,   // copper-style horizontal bars with gradients, moving on sines
  kPlasma,       // sums of sines through the scene's palette, cycled
  kVectorBalls,  // a rotating 3D object of shaded balls, depth-sorted
  kRotozoom,     // the logo or a picture of the show, rotated and zoomed
};

// How a scene hands over to the next one at its trigger.
enum class SceneFade : uint8_t {
  kCut,     // the trigger frame is the scene's last
  kBlack,   // the scene darkens over the 20 frames up to and with the trigger frame
  kTrails,  // the trails fade out from the trigger; the next scene starts when they are gone
};

// The fade a scene of that effect ends with unless told otherwise: the trails' own fade
// for the trail scenes, a cut for the starfield.
SceneFade defaultFadeOf(SceneEffect effect);

struct SceneContent {
  SceneEffect effect = SceneEffect::kLissajousTrails;
  int32_t frames = 400;                // from this scene's trigger to the next one's, 1..100000
  SceneFade fade = SceneFade::kTrails;  // kTrails only for a trail effect
  bool logo = true;                    // whether the logo shows over this scene
  float speed = 1.0f;                  // the effect's pace, 0.1..10
  // Gradient stops as 0xRRGGBB, 2..16, for the effects that take colours; empty for the
  // effect's own colours.
  std::vector<uint32_t> palette;
  int32_t count = 0;    // how many things the effect draws (bars, balls); 0 for its own number
  int32_t size = 0;     // how big they are (a bar's rows, a ball's radius, a zoom); 0 for its own
  int32_t picture = 0;  // what the rotozoom turns: 0 the logo, n the show's picture n
};

// The values an effect's count or size may take, and the one it draws with when given 0.
struct EffectKeyRange {
  int32_t low = 0;
  int32_t high = 0;
  int32_t fallback = 0;
};
// Empty when the effect takes no such key: it must then be 0.
std::optional<EffectKeyRange> countRangeOf(SceneEffect effect);
std::optional<EffectKeyRange> sizeRangeOf(SceneEffect effect);
// Whether the effect draws through a palette (and so takes a scene's palette).
bool takesPalette(SceneEffect effect);

// One line of text running right to left on a sine wave.
struct ScrollerContent {
  std::string text;         // laid out as IntroContent::scrollText is; at most 64 KiB
  int32_t font = 0;         // the font it is drawn with: 0 the content's, n the show's font n
  int32_t y = 320;          // top row of the text line at rest, 0..479
  int32_t amplitude = 120;  // rows the wave swings above and below y, 0..240
  int32_t phaseStep = 15;   // sine phase from one character to the next, 0..399
  int32_t waveSpeed = 1;    // sine phase the wave moves on per frame, 0..399
  int32_t speed = 3;        // pixels the text moves left per frame, 1..32
};

// Where the logo stands and how it moves.
struct LogoPlacement {
  std::optional<int32_t> x;  // left column, -640..639; centred across the frame when empty
  int32_t bottom = 200;      // rows from the logo's bottom edge to the frame's at rest, 0..479
  int32_t bob = 25;          // rows it bobs above and below that, 0..200
};

struct ShowContent {
  std::vector<SceneContent> scenes;  // 1..256, played in order, then from the top again
  std::vector<ScrollerContent> scrollers;  // 0..4, drawn in order, each over the ones before
  // The logo bobs with the wave of the first scroller (the phase after its last character);
  // with no scroller, with a wave of its own that moves one phase step a frame.
  LogoPlacement logo;
  // Further fonts the scrollers may name, and pictures the rotozoom may turn, each checked
  // as the content's font and logo are.
  std::vector<FontContent> fonts;   // 0..4
  std::vector<LogoContent> pictures;  // 0..4
  // The show flashes more than the flash check lets through and was made all the same
  // (quorrel-make --allow-flashes): every player shows the warning card before its frame 0,
  // and no screen saver is made of it.
  bool flashes = false;
};

// Passes when the frame pass can draw show: every count and field within the ranges above,
// every effect and fade one of their kind, a trails fade only on a trail scene, and the scene
// after a trails fade at least 20 frames long, so that fade is over before the next trigger.
// Otherwise refused with one line naming the field and its range.
base::Status checkShowContent(const ShowContent& show);

// The built-in choreography over content's scroll text: the Lissajous trails, the fly-out
// trails and the starfield, triggered every 400 frames, the trail scenes fading out on their
// own, the one scroller, and the logo centred, bobbing 25 rows about 200 rows up.
ShowContent builtInShow(const IntroContent& content);

}  // namespace assets
