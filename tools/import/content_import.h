// Turning a user's own files into intro content: a PNG logo, a PNG font sheet with its
// glyph table, and a UTF-8 scroll text. Every importer trusts nothing in its input, checks
// sizes before it allocates, and refuses bad input with a one-line reason that does not
// name the file (the caller prints "PROGRAM: FILE: reason"), handed back as a base::Result.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content.h"
#include "base/result.h"

// A decoded picture: 8 bits per channel, R, G, B, A per pixel, top row first.
struct RgbaImage {
  int32_t width = 0;          // pixels per row
  int32_t height = 0;         // rows
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// The largest picture a caller takes, checked against the PNG's header before anything is
// inflated; what names the picture in the reason ("logo is 2000x2000, larger than 640x300").
struct PngLimit {
  int32_t maxWidth = 2048;  // the content record's own bound on a picture's side
  int32_t maxHeight = 2048;
  std::string_view what = "PNG";
};

// Decodes a PNG of any colour type (grey, RGB, palette, grey + alpha, RGBA), bit depth
// (1, 2, 4, 8, 16) and interlace, with its palette and tRNS transparency; 16-bit samples
// keep their high byte. Refused for anything that is not a whole, intact PNG within limit.
base::Result<RgbaImage> decodePng(std::span<const uint8_t> bytes, const PngLimit& limit = {});

struct LogoOptions {
  // A colour (0xRRGGBB) that is transparent wherever it appears; the PNG's alpha is then
  // ignored. Without it, alpha 128..255 is opaque and 0..127 transparent.
  std::optional<uint32_t> key;
};

// How far the logo's palette is from the picture it was made from.
struct LogoReport {
  double meanError = 0;  // root mean square of every opaque pixel's channel errors, 0..255
  double maxError = 0;   // the worst opaque pixel's own per-channel RMS error, 0..255
  int colours = 0;       // drawn colours in the palette, 1..255 (index 0 is the transparent black)
};

// Reads "RRGGBB" (six hex digits, an optional leading '#') as 0xRRGGBB, LogoOptions' key.
base::Result<uint32_t> parseLogoKey(std::string_view text);

// A logo made from a picture, with how far its palette is from the picture.
struct ImportedLogo {
  assets::LogoContent logo;
  LogoReport report;
};

// A logo from a PNG of at most 640x300: transparent pixels take index 0 (black), opaque ones
// a palette of at most 255 colours of the picture's own, none of them black, because the
// blend leaves black out. Lossless when the picture has at most 255 opaque colours.
base::Result<ImportedLogo> importLogo(std::span<const uint8_t> png, const LogoOptions& options);

// A font from a PNG sheet of at most 320x256, quantised to a 10-colour palette whose index 0
// is the black background (transparent and black pixels), and a glyph table: one glyph per
// line, "x y w h yOffset C" as in assets/glyph_table.txt, with C the character it draws,
// written as itself or as U+XXXX (needed for the space and '#', which starts a comment).
// Reasons for the table name its line.
base::Result<assets::FontContent> importFont(std::span<const uint8_t> png, std::string_view glyphTable);

// The scroll text from UTF-8 of at most 64 KiB, as the bytes the engine draws: each
// character becomes its Latin-1 byte, CR LF and CR become LF, a lower-case letter the font
// lacks shows as its upper case. Refuses malformed UTF-8 and characters the font cannot draw
// (space and line feed are always gaps), listing each with its line:column.
base::Result<std::string> importText(std::span<const uint8_t> utf8, const assets::FontContent& font);
