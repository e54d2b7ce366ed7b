#include "assets/pack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// The first eight bytes of every pack. The carriage return, line feed and end-of-file byte
// make a transfer that rewrites line endings show as "not a pack" instead of a bad checksum.
constexpr std::array<uint8_t, 8> kPackMagic = {'Q', 'P', 'A', 'C', 'K', 0x0d, 0x0a, 0x1a};
// The first eight of the sixteen bytes that end an exe carrying a pack; the pack's length
// (u64) follows.
constexpr std::array<uint8_t, 8> kTrailerMagic = {'Q', 'P', 'A', 'C', 'K', 'E', 'N', 'D'};

constexpr size_t kHeaderBytes = 16;       // magic, version (u32), whole pack's length (u32)
constexpr size_t kChunkHeaderBytes = 8;   // tag, payload length (u32)
constexpr size_t kChecksumBytes = 4;      // CRC-32 of everything before it
constexpr size_t kTrailerBytes = 16;      // trailer magic, pack length (u64)
constexpr size_t kImageHeadBytes = 6;     // width, height, colour count (u16 each)
constexpr size_t kGlyphRecordBytes = 11;  // character (u8), x, top, w, h, yOffset (u16 each)

// The parts of a pack, each held in one chunk that appears exactly once.
enum Part : size_t { kTitle, kText, kLogo, kFont, kSong, kPartCount };
// Chunk tags by part, in the order the writer puts them.
constexpr const char* kTags[kPartCount] = {"TITL", "TEXT", "LOGO", "FONT", "SONG"};

// The largest pack the limits allow fits the whole-pack limit, so a writer that keeps to
// the part limits never makes a pack a reader refuses for its size.
constexpr size_t kLargestPack =
    kHeaderBytes + kPartCount * kChunkHeaderBytes + kMaxTitleBytes + kMaxPackTextBytes +
    kImageHeadBytes + 3 * kMaxPaletteColours + size_t{kMaxPackLogoWidth} * kMaxPackLogoHeight +
    kImageHeadBytes + 3 * kMaxPaletteColours + size_t{kMaxPackSheetWidth} * kMaxPackSheetHeight +
    2 + kGlyphRecordBytes * kMaxGlyphCount + kMaxPackSongBytes + kChecksumBytes;
static_assert(kLargestPack <= kMaxPackBytes, "the part limits must fit the whole-pack limit");

bool refuse(std::string& reason, std::string why) {
  reason = std::move(why);
  return false;
}

// CRC-32 as zip and PNG compute it: reflected polynomial 0xEDB88320, register starting at
// all ones, result inverted.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

uint32_t crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xffffffffu;
  for (uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xffu] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

uint32_t u32At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint64_t u64At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint64_t>(u32At(bytes, at)) | static_cast<uint64_t>(u32At(bytes, at + 4))
                                                       << 32;
}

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
  out.insert(out.end(), kTags[part], kTags[part] + 4);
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

// Little-endian fields from a span. A read that would pass the end fails and leaves the
// value alone; nothing is ever read past the span.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t left() const { return bytes_.size() - at_; }

  bool u8(uint8_t& v) {
    if (left() < 1) return false;
    v = bytes_[at_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (left() < 2) return false;
    v = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (left() < 4) return false;
    v = u32At(bytes_, at_);
    at_ += 4;
    return true;
  }
  bool take(size_t count, std::span<const uint8_t>& out) {
    if (left() < count) return false;
    out = bytes_.subspan(at_, count);
    at_ += count;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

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

bool readImageHead(ByteReader& in, const char* owner, int32_t maxWidth, int32_t maxHeight,
                   ImageHead& head, std::string& reason) {
  if (!in.u16(head.width) || !in.u16(head.height) || !in.u16(head.colours)) {
    return refuse(reason, std::string("pack's ") + owner + " chunk is too short for its sizes");
  }
  if (head.width < 1 || head.height < 1 || head.width > maxWidth || head.height > maxHeight) {
    return refuse(reason, std::string("pack's ") + owner + " is " + std::to_string(head.width) +
                              "x" + std::to_string(head.height) + ", outside 1x1 to " +
                              std::to_string(maxWidth) + "x" + std::to_string(maxHeight));
  }
  if (head.colours < 1 || head.colours > kMaxPaletteColours) {
    return refuse(reason, std::string("pack's ") + owner + " palette must hold 1 to 256 colours");
  }
  return true;
}

// Bytes of palette and image after the head; at most 256 * 3 + 640 * 300, so no overflow.
size_t imageBodyBytes(const ImageHead& head) {
  return 3 * size_t{head.colours} + size_t{head.width} * head.height;
}

void readImageBody(ByteReader& in, const ImageHead& head, std::vector<uint8_t>& image,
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

std::string lengthMismatch(const char* tag, size_t holds, size_t needs) {
  return std::string("pack's ") + tag + " chunk holds " + std::to_string(holds) +
         " bytes, not the " + std::to_string(needs) + " its sizes need";
}

bool readLogo(std::span<const uint8_t> payload, LogoContent& logo, std::string& reason) {
  ByteReader in(payload);
  ImageHead head;
  if (!readImageHead(in, "logo", kMaxPackLogoWidth, kMaxPackLogoHeight, head, reason)) return false;
  const size_t needs = kImageHeadBytes + imageBodyBytes(head);
  if (payload.size() != needs) return refuse(reason, lengthMismatch("LOGO", payload.size(), needs));
  logo.width = head.width;
  logo.height = head.height;
  readImageBody(in, head, logo.image, logo.palette);
  return true;
}

bool readFont(std::span<const uint8_t> payload, FontContent& font, std::string& reason) {
  ByteReader in(payload);
  ImageHead head;
  if (!readImageHead(in, "font sheet", kMaxPackSheetWidth, kMaxPackSheetHeight, head, reason)) {
    return false;
  }
  // The glyph count sits after the sheet; the chunk must reach it before it is read.
  const size_t sheetEnd = kImageHeadBytes + imageBodyBytes(head);
  if (payload.size() < sheetEnd + 2) {
    return refuse(reason, lengthMismatch("FONT", payload.size(), sheetEnd + 2));
  }
  const uint16_t glyphCount = static_cast<uint16_t>(payload[sheetEnd] | payload[sheetEnd + 1] << 8);
  if (glyphCount < 1 || glyphCount > kMaxGlyphCount) {
    return refuse(reason, "pack's font must have 1 to 256 glyphs");
  }
  const size_t needs = sheetEnd + 2 + kGlyphRecordBytes * glyphCount;
  if (payload.size() != needs) return refuse(reason, lengthMismatch("FONT", payload.size(), needs));
  font.sheetWidth = head.width;
  font.sheetHeight = head.height;
  readImageBody(in, head, font.sheet, font.palette);
  uint16_t countAgain = 0;  // read above, before the records' length was known
  in.u16(countAgain);
  font.glyphs.resize(glyphCount);
  for (size_t n = 0; n < glyphCount; ++n) {
    GlyphRect& g = font.glyphs[n];
    uint16_t top = 0;
    in.u8(g.character);
    in.u16(g.x);
    in.u16(top);
    in.u16(g.w);
    in.u16(g.h);
    in.u16(g.yOffset);
    // The content counts rows from 1 at the sheet's top; the pack from 0. A top past the
    // sheet is refused here, before adding one could wrap.
    if (top >= head.height) {
      return refuse(reason, "glyph " + std::to_string(n) + " lies outside the font sheet");
    }
    g.y = static_cast<uint16_t>(top + 1);
  }
  return true;
}

// Copies a byte chunk (title, text, song) after checking it against its limit.
template <typename Bytes>
bool readBytes(std::span<const uint8_t> payload, size_t limit, const char* what, Bytes& out,
               std::string& reason) {
  if (payload.size() > limit) return refuse(reason, std::string("pack's ") + what);
  out.assign(payload.begin(), payload.end());
  return true;
}

bool readPart(Part part, std::span<const uint8_t> payload, IntroContent& content,
              std::string& reason) {
  switch (part) {
    case kTitle:
      return readBytes(payload, kMaxTitleBytes, "title is longer than 100 bytes", content.title,
                       reason);
    case kText:
      return readBytes(payload, kMaxPackTextBytes, "scroll text is over the 64 KiB limit",
                       content.scrollText, reason);
    case kLogo:
      return readLogo(payload, content.logo, reason);
    case kFont:
      return readFont(payload, content.font, reason);
    case kSong:
      return readBytes(payload, kMaxPackSongBytes, "song is over the 16 MiB limit", content.song,
                       reason);
    case kPartCount:
      break;
  }
  return true;
}

// The header: the magic, a version this program reads, and a length the bytes match.
bool checkHeader(std::span<const uint8_t> bytes, std::string& reason) {
  const size_t magicBytes = std::min(bytes.size(), kPackMagic.size());
  if (bytes.empty() ||
      !std::equal(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(magicBytes),
                  kPackMagic.begin())) {
    return refuse(reason, "not a pack (it does not start with the pack magic)");
  }
  if (bytes.size() < kHeaderBytes) {
    return refuse(reason, "pack is cut off (" + std::to_string(bytes.size()) +
                              " bytes, shorter than its header)");
  }
  const uint32_t version = u32At(bytes, 8);
  const uint32_t length = u32At(bytes, 12);
  if (version > kPackVersion) {
    return refuse(reason, "pack was made by a newer version (" + std::to_string(version) +
                              ") of the pack layout; this program reads version " +
                              std::to_string(kPackVersion));
  }
  if (version == 0) return refuse(reason, "pack is corrupt (its version is 0)");
  if (length > kMaxPackBytes) {
    return refuse(reason, "pack is over the 17 MiB limit (" + std::to_string(length) + " bytes)");
  }
  if (length < kHeaderBytes + kChecksumBytes) {
    return refuse(reason,
                  "pack is corrupt (its length field says " + std::to_string(length) + " bytes)");
  }
  if (bytes.size() < length) {
    return refuse(reason, "pack is cut off (" + std::to_string(bytes.size()) + " of " +
                              std::to_string(length) + " bytes)");
  }
  if (bytes.size() > length) {
    return refuse(
        reason, "pack has " + std::to_string(bytes.size() - length) + " stray bytes after its end");
  }
  if (crc32(bytes.first(length - kChecksumBytes)) != u32At(bytes, length - kChecksumBytes)) {
    return refuse(reason, "pack is corrupt (its checksum does not match)");
  }
  return true;
}

// ---- Windows exes -----------------------------------------------------------------------

enum class ImageEnd { kFound, kNotPe, kCutOff };

// Where a Windows exe's own bytes end: past its headers and section table, its sections'
// raw data and its COFF symbol table with the string table behind it.
ImageEnd findImageEnd(std::span<const uint8_t> exe, uint64_t& end) {
  constexpr size_t kLfanewAt = 0x3c;
  constexpr size_t kCoffBytes = 20;
  constexpr size_t kSectionBytes = 40;
  constexpr uint64_t kSymbolBytes = 18;
  // 1. The DOS header's signature and the offset of the PE signature.
  if (exe.size() < kLfanewAt + 4 || exe[0] != 'M' || exe[1] != 'Z') return ImageEnd::kNotPe;
  const uint64_t peAt = u32At(exe, kLfanewAt);
  if (peAt + 4 + kCoffBytes > exe.size()) return ImageEnd::kNotPe;
  const size_t pe = static_cast<size_t>(peAt);
  if (exe[pe] != 'P' || exe[pe + 1] != 'E' || exe[pe + 2] != 0 || exe[pe + 3] != 0) {
    return ImageEnd::kNotPe;
  }
  // 2. The COFF header: section count, symbol table and the optional header's size.
  const size_t coff = pe + 4;
  const uint32_t sections = static_cast<uint32_t>(exe[coff + 2] | exe[coff + 3] << 8);
  const uint64_t symbolsAt = u32At(exe, coff + 8);
  const uint64_t symbolCount = u32At(exe, coff + 12);
  const uint32_t optionalBytes = static_cast<uint32_t>(exe[coff + 16] | exe[coff + 17] << 8);
  // 3. The section table, inside the file, and each section's raw data.
  const uint64_t tableAt = coff + kCoffBytes + optionalBytes;
  end = tableAt + uint64_t{sections} * kSectionBytes;
  if (end > exe.size()) return ImageEnd::kCutOff;
  for (uint32_t s = 0; s < sections; ++s) {
    const size_t header = static_cast<size_t>(tableAt) + s * kSectionBytes;
    const uint64_t rawBytes = u32At(exe, header + 16);
    const uint64_t rawAt = u32At(exe, header + 20);
    if (rawBytes > 0) end = std::max(end, rawAt + rawBytes);
  }
  // 4. The symbol table, and the string table whose length (itself included) follows it.
  if (symbolsAt != 0) {
    const uint64_t stringsAt = symbolsAt + symbolCount * kSymbolBytes;
    if (stringsAt + 4 > exe.size()) return ImageEnd::kCutOff;
    end = std::max(end,
                   stringsAt + std::max<uint64_t>(4, u32At(exe, static_cast<size_t>(stringsAt))));
  }
  return end > exe.size() ? ImageEnd::kCutOff : ImageEnd::kFound;
}

}  // namespace

bool checkPackLimits(const IntroContent& content, std::string& reason) {
  if (content.scrollText.size() > kMaxPackTextBytes) {
    return refuse(reason, "scroll text is over the 64 KiB limit of a pack");
  }
  if (content.logo.width > kMaxPackLogoWidth || content.logo.height > kMaxPackLogoHeight) {
    return refuse(reason, "logo is larger than the 640x300 of a pack");
  }
  if (content.font.sheetWidth > kMaxPackSheetWidth ||
      content.font.sheetHeight > kMaxPackSheetHeight) {
    return refuse(reason, "font sheet is larger than the 320x256 of a pack");
  }
  if (content.song.size() > kMaxPackSongBytes) {
    return refuse(reason, "song is over the 16 MiB limit of a pack");
  }
  reason.clear();
  return true;
}

std::vector<uint8_t> writePack(const IntroContent& content) {
  // Content a reader would refuse makes no pack; callers check first and say why.
  std::string reason;
  if (!checkIntroContent(content, reason) || !checkPackLimits(content, reason)) return {};

  std::vector<uint8_t> out(kPackMagic.begin(), kPackMagic.end());
  putU32(out, kPackVersion);
  putU32(out, 0);  // the whole length, filled in at the end

  size_t at = beginChunk(out, kTitle);
  out.insert(out.end(), content.title.begin(), content.title.end());
  endChunk(out, at);

  at = beginChunk(out, kText);
  out.insert(out.end(), content.scrollText.begin(), content.scrollText.end());
  endChunk(out, at);

  const LogoContent& logo = content.logo;
  at = beginChunk(out, kLogo);
  putImage(out, logo.width, logo.height, logo.image, logo.palette);
  endChunk(out, at);

  const FontContent& font = content.font;
  at = beginChunk(out, kFont);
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

  at = beginChunk(out, kSong);
  out.insert(out.end(), content.song.begin(), content.song.end());
  endChunk(out, at);

  patchU32(out, 12, static_cast<uint32_t>(out.size() + kChecksumBytes));
  putU32(out, crc32(out));
  return out;
}

bool looksLikePack(std::span<const uint8_t> bytes) {
  return bytes.size() >= kPackMagic.size() &&
         std::equal(kPackMagic.begin(), kPackMagic.end(), bytes.begin());
}

bool readPack(std::span<const uint8_t> bytes, IntroContent& content, std::string& reason) {
  // 1. The header and the checksum over the whole pack.
  if (!checkHeader(bytes, reason)) return false;
  const size_t length = u32At(bytes, 12);

  // 2. The chunks, in any order, each part once; a tag this version does not know is skipped.
  IntroContent read;
  std::array<bool, kPartCount> seen{};
  ByteReader in(bytes.subspan(kHeaderBytes, length - kHeaderBytes - kChecksumBytes));
  while (in.left() > 0) {
    std::span<const uint8_t> tag, payload;
    uint32_t payloadBytes = 0;
    if (!in.take(4, tag) || !in.u32(payloadBytes)) {
      return refuse(reason, "pack is corrupt (a chunk header runs past its end)");
    }
    if (!in.take(payloadBytes, payload)) {
      return refuse(reason, "pack's " + tagName(tag) + " runs past the end of the pack");
    }
    size_t part = 0;
    while (part < kPartCount && std::memcmp(tag.data(), kTags[part], 4) != 0) ++part;
    if (part == kPartCount) continue;
    if (seen[part]) return refuse(reason, std::string("pack has two ") + kTags[part] + " chunks");
    seen[part] = true;
    if (!readPart(static_cast<Part>(part), payload, read, reason)) return false;
  }
  for (size_t part = 0; part < kPartCount; ++part) {
    if (!seen[part]) return refuse(reason, std::string("pack has no ") + kTags[part] + " chunk");
  }

  // 3. The content as a whole, as every program checks it.
  if (!checkPackLimits(read, reason) || !checkIntroContent(read, reason)) return false;
  content = std::move(read);
  reason.clear();
  return true;
}

CarriedPack findCarriedPack(std::span<const uint8_t> exe, std::span<const uint8_t>& pack,
                            std::string& reason) {
  pack = {};
  uint64_t imageEnd = 0;
  switch (findImageEnd(exe, imageEnd)) {
    case ImageEnd::kNotPe:
      reason = "not a Windows exe";
      return CarriedPack::kBroken;
    case ImageEnd::kCutOff:
      reason = "exe is cut off inside its own image";
      return CarriedPack::kBroken;
    case ImageEnd::kFound:
      break;
  }
  const std::span<const uint8_t> tail = exe.subspan(static_cast<size_t>(imageEnd));
  if (tail.empty()) {
    reason.clear();
    return CarriedPack::kNone;
  }
  // What follows the image must be a pack and then a trailer naming the pack's length.
  const bool trailerFound =
      tail.size() >= kTrailerBytes &&
      std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), tail.end() - kTrailerBytes);
  const size_t magicBytes = std::min(tail.size(), kPackMagic.size());
  const bool startsAsPack = std::equal(
      tail.begin(), tail.begin() + static_cast<ptrdiff_t>(magicBytes), kPackMagic.begin());
  if (!trailerFound) {
    reason = startsAsPack ? "its pack is cut off"
                          : "it carries " + std::to_string(tail.size()) +
                                " bytes after its image that are not a pack";
    return CarriedPack::kBroken;
  }
  const uint64_t packBytes = u64At(tail, tail.size() - 8);
  if (packBytes != tail.size() - kTrailerBytes) {
    reason = "its pack's trailer names " + std::to_string(packBytes) + " bytes, but " +
             std::to_string(tail.size() - kTrailerBytes) + " lie before it";
    return CarriedPack::kBroken;
  }
  if (!looksLikePack(tail)) {
    reason = "what it carries after its image is not a pack";
    return CarriedPack::kBroken;
  }
  pack = tail.first(tail.size() - kTrailerBytes);
  reason.clear();
  return CarriedPack::kFound;
}

bool carryPack(std::span<const uint8_t> stockExe, std::span<const uint8_t> pack,
               std::vector<uint8_t>& exe, std::string& reason) {
  uint64_t imageEnd = 0;
  switch (findImageEnd(stockExe, imageEnd)) {
    case ImageEnd::kNotPe:
      return refuse(reason, "not a Windows exe");
    case ImageEnd::kCutOff:
      return refuse(reason, "exe is cut off inside its own image");
    case ImageEnd::kFound:
      break;
  }
  if (imageEnd != stockExe.size()) {
    return refuse(reason, "exe already carries something after its image");
  }
  if (!looksLikePack(pack)) return refuse(reason, "what it would carry is not a pack");
  std::vector<uint8_t> out;
  out.reserve(stockExe.size() + pack.size() + kTrailerBytes);
  out.assign(stockExe.begin(), stockExe.end());
  out.insert(out.end(), pack.begin(), pack.end());
  out.insert(out.end(), kTrailerMagic.begin(), kTrailerMagic.end());
  const uint64_t packBytes = pack.size();
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(packBytes >> (8 * k)));
  exe = std::move(out);
  reason.clear();
  return true;
}
