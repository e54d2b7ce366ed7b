// A pack: one file holding everything an intro shows and plays (font, logo, scroll text,
// song and title, and the show drawn over them when it has one of its own), so an intro of
// someone's own travels without a compiler. The layout is described for outside writers in
// docs/pack-format.md; this reader trusts nothing in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/content.h"
#include "assets/show.h"
#include "base/result.h"

namespace assets {

// The layout versions: a pack without a show is written as version 1, byte for byte as
// the players given out before shows read it; one with a show is version 2, which those
// players refuse as newer. This program reads both.
constexpr uint32_t kPackVersionWithoutShow = 1;
constexpr uint32_t kPackVersion = 2;  // the newest this program reads
// The SHOW chunk's own layout version, raised when a show gains what an older reader cannot
// draw, so that reader refuses the show instead of drawing another one.
constexpr uint32_t kShowVersion = 1;

// The whole file: every part at the content's and the show's limits (assets/content.h,
// assets/show.h), with room for the headers.
constexpr size_t kMaxPackBytes = 18u * 1024 * 1024;

// What a pack holds: the content, and the show drawn over it when the pack carries one.
struct PackContent {
  IntroContent content;
  std::optional<ShowContent> show;  // none: the built-in choreography (assets::builtInShow)
};

// The pack's bytes for content, and for show when it is given (version 2; version 1 without
// it). Empty when content fails checkIntroContent or show fails checkShowContent.
std::vector<uint8_t> writePack(const IntroContent& content, const ShowContent* show = nullptr);
std::vector<uint8_t> writePack(const PackContent& pack);

// What a pack holds. Refused with a one-line reason when the pack is truncated, corrupt,
// from a newer version (of the pack or of its show), over a limit, or holds content that
// checkIntroContent or a show that checkShowContent refuses.
base::Result<PackContent> readPackContent(std::span<const uint8_t> bytes);

// The content alone, for a caller that draws no show of the pack's: refused as
// readPackContent refuses, the show checked and then left out.
base::Result<IntroContent> readPack(std::span<const uint8_t> bytes);

// The bytes each kind of part takes in a pack (chunk headers included), so a maker can say
// what makes its output big. The show's pictures count with the show, the title with none.
struct PackPartSizes {
  size_t texts = 0;  // the scroll text and the scrollers' texts
  size_t logo = 0;
  size_t fonts = 0;  // the content's font and the show's further fonts
  size_t song = 0;
  size_t show = 0;   // the show and its pictures; 0 for a pack without one
};
// Empty when bytes are not a pack this program reads.
std::optional<PackPartSizes> packPartSizes(std::span<const uint8_t> bytes);

// Whether bytes start as a pack does (its magic), whatever follows: how a program tells a
// pack from a module or an exe given as its one argument.
bool looksLikePack(std::span<const uint8_t> bytes);

// Whether bytes begin as a pack does as far as they go: the whole magic, or as much of it
// as they hold (never when empty). A pack cut off inside its magic still reads as a pack
// cut off, not as something else.
bool startsAsPack(std::span<const uint8_t> bytes);

}  // namespace assets
