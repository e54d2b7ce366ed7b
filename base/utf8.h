// Reading UTF-8 one character at a time, and naming a character in a one-line reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

// The character starting at bytes[at]: its byte length (1..4), with codePoint set, or 0
// when the bytes there are not well-formed UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included).
size_t decodeUtf8(std::span<const uint8_t> bytes, size_t at, uint32_t& codePoint);

// A character as a reason shows it: 'A' or 'é' when it prints, U+0009 when it does not.
std::string describeCharacter(uint32_t codePoint);

// A user's text as a one-line message shows it: well-formed UTF-8 as it is, and each byte of a
// control character (C0, DEL, the C1 controls) or of what is not UTF-8 as \xNN. A line feed or a
// NUL in a name cannot then break the line or cut it short, and no escape sequence reaches the
// terminal.
std::string printableText(std::string_view text);

}  // namespace base
