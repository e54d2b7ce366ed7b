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

// The parts of a pack, each held in one chunk that appears at most once: the content's five
// in every pack, the show and its further texts, fonts and pictures in a version 2 pack.
enum class Part : size_t {
  kTitle,
  kText,
  kLogo,
  kFont,
  kSong,
  kShow,
  kShowText,                                  // TXT1 .. TXT4
  kShowFont = kShowText + kMaxScrollers,      // FNT1 .. FNT4
  kShowPicture = kShowFont + kMaxShowFonts,   // PIC1 .. PIC4
};
constexpr size_t kContentPartCount = 5;
constexpr size_t kPartCount = static_cast<size_t>(Part::kShowPicture) + kMaxShowPictures;
// Chunk tags by part, in the order the writer puts them. TXTn holds scroller n's text, FNTn
// the show's font n and PICn its picture n, each counted from 1 as the show names them.
constexpr const char* kTags[kPartCount] = {"TITL", "TEXT", "LOGO", "FONT", "SONG", "SHOW", "TXT1", "TXT2", "TXT3",
                                           "TXT4", "FNT1", "FNT2", "FNT3", "FNT4", "PIC1", "PIC2", "PIC3", "PIC4"};
static_assert(kMaxScrollers == 4 && kMaxShowFonts == 4 && kMaxShowPictures == 4, "one tag for each");

const char* tagOf(Part part) { return kTags[static_cast<size_t>(part)]; }
Part partAt(Part first, size_t index) { return static_cast<Part>(static_cast<size_t>(first) + index); }

// The SHOW chunk: its head, then a record for each scene (before its palette stops) and each
// scroller.
constexpr size_t kShowHeadBytes = 16;     // version (u32), 5 counts and flags (u16, u8 x3, u8), logo (u16 x3)
constexpr size_t kSceneRecordBytes = 17;  // effect, fade, logo, picture (u8), frames, speed (u32), count, size (u16), stops (u8)
constexpr size_t kStopBytes = 3;          // R, G, B
constexpr size_t kScrollerRecordBytes = 10;  // font (u8), y, amplitude, phase step, wave speed (u16), speed (u8)
// The show flags' bits: the logo's x is given; the show flashes (ShowContent::flashes).
constexpr uint8_t kLogoXGiven = 1;
constexpr uint8_t kShowFlashes = 2;
constexpr uint8_t kShowFlagsKnown = kLogoXGiven | kShowFlashes;

// The effects and fades by the codes the SHOW chunk gives them, which stay as they are
// whatever order the enums take.
constexpr SceneEffect kEffectCodes[] = {SceneEffect::kLissajousTrails, SceneEffect::kFlyOutTrails,
                                        SceneEffect::kStarfield,       SceneEffect::kRasterBars,
                                        SceneEffect::kPlasma,          SceneEffect::kVectorBalls,
                                        SceneEffect::kRotozoom};
constexpr SceneFade kFadeCodes[] = {SceneFade::kCut, SceneFade::kBlack, SceneFade::kTrails};

// A speed's IEEE 754 bits and back, by copy: the browser build's library has no bit_cast.
uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
float floatOf(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

template <typename T, size_t N>
uint8_t codeOf(const T (&codes)[N], T value) {
  for (size_t n = 0; n < N; ++n) {
    if (codes[n] == value) return static_cast<uint8_t>(n);
  }
  return 0;  // never: the show was checked before it is written
}

// The largest pack the limits allow fits the whole-pack limit, so a writer that keeps to
// the content's and the show's limits never makes a pack a reader refuses for its size.
constexpr size_t kLargestFontChunk =
    kImageHeadBytes + 3 * kMaxPaletteColours + size_t{kMaxFontSheetWidth} * kMaxFontSheetHeight + 2 +
    kGlyphRecordBytes * kMaxGlyphCount;
constexpr size_t kLargestLogoChunk =
    kImageHeadBytes + 3 * kMaxPaletteColours + size_t{kMaxLogoWidth} * kMaxLogoHeight;
constexpr size_t kLargestShowChunk =
    kShowHeadBytes + kMaxScenes * (kSceneRecordBytes + kStopBytes * kMaxPaletteStops) +
    kMaxScrollers * kScrollerRecordBytes;
constexpr size_t kLargestPack =
    kHeaderBytes + kPartCount * kChunkHeaderBytes + kMaxTitleBytes + kMaxScrollTextBytes + kLargestLogoChunk +
    kLargestFontChunk + kMaxSongBytes + kLargestShowChunk + kMaxScrollers * kMaxScrollTextBytes +
    kMaxShowFonts * kLargestFontChunk + kMaxShowPictures * kLargestLogoChunk + kChecksumBytes;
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

void putBytesChunk(std::vector<uint8_t>& out, Part part, std::span<const uint8_t> bytes) {
  const size_t at = beginChunk(out, part);
  out.insert(out.end(), bytes.begin(), bytes.end());
  endChunk(out, at);
}

std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void putLogoChunk(std::vector<uint8_t>& out, Part part, const LogoContent& logo) {
  const size_t at = beginChunk(out, part);
  putImage(out, logo.width, logo.height, logo.image, logo.palette);
  endChunk(out, at);
}

void putFontChunk(std::vector<uint8_t>& out, Part part, const FontContent& font) {
  const size_t at = beginChunk(out, part);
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
}

// The SHOW chunk; show has passed checkShowContent, so every value fits its field.
void putShowChunk(std::vector<uint8_t>& out, const ShowContent& show) {
  const size_t at = beginChunk(out, Part::kShow);
  putU32(out, kShowVersion);
  putU16(out, static_cast<uint32_t>(show.scenes.size()));
  out.push_back(static_cast<uint8_t>(show.scrollers.size()));
  out.push_back(static_cast<uint8_t>(show.fonts.size()));
  out.push_back(static_cast<uint8_t>(show.pictures.size()));
  out.push_back(static_cast<uint8_t>((show.logo.x ? kLogoXGiven : 0) | (show.flashes ? kShowFlashes : 0)));
  putU16(out, static_cast<uint16_t>(show.logo.x.value_or(0)));  // two's complement
  putU16(out, static_cast<uint32_t>(show.logo.bottom));
  putU16(out, static_cast<uint32_t>(show.logo.bob));
  for (const SceneContent& scene : show.scenes) {
    out.push_back(codeOf(kEffectCodes, scene.effect));
    out.push_back(codeOf(kFadeCodes, scene.fade));
    out.push_back(scene.logo ? 1 : 0);
    out.push_back(static_cast<uint8_t>(scene.picture));
    putU32(out, static_cast<uint32_t>(scene.frames));
    putU32(out, bitsOf(scene.speed));
    putU16(out, static_cast<uint32_t>(scene.count));
    putU16(out, static_cast<uint32_t>(scene.size));
    out.push_back(static_cast<uint8_t>(scene.palette.size()));
    for (uint32_t stop : scene.palette) {
      out.push_back(static_cast<uint8_t>(stop >> 16));
      out.push_back(static_cast<uint8_t>(stop >> 8));
      out.push_back(static_cast<uint8_t>(stop));
    }
  }
  for (const ScrollerContent& scroller : show.scrollers) {
    out.push_back(static_cast<uint8_t>(scroller.font));
    putU16(out, static_cast<uint32_t>(scroller.y));
    putU16(out, static_cast<uint32_t>(scroller.amplitude));
    putU16(out, static_cast<uint32_t>(scroller.phaseStep));
    putU16(out, static_cast<uint32_t>(scroller.waveSpeed));
    out.push_back(static_cast<uint8_t>(scroller.speed));
  }
  endChunk(out, at);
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

Result<ImageHead> readImageHead(base::ByteReader& in, const std::string& owner, int32_t maxWidth,
                                int32_t maxHeight) {
  ImageHead head;
  if (!in.tryU16le(head.width) || !in.tryU16le(head.height) || !in.tryU16le(head.colours)) {
    return refuse("pack's " + owner + " chunk is too short for its sizes");
  }
  if (head.width < 1 || head.height < 1 || head.width > maxWidth || head.height > maxHeight) {
    return refuse("pack's " + owner + " is " + std::to_string(head.width) + "x" +
                  std::to_string(head.height) + ", outside 1x1 to " + std::to_string(maxWidth) +
                  "x" + std::to_string(maxHeight));
  }
  if (head.colours < 1 || head.colours > kMaxPaletteColours) {
    return refuse("pack's " + owner + " palette must hold 1 to 256 colours");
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

// What a reason calls the content's logo and font, or the show's picture n and font n.
// The number is the tag's last character; appended, not concatenated, which GCC 12 warns of
// wrongly (-Wrestrict) for a 32-bit target.
std::string numberedName(std::string name, Part part) {
  name.push_back(tagOf(part)[3]);
  return name;
}
std::string pictureName(Part part) { return part == Part::kLogo ? "logo" : numberedName("show picture ", part); }
std::string fontName(Part part) { return part == Part::kFont ? "font" : numberedName("show font ", part); }

Status readLogo(std::span<const uint8_t> payload, Part part, LogoContent& logo) {
  base::ByteReader in(payload);
  const Result<ImageHead> head = readImageHead(in, pictureName(part), kMaxLogoWidth, kMaxLogoHeight);
  if (!head) return refuse(head.reason());
  const size_t needs = kImageHeadBytes + imageBodyBytes(*head);
  if (payload.size() != needs) return lengthMismatch(tagOf(part), payload.size(), needs);
  logo.width = head->width;
  logo.height = head->height;
  readImageBody(in, *head, logo.image, logo.palette);
  return {};
}

Status readFont(std::span<const uint8_t> payload, Part part, FontContent& font) {
  base::ByteReader in(payload);
  const std::string sheetName = fontName(part) + " sheet";
  const Result<ImageHead> head = readImageHead(in, sheetName, kMaxFontSheetWidth, kMaxFontSheetHeight);
  if (!head) return refuse(head.reason());
  // The glyph count sits after the sheet; the chunk must reach it before it is read.
  const size_t sheetEnd = kImageHeadBytes + imageBodyBytes(*head);
  if (payload.size() < sheetEnd + 2) return lengthMismatch(tagOf(part), payload.size(), sheetEnd + 2);
  const uint16_t glyphCount = base::u16leAt(payload, sheetEnd);
  if (glyphCount < 1 || glyphCount > kMaxGlyphCount) {
    return refuse("pack's " + fontName(part) + " must have 1 to 256 glyphs");
  }
  const size_t needs = sheetEnd + 2 + kGlyphRecordBytes * glyphCount;
  if (payload.size() != needs) return lengthMismatch(tagOf(part), payload.size(), needs);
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
      return refuse("glyph " + std::to_string(n) + " lies outside the " + sheetName);
    }
    g.y = static_cast<uint16_t>(top + 1);
  }
  return {};
}

// Copies a byte chunk (title, text, song) after checking it against its limit.
template <typename Bytes>
Status readBytes(std::span<const uint8_t> payload, size_t limit, const std::string& what, Bytes& out) {
  if (payload.size() > limit) return refuse("pack's " + what);
  out.assign(payload.begin(), payload.end());
  return {};
}

Status readContentPart(Part part, std::span<const uint8_t> payload, IntroContent& content) {
  switch (part) {
    case Part::kTitle:
      return readBytes(payload, kMaxTitleBytes, "title is longer than 100 bytes", content.title);
    case Part::kText:
      return readBytes(payload, kMaxScrollTextBytes, "scroll text is over the 64 KiB limit",
                       content.scrollText);
    case Part::kLogo:
      return readLogo(payload, part, content.logo);
    case Part::kFont:
      return readFont(payload, part, content.font);
    case Part::kSong:
      return readBytes(payload, kMaxSongBytes, "song is over the 16 MiB limit", content.song);
    default:
      return {};  // the show's parts are read with the show
  }
}

base::Refusal showCutOff(const std::string& where) {
  return refuse("pack's SHOW chunk is cut off in " + where);
}

// A scene's record and its palette stops. Codes and counts that have no value to stand for
// are refused here; the values' ranges are checkShowContent's.
Status readScene(base::ByteReader& in, size_t n, SceneContent& scene) {
  const std::string name = "scene " + std::to_string(n + 1);
  std::span<const uint8_t> record;
  if (!in.take(kSceneRecordBytes, record)) return showCutOff(name);
  base::ByteReader fields(record);
  const uint8_t effect = fields.u8();
  const uint8_t fade = fields.u8();
  const uint8_t logo = fields.u8();
  scene.picture = fields.u8();
  const uint32_t frames = fields.u32le();
  scene.speed = floatOf(fields.u32le());
  scene.count = fields.u16le();
  scene.size = fields.u16le();
  const uint8_t stops = fields.u8();
  if (effect >= std::size(kEffectCodes)) {
    return refuse("pack's show " + name + " has effect code " + std::to_string(effect) + ", outside 0..6");
  }
  if (fade >= std::size(kFadeCodes)) {
    return refuse("pack's show " + name + " has fade code " + std::to_string(fade) + ", outside 0..2");
  }
  if (logo > 1) return refuse("pack's show " + name + " logo is " + std::to_string(logo) + ", neither 0 nor 1");
  if (frames > static_cast<uint32_t>(kMaxSceneFrames)) {
    return refuse("pack's show " + name + " frames is " + std::to_string(frames) + ", outside 1.." +
                  std::to_string(kMaxSceneFrames));
  }
  if (stops != 0 && (stops < kMinPaletteStops || stops > kMaxPaletteStops)) {
    return refuse("pack's show " + name + " palette has " + std::to_string(stops) + " stops, neither 0 nor 2..16");
  }
  scene.effect = kEffectCodes[effect];
  scene.fade = kFadeCodes[fade];
  scene.logo = logo == 1;
  scene.frames = static_cast<int32_t>(frames);
  std::span<const uint8_t> rgb;
  if (!in.take(kStopBytes * stops, rgb)) return showCutOff(name + " palette");
  scene.palette.resize(stops);
  for (size_t k = 0; k < stops; ++k) {
    scene.palette[k] = uint32_t{rgb[3 * k]} << 16 | uint32_t{rgb[3 * k + 1]} << 8 | rgb[3 * k + 2];
  }
  return {};
}

Status readScroller(base::ByteReader& in, size_t n, ScrollerContent& scroller) {
  std::span<const uint8_t> record;
  if (!in.take(kScrollerRecordBytes, record)) return showCutOff("scroller " + std::to_string(n + 1));
  base::ByteReader fields(record);
  scroller.font = fields.u8();
  scroller.y = fields.u16le();
  scroller.amplitude = fields.u16le();
  scroller.phaseStep = fields.u16le();
  scroller.waveSpeed = fields.u16le();
  scroller.speed = fields.u8();
  return {};
}

// The SHOW chunk: the version first, so a newer show is refused as such whatever follows;
// then the counts, bounded before anything is allocated, the logo, the scenes and the
// scrollers (their texts come from their own chunks), the payload ending at the last.
Status readShowChunk(std::span<const uint8_t> payload, ShowContent& show) {
  base::ByteReader in(payload);
  uint32_t version = 0;
  if (!in.tryU32le(version)) return showCutOff("its version");
  if (version > kShowVersion) {
    return refuse("pack's show was made by a newer version (" + std::to_string(version) +
                  ") of the show layout; this program reads version " + std::to_string(kShowVersion));
  }
  if (version == 0) return refuse("pack's show is corrupt (its version is 0)");
  std::span<const uint8_t> head;
  if (!in.take(kShowHeadBytes - 4, head)) return showCutOff("its counts");
  base::ByteReader fields(head);
  const uint16_t scenes = fields.u16le();
  const uint8_t scrollers = fields.u8();
  const uint8_t fonts = fields.u8();
  const uint8_t pictures = fields.u8();
  const uint8_t flags = fields.u8();
  const int16_t logoX = static_cast<int16_t>(fields.u16le());
  show.logo.bottom = fields.u16le();
  show.logo.bob = fields.u16le();
  if (scenes < 1 || scenes > kMaxScenes) {
    return refuse("pack's show has " + std::to_string(scenes) + " scenes, outside 1..256");
  }
  if (scrollers > kMaxScrollers) {
    return refuse("pack's show has " + std::to_string(scrollers) + " scrollers, outside 0..4");
  }
  if (fonts > kMaxShowFonts) {
    return refuse("pack's show has " + std::to_string(fonts) + " further fonts, outside 0..4");
  }
  if (pictures > kMaxShowPictures) {
    return refuse("pack's show has " + std::to_string(pictures) + " pictures, outside 0..4");
  }
  // A bit this program does not know could ask for what it cannot do (a warning first, say),
  // so the show is refused rather than drawn without it.
  if ((flags & ~kShowFlagsKnown) != 0) {
    return refuse("pack's show has flags " + std::to_string(flags) + ", of which this program knows only 1 and 2");
  }
  show.flashes = (flags & kShowFlashes) != 0;
  if (flags & kLogoXGiven) {
    show.logo.x = logoX;
  } else if (logoX != 0) {
    return refuse("pack's show gives a logo x of " + std::to_string(logoX) + " but says it gives none");
  }
  show.scenes.resize(scenes);
  for (size_t n = 0; n < scenes; ++n) {
    if (Status s = readScene(in, n, show.scenes[n]); !s) return s;
  }
  show.scrollers.resize(scrollers);
  for (size_t n = 0; n < scrollers; ++n) {
    if (Status s = readScroller(in, n, show.scrollers[n]); !s) return s;
  }
  if (!in.atEnd()) {
    return refuse("pack's SHOW chunk has " + std::to_string(in.left()) + " bytes past its last record");
  }
  show.fonts.resize(fonts);
  show.pictures.resize(pictures);
  return {};
}

// The show's further chunks, as many of each as the SHOW chunk counts: each of those there,
// and none beyond them.
Status readShowParts(const std::array<std::optional<std::span<const uint8_t>>, kPartCount>& payloads,
                     ShowContent& show) {
  for (size_t n = 0; n < kMaxScrollers; ++n) {
    const Part part = partAt(Part::kShowText, n);
    const auto& payload = payloads[static_cast<size_t>(part)];
    if (n >= show.scrollers.size()) {
      if (payload) {
        return refuse(std::string("pack has a ") + tagOf(part) + " chunk, but its show has " +
                      std::to_string(show.scrollers.size()) + " scrollers");
      }
      continue;
    }
    if (!payload) return refuse(std::string("pack has no ") + tagOf(part) + " chunk for its show");
    const std::string what = "scroller " + std::to_string(n + 1) + " text is over the 64 KiB limit";
    if (Status s = readBytes(*payload, kMaxScrollTextBytes, what, show.scrollers[n].text); !s) return s;
  }
  for (size_t n = 0; n < kMaxShowFonts; ++n) {
    const Part part = partAt(Part::kShowFont, n);
    const auto& payload = payloads[static_cast<size_t>(part)];
    if (n >= show.fonts.size()) {
      if (payload) {
        return refuse(std::string("pack has a ") + tagOf(part) + " chunk, but its show has " +
                      std::to_string(show.fonts.size()) + " further fonts");
      }
      continue;
    }
    if (!payload) return refuse(std::string("pack has no ") + tagOf(part) + " chunk for its show");
    if (Status s = readFont(*payload, part, show.fonts[n]); !s) return s;
  }
  for (size_t n = 0; n < kMaxShowPictures; ++n) {
    const Part part = partAt(Part::kShowPicture, n);
    const auto& payload = payloads[static_cast<size_t>(part)];
    if (n >= show.pictures.size()) {
      if (payload) {
        return refuse(std::string("pack has a ") + tagOf(part) + " chunk, but its show has " +
                      std::to_string(show.pictures.size()) + " pictures");
      }
      continue;
    }
    if (!payload) return refuse(std::string("pack has no ") + tagOf(part) + " chunk for its show");
    if (Status s = readLogo(*payload, part, show.pictures[n]); !s) return s;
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
    return refuse("pack is over the " + std::to_string(kMaxPackBytes >> 20) + " MiB limit (" +
                  std::to_string(length) + " bytes)");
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

std::vector<uint8_t> writePack(const IntroContent& content, const ShowContent* show) {
  // Content a reader would refuse makes no pack; callers check first and say why.
  if (!checkIntroContent(content)) return {};
  if (show != nullptr && !checkShowContent(*show)) return {};

  std::vector<uint8_t> out(kPackMagic.begin(), kPackMagic.end());
  putU32(out, show != nullptr ? kPackVersion : kPackVersionWithoutShow);
  putU32(out, 0);  // the whole length, filled in at the end

  putBytesChunk(out, Part::kTitle, bytesOf(content.title));
  putBytesChunk(out, Part::kText, bytesOf(content.scrollText));
  putLogoChunk(out, Part::kLogo, content.logo);
  putFontChunk(out, Part::kFont, content.font);
  putBytesChunk(out, Part::kSong, content.song);
  if (show != nullptr) {
    putShowChunk(out, *show);
    for (size_t n = 0; n < show->scrollers.size(); ++n) {
      putBytesChunk(out, partAt(Part::kShowText, n), bytesOf(show->scrollers[n].text));
    }
    for (size_t n = 0; n < show->fonts.size(); ++n) putFontChunk(out, partAt(Part::kShowFont, n), show->fonts[n]);
    for (size_t n = 0; n < show->pictures.size(); ++n) {
      putLogoChunk(out, partAt(Part::kShowPicture, n), show->pictures[n]);
    }
  }

  patchU32(out, 12, static_cast<uint32_t>(out.size() + kChecksumBytes));
  putU32(out, base::crc32(out));
  return out;
}

std::vector<uint8_t> writePack(const PackContent& pack) {
  return writePack(pack.content, pack.show ? &*pack.show : nullptr);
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

std::optional<PackPartSizes> packPartSizes(std::span<const uint8_t> bytes) {
  if (!checkHeader(bytes)) return std::nullopt;
  const size_t length = base::u32leAt(bytes, 12);
  PackPartSizes sizes;
  base::ByteReader in(bytes.subspan(kHeaderBytes, length - kHeaderBytes - kChecksumBytes));
  while (!in.atEnd()) {
    std::span<const uint8_t> tag, payload;
    uint32_t payloadBytes = 0;
    if (!in.take(4, tag) || !in.tryU32le(payloadBytes) || !in.take(payloadBytes, payload)) return std::nullopt;
    const size_t chunkBytes = kChunkHeaderBytes + static_cast<size_t>(payloadBytes);
    size_t part = 0;
    while (part < kPartCount && std::memcmp(tag.data(), kTags[part], 4) != 0) ++part;
    if (part == kPartCount) continue;
    const Part kind = static_cast<Part>(part);
    if (kind == Part::kText || (part >= static_cast<size_t>(Part::kShowText) && part < static_cast<size_t>(Part::kShowFont))) {
      sizes.texts += chunkBytes;
    } else if (kind == Part::kFont || (part >= static_cast<size_t>(Part::kShowFont) && part < static_cast<size_t>(Part::kShowPicture))) {
      sizes.fonts += chunkBytes;
    } else if (kind == Part::kLogo) {
      sizes.logo += chunkBytes;
    } else if (kind == Part::kSong) {
      sizes.song += chunkBytes;
    } else if (kind != Part::kTitle) {
      sizes.show += chunkBytes;
    }
  }
  return sizes;
}

Result<PackContent> readPackContent(std::span<const uint8_t> bytes) {
  // 1. The header and the checksum over the whole pack.
  if (Status header = checkHeader(bytes); !header) return refuse(header.reason());
  const uint32_t version = base::u32leAt(bytes, 8);
  const size_t length = base::u32leAt(bytes, 12);
  // A version 1 pack has no show: its show's tags are unknown there, as to the readers that
  // came before shows, and skipped alike.
  const size_t knownParts = version >= kPackVersion ? kPartCount : kContentPartCount;

  // 2. The chunks, in any order, each part once; a tag this version does not know is skipped.
  std::array<std::optional<std::span<const uint8_t>>, kPartCount> payloads{};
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
    while (part < knownParts && std::memcmp(tag.data(), kTags[part], 4) != 0) ++part;
    if (part == knownParts) continue;
    if (payloads[part]) return refuse(std::string("pack has two ") + kTags[part] + " chunks");
    payloads[part] = payload;
  }

  // 3. The content's parts, then the show's, each one there that must be.
  PackContent read;
  for (size_t part = 0; part < kContentPartCount; ++part) {
    if (!payloads[part]) return refuse(std::string("pack has no ") + kTags[part] + " chunk");
  }
  for (size_t part = 0; part < kContentPartCount; ++part) {
    if (Status s = readContentPart(static_cast<Part>(part), *payloads[part], read.content); !s) {
      return refuse(s.reason());
    }
  }
  if (version >= kPackVersion) {
    const auto& showPayload = payloads[static_cast<size_t>(Part::kShow)];
    if (!showPayload) return refuse("pack has no SHOW chunk");
    ShowContent& show = read.show.emplace();
    if (Status s = readShowChunk(*showPayload, show); !s) return refuse(s.reason());
    if (Status s = readShowParts(payloads, show); !s) return refuse(s.reason());
  }

  // 4. The content and the show as a whole, as every program checks them.
  if (Status checked = checkIntroContent(read.content); !checked) return refuse(checked.reason());
  if (read.show) {
    if (Status checked = checkShowContent(*read.show); !checked) return refuse("pack's show: " + checked.reason());
  }
  return read;
}

Result<IntroContent> readPack(std::span<const uint8_t> bytes) {
  Result<PackContent> read = readPackContent(bytes);
  if (!read) return refuse(read.reason());
  return std::move(read->content);
}

}  // namespace assets
