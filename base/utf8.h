// Reading UTF-8 one character at a time, and naming a character in a one-line reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace base {

// The character starting at bytes[at]: its byte length (1..4), with codePoint set, or 0
// when the bytes there are not well-formed UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included).
size_t decodeUtf8(std::span<const uint8_t> bytes, size_t at, uint32_t& codePoint);

// A character as a reason shows it: 'A' or 'é' when it prints, U+0009 when it does not.
std::string describeCharacter(uint32_t codePoint);

}  // namespace base
