#include "base/utf8.h"

#include <cstdio>

namespace base {

size_t decodeUtf8(std::span<const uint8_t> bytes, size_t at, uint32_t& codePoint) {
  const uint8_t lead = bytes[at];
  size_t length = 1;
  uint32_t value = lead;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = bytes[at + k];
    if ((next & 0xc0u) != 0x80u) return 0;
    value = value << 6 | (next & 0x3fu);
  }
  static constexpr uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLowest[length] || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff) return 0;
  codePoint = value;
  return length;
}

std::string describeCharacter(uint32_t codePoint) {
  const bool control = codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0);
  if (control || codePoint == ' ' || codePoint == 0xa0 || codePoint > 0x10ffff) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    return name;
  }
  std::string text = "'";
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    text += static_cast<char>(0xc0 | codePoint >> 6);
    text += static_cast<char>(0x80 | (codePoint & 0x3f));
  } else if (codePoint < 0x10000) {
    text += static_cast<char>(0xe0 | codePoint >> 12);
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (codePoint & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | codePoint >> 18);
    text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (codePoint & 0x3f));
  }
  return text + "'";
}

std::string printableText(std::string_view text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::string shown;
  shown.reserve(text.size());
  size_t at = 0;
  while (at < bytes.size()) {
    uint32_t codePoint = 0;
    size_t length = decodeUtf8(bytes, at, codePoint);
    const bool control = codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0);
    if (length > 0 && !control) {
      shown.append(text.substr(at, length));
      at += length;
      continue;
    }
    if (length == 0) length = 1;  // one byte that starts no character, shown on its own
    for (size_t k = 0; k < length; ++k) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(bytes[at + k]));
      shown += escaped;
    }
    at += length;
  }
  return shown;
}

}  // namespace base
