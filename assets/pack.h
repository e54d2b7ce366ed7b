// A pack: one file holding everything an intro shows and plays (font, logo, scroll text,
// song and title), so an intro of someone's own travels without a compiler. The layout is
// described for outside writers in docs/pack-format.md; this reader trusts nothing in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/content.h"
#include "base/result.h"

namespace assets {

// The layout version this program writes and the newest it reads.
constexpr uint32_t kPackVersion = 1;

// The whole file: every part at the content's limits (assets/content.h), with room for the
// headers.
constexpr size_t kMaxPackBytes = 17u * 1024 * 1024;

// The pack's bytes for content, which must pass checkIntroContent; empty when it does not.
std::vector<uint8_t> writePack(const IntroContent& content);

// The content a pack holds. Refused with a one-line reason when the pack is truncated,
// corrupt, from a newer version, over a limit, or holds content that checkIntroContent
// refuses.
base::Result<IntroContent> readPack(std::span<const uint8_t> bytes);

// Whether bytes start as a pack does (its magic), whatever follows: how a program tells a
// pack from a module or an exe given as its one argument.
bool looksLikePack(std::span<const uint8_t> bytes);

// Whether bytes begin as a pack does as far as they go: the whole magic, or as much of it
// as they hold (never when empty). A pack cut off inside its magic still reads as a pack
// cut off, not as something else.
bool startsAsPack(std::span<const uint8_t> bytes);

}  // namespace assets
