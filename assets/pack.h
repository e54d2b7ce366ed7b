// A pack: one file holding everything an intro shows and plays (font, logo, scroll text,
// song and title), so an intro of someone's own travels without a compiler. The layout is
// described for outside writers in docs/pack-format.md; this reader trusts nothing in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/content.h"

// The layout version this program writes and the newest it reads.
constexpr uint32_t kPackVersion = 1;

// What a pack may hold. Tighter than the content record's own limits: a pack comes from
// anyone, and these are what the intro was made for (the built-in show is at each of the
// picture limits).
constexpr size_t kMaxPackTextBytes = 64u * 1024;
constexpr int32_t kMaxPackLogoWidth = 640;
constexpr int32_t kMaxPackLogoHeight = 300;
constexpr int32_t kMaxPackSheetWidth = 320;
constexpr int32_t kMaxPackSheetHeight = 256;
constexpr size_t kMaxPackSongBytes = 16u * 1024 * 1024;
// The whole file: every part at its limit, with room for the headers.
constexpr size_t kMaxPackBytes = 17u * 1024 * 1024;

// The pack's bytes for content, which must pass checkIntroContent and keep to the limits
// above (checkPackLimits); empty when it does not.
std::vector<uint8_t> writePack(const IntroContent& content);

// True when content keeps to the pack limits; otherwise false with a one-line reason.
bool checkPackLimits(const IntroContent& content, std::string& reason);

// Reads a pack. False, with a one-line reason (truncated, corrupt, from a newer version,
// over a limit, or content that checkIntroContent refuses), and content untouched then.
bool readPack(std::span<const uint8_t> bytes, IntroContent& content, std::string& reason);

// Whether bytes start as a pack does (its magic), whatever follows: how a program tells a
// pack from a module or an exe given as its one argument.
bool looksLikePack(std::span<const uint8_t> bytes);

// A Windows exe carrying a pack: the stock exe's bytes, the pack, then a 16-byte trailer
// naming the pack's length. Copying or renaming the exe keeps all three.
enum class CarriedPack {
  kNone,    // the exe ends where its own image ends: the built-in show
  kFound,   // pack is set to the carried pack's bytes (not yet read)
  kBroken,  // something follows the image but not a whole pack; reason says what
};
CarriedPack findCarriedPack(std::span<const uint8_t> exe, std::span<const uint8_t>& pack,
                            std::string& reason);
// The stock exe with pack carried behind it. False, with a reason, when stockExe is not a
// Windows exe or already carries something.
bool carryPack(std::span<const uint8_t> stockExe, std::span<const uint8_t> pack,
               std::vector<uint8_t>& exe, std::string& reason);
