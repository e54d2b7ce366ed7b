#include "assets/pack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "base/byte_reader.h"
#include "base/crc32.h"

namespace assets {

using base::refuse;
using base::Result;
using base::Status;

namespace {

// The first eight bytes of every pack. The carriage return, line feed and end-of-file byte
// make a transfer that rewrites line endings show as "not a pack" instead of a bad checksum.
constexpr std::array<uint8_t, 8> kPackMagic = {'Q', 'P', 'A', 'C', 'K', 0x0d, 0x0a, 0x1a};

constexpr size_t kHeaderBytes = 16;       // magic, version (u32), whole pack's length (u32)
constexpr size_t kChunkHeaderBytes = 8;   // tag, payload length (u32)
constexpr size_t kChecksumBytes = 4;      // CRC-32 of everything before it
constexpr size_t kImageHeadBytes = 6;     // width, height, colour count (u16 each)
constexpr size_t kGlyphRecordBytes = 11;  // character (u8), x, top, w, h, yOffset (u16 each)

// The parts of a pack, each held in one chunk that appears exactly once.
enum class Part : size_t { kTitle, kText, kLogo, kFont, kSong };
constexpr size_t kPartCount = 5;
// Chunk tags by part, in the order the writer puts them.
constexpr const char* kTags[kPartCount] = {"TITL", "TEXT", "LOGO", "FONT", "SONG"};

const char* tagOf(Part part) { return kTags[static_cast<size_t>(part)]; }

// The largest pack the limits allow fits the whole-pack limit, so a writer that keeps to
// the content's limits never makes a pack a reader refuses for its size.
constexpr size_t kLargestPack =
    kHeaderBytes + kPartCount * kChunkHeaderBytes + kMaxTitleBytes + kMaxScrollTextBytes +
    kImageHeadBytes + 3 * kMaxPaletteColours + size_t{kMaxLogoWidth} * kMaxLogoHeight +
    kImageHeadBytes + 3 * kMaxPaletteColours + size_t{kMaxFontSheetWidth} * kMaxFontSheetHeight +
    2 + kGlyphRecordBytes * kMaxGlyphCount + kMaxSongBytes + kChecksumBytes;
static_assert(kLargestPack <= kMaxPackBytes, "the part limits must fit the whole-pack limit");

// ---- Writing ----------------------------------------------------------------------------

void putU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  putU16(out, v & 0xffffu);
  putU16(out, v >> 16);
}

void patchU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Writes a chunk header with its length still open; endChunk fills the length in.
size_t beginChunk(std::vector<uint8_t>& out, Part part) {
  out.insert(out.end(), tagOf(part), tagOf(part) + 4);
  putU32(out, 0);
  return out.size();
}

void endChunk(std::vector<uint8_t>& out, size_t payloadStart) {
  patchU32(out, payloadStart - 4, static_cast<uint32_t>(out.size() - payloadStart));
}

// Size, palette as R, G, B and indices top row first, from the content's B, G, R palette
// and bottom-first image.
void putImage(std::vector<uint8_t>& out, int32_t width, int32_t height,
              const std::vector<uint8_t>& image, const std::vector<uint8_t>& palette) {
  const size_t colours = palette.size() / 3;
  putU16(out, static_cast<uint32_t>(width));
  putU16(out, static_cast<uint32_t>(height));
  putU16(out, static_cast<uint32_t>(colours));
  for (size_t c = 0; c < colours; ++c) {
    out.push_back(palette[3 * c + 2]);
    out.push_back(palette[3 * c + 1]);
    out.push_back(palette[3 * c]);
  }
  const size_t rowBytes = static_cast<size_t>(width);
  for (int32_t row = height - 1; row >= 0; --row) {
    const auto first = image.begin() + static_cast<ptrdiff_t>(row * rowBytes);
    out.insert(out.end(), first, first + static_cast<ptrdiff_t>(rowBytes));
  }
}

// ---- Reading ----------------------------------------------------------------------------

// A chunk's tag for a reason: the tag itself when it is four printable ASCII characters.
std::string tagName(std::span<const uint8_t> tag) {
  for (uint8_t c : tag) {
    if (c < 0x21 || c > 0x7e) return "a chunk";
  }
  return "chunk " + std::string(tag.begin(), tag.end());
}

// The head of a LOGO or FONT payload: sizes within the given limits, then the palette
// converted to B, G, R and the indices to bottom row first. in must hold exactly the
// palette and the image after the head; the caller has checked the payload's length.
struct ImageHead {
  uint16_t width = 0, height = 0, colours = 0;
};

Result<ImageHead> readImageHead(base::ByteReader& in, const char* owner, int32_t maxWidth,
                                int32_t maxHeight) {
  ImageHead head;
  if (!in.tryU16le(head.width) || !in.tryU16le(head.height) || !in.tryU16le(head.colours)) {
    return refuse(std::string("pack's ") + owner + " chunk is too short for its sizes");
  }
  if (head.width < 1 || head.height < 1 || head.width > maxWidth || head.height > maxHeight) {
    return refuse(std::string("pack's ") + owner + " is " + std::to_string(head.width) + "x" +
                  std::to_string(head.height) + ", outside 1x1 to " + std::to_string(maxWidth) +
                  "x" + std::to_string(maxHeight));
  }
  if (head.colours < 1 || head.colours > kMaxPaletteColours) {
    return refuse(std::string("pack's ") + owner + " palette must hold 1 to 256 colours");
  }
  return head;
}

// Bytes of palette and image after the head; at most 256 * 3 + 640 * 300, so no overflow.
size_t imageBodyBytes(const ImageHead& head) {
  return 3 * size_t{head.colours} + size_t{head.width} * head.height;
}

// The caller has checked that in holds the whole body.
void readImageBody(base::ByteReader& in, const ImageHead& head, std::vector<uint8_t>& image,
                   std::vector<uint8_t>& palette) {
  std::span<const uint8_t> rgb, indices;
  in.take(3 * size_t{head.colours}, rgb);
  in.take(size_t{head.width} * head.height, indices);
  palette.resize(rgb.size());
  for (size_t c = 0; c < head.colours; ++c) {
    palette[3 * c] = rgb[3 * c + 2];
    palette[3 * c + 1] = rgb[3 * c + 1];
    palette[3 * c + 2] = rgb[3 * c];
  }
  image.resize(indices.size());
  const size_t rowBytes = head.width;
  for (size_t row = 0; row < head.height; ++row) {
    std::copy_n(indices.begin() + static_cast<ptrdiff_t>(row * rowBytes), rowBytes,
                image.begin() + static_cast<ptrdiff_t>((head.height - 1 - row) * rowBytes));
  }
}

base::Refusal lengthMismatch(const char* tag, size_t holds, size_t needs) {
  return refuse(std::string("pack's ") + tag + " chunk holds " + std::to_string(holds) +
                " bytes, not the " + std::to_string(needs) + " its sizes need");
}

Status readLogo(std::span<const uint8_t> payload, LogoContent& logo) {
  base::ByteReader in(payload);
  const Result<ImageHead> head = readImageHead(in, "logo", kMaxLogoWidth, kMaxLogoHeight);
  if (!head) return refuse(head.reason());
  const size_t needs = kImageHeadBytes + imageBodyBytes(*head);
  if (payload.size() != needs) return lengthMismatch("LOGO", payload.size(), needs);
  logo.width = head->width;
  logo.height = head->height;
  readImageBody(in, *head, logo.image, logo.palette);
  return {};
}

Status readFont(std::span<const uint8_t> payload, FontContent& font) {
  base::ByteReader in(payload);
  const Result<ImageHead> head =
      readImageHead(in, "font sheet", kMaxFontSheetWidth, kMaxFontSheetHeight);
  if (!head) return refuse(head.reason());
  // The glyph count sits after the sheet; the chunk must reach it before it is read.
  const size_t sheetEnd = kImageHeadBytes + imageBodyBytes(*head);
  if (payload.size() < sheetEnd + 2) return lengthMismatch("FONT", payload.size(), sheetEnd + 2);
  const uint16_t glyphCount = base::u16leAt(payload, sheetEnd);
  if (glyphCount < 1 || glyphCount > kMaxGlyphCount) {
    return refuse("pack's font must have 1 to 256 glyphs");
  }
  const size_t needs = sheetEnd + 2 + kGlyphRecordBytes * glyphCount;
  if (payload.size() != needs) return lengthMismatch("FONT", payload.size(), needs);
  font.sheetWidth = head->width;
  font.sheetHeight = head->height;
  readImageBody(in, *head, font.sheet, font.palette);
  in.skip(2);  // the glyph count, read above before the records' length was known
  // The records are all there (the payload's length was checked), so value reads do.
  font.glyphs.resize(glyphCount);
  for (size_t n = 0; n < glyphCount; ++n) {
    GlyphRect& g = font.glyphs[n];
    g.character = in.u8();
    g.x = in.u16le();
    const uint16_t top = in.u16le();
    g.w = in.u16le();
    g.h = in.u16le();
    g.yOffset = in.u16le();
    // The content counts rows from 1 at the sheet's top; the pack from 0. A top past the
    // sheet is refused here, before adding one could wrap.
    if (top >= head->height) {
      return refuse("glyph " + std::to_string(n) + " lies outside the font sheet");
    }
    g.y = static_cast<uint16_t>(top + 1);
  }
  return {};
}

// Copies a byte chunk (title, text, song) after checking it against its limit.
template <typename Bytes>
Status readBytes(std::span<const uint8_t> payload, size_t limit, const char* what, Bytes& out) {
  if (payload.size() > limit) return refuse(std::string("pack's ") + what);
  out.assign(payload.begin(), payload.end());
  return {};
}

Status readPart(Part part, std::span<const uint8_t> payload, IntroContent& content) {
  switch (part) {
    case Part::kTitle:
      return readBytes(payload, kMaxTitleBytes, "title is longer than 100 bytes", content.title);
    case Part::kText:
      return readBytes(payload, kMaxScrollTextBytes, "scroll text is over the 64 KiB limit",
                       content.scrollText);
    case Part::kLogo:
      return readLogo(payload, content.logo);
    case Part::kFont:
      return readFont(payload, content.font);
    case Part::kSong:
      return readBytes(payload, kMaxSongBytes, "song is over the 16 MiB limit", content.song);
  }
  return {};
}

// The header: the magic, a version this program reads, and a length the bytes match.
Status checkHeader(std::span<const uint8_t> bytes) {
  if (!startsAsPack(bytes)) return refuse("not a pack (it does not start with the pack magic)");
  if (bytes.size() < kHeaderBytes) {
    return refuse("pack is cut off (" + std::to_string(bytes.size()) +
                  " bytes, shorter than its header)");
  }
  const uint32_t version = base::u32leAt(bytes, 8);
  const uint32_t length = base::u32leAt(bytes, 12);
  if (version > kPackVersion) {
    return refuse("pack was made by a newer version (" + std::to_string(version) +
                  ") of the pack layout; this program reads version " +
                  std::to_string(kPackVersion));
  }
  if (version == 0) return refuse("pack is corrupt (its version is 0)");
  if (length > kMaxPackBytes) {
    return refuse("pack is over the 17 MiB limit (" + std::to_string(length) + " bytes)");
  }
  if (length < kHeaderBytes + kChecksumBytes) {
    return refuse("pack is corrupt (its length field says " + std::to_string(length) + " bytes)");
  }
  if (bytes.size() < length) {
    return refuse("pack is cut off (" + std::to_string(bytes.size()) + " of " +
                  std::to_string(length) + " bytes)");
  }
  if (bytes.size() > length) {
    return refuse("pack has " + std::to_string(bytes.size() - length) +
                  " stray bytes after its end");
  }
  if (base::crc32(bytes.first(length - kChecksumBytes)) !=
      base::u32leAt(bytes, length - kChecksumBytes)) {
    return refuse("pack is corrupt (its checksum does not match)");
  }
  return {};
}

}  // namespace

std::vector<uint8_t> writePack(const IntroContent& content) {
  // Content a reader would refuse makes no pack; callers check first and say why.
  if (!checkIntroContent(content)) return {};

  std::vector<uint8_t> out(kPackMagic.begin(), kPackMagic.end());
  putU32(out, kPackVersion);
  putU32(out, 0);  // the whole length, filled in at the end

  size_t at = beginChunk(out, Part::kTitle);
  out.insert(out.end(), content.title.begin(), content.title.end());
  endChunk(out, at);

  at = beginChunk(out, Part::kText);
  out.insert(out.end(), content.scrollText.begin(), content.scrollText.end());
  endChunk(out, at);

  const LogoContent& logo = content.logo;
  at = beginChunk(out, Part::kLogo);
  putImage(out, logo.width, logo.height, logo.image, logo.palette);
  endChunk(out, at);

  const FontContent& font = content.font;
  at = beginChunk(out, Part::kFont);
  putImage(out, font.sheetWidth, font.sheetHeight, font.sheet, font.palette);
  putU16(out, static_cast<uint32_t>(font.glyphs.size()));
  for (const GlyphRect& g : font.glyphs) {
    out.push_back(g.character);
    putU16(out, g.x);
    putU16(out, g.y - 1u);  // the top row counted from 0
    putU16(out, g.w);
    putU16(out, g.h);
    putU16(out, g.yOffset);
  }
  endChunk(out, at);

  at = beginChunk(out, Part::kSong);
  out.insert(out.end(), content.song.begin(), content.song.end());
  endChunk(out, at);

  patchU32(out, 12, static_cast<uint32_t>(out.size() + kChecksumBytes));
  putU32(out, base::crc32(out));
  return out;
}

bool looksLikePack(std::span<const uint8_t> bytes) {
  return bytes.size() >= kPackMagic.size() &&
         std::equal(kPackMagic.begin(), kPackMagic.end(), bytes.begin());
}

bool startsAsPack(std::span<const uint8_t> bytes) {
  const size_t magicBytes = std::min(bytes.size(), kPackMagic.size());
  return !bytes.empty() &&
         std::equal(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(magicBytes),
                    kPackMagic.begin());
}

Result<IntroContent> readPack(std::span<const uint8_t> bytes) {
  // 1. The header and the checksum over the whole pack.
  if (Status header = checkHeader(bytes); !header) return refuse(header.reason());
  const size_t length = base::u32leAt(bytes, 12);

  // 2. The chunks, in any order, each part once; a tag this version does not know is skipped.
  IntroContent read;
  std::array<bool, kPartCount> seen{};
  base::ByteReader in(bytes.subspan(kHeaderBytes, length - kHeaderBytes - kChecksumBytes));
  while (!in.atEnd()) {
    std::span<const uint8_t> tag, payload;
    uint32_t payloadBytes = 0;
    if (!in.take(4, tag) || !in.tryU32le(payloadBytes)) {
      return refuse("pack is corrupt (a chunk header runs past its end)");
    }
    if (!in.take(payloadBytes, payload)) {
      return refuse("pack's " + tagName(tag) + " runs past the end of the pack");
    }
    size_t part = 0;
    while (part < kPartCount && std::memcmp(tag.data(), kTags[part], 4) != 0) ++part;
    if (part == kPartCount) continue;
    if (seen[part]) return refuse(std::string("pack has two ") + kTags[part] + " chunks");
    seen[part] = true;
    if (Status s = readPart(static_cast<Part>(part), payload, read); !s) return refuse(s.reason());
  }
  for (size_t part = 0; part < kPartCount; ++part) {
    if (!seen[part]) return refuse(std::string("pack has no ") + kTags[part] + " chunk");
  }

  // 3. The content as a whole, as every program checks it.
  if (Status checked = checkIntroContent(read); !checked) return refuse(checked.reason());
  return read;
}

}  // namespace assets
