// The full built-in font: every printable character of Latin-1 (U+0021..U+007E and
// U+00A0..U+00FF) in the built-in font's style, its 47 glyphs among them with the same
// pixels. The maker draws a text with it when the built-in font lacks a character the text
// needs; it is never part of the built-in show.
#pragma once

#include <string_view>

#include "assets/content.h"
#include "base/result.h"

namespace assets {

// The full font as one value. Its sheet is taller than a content's font may be (320x680),
// so it is a source of glyphs, not a font to pack: fullFontFor cuts a packable font from it.
FontContent fullBuiltInFont();

// A font holding the full font's glyphs for the bytes of text (each glyph once, however many
// bytes draw it), laid out on a sheet within the content limits, so a pack carries it as any
// font. Refused when the glyphs the text uses do not fit one 320x256 sheet.
base::Result<FontContent> fullFontFor(std::string_view text);

// Whether every glyph of font is the full font's glyph for its byte, pixel for pixel: the
// built-in font and every font fullFontFor made are.
bool drawnFromFullFont(const FontContent& font);

}  // namespace assets
