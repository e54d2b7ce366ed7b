// A minimal Windows exe, as the pack lookup sees one: a DOS header pointing at the PE
// signature, a COFF header, an optional header of zeros and a section table. Its sections are
// listed out of file order and one has no raw data at a far offset, so only the largest raw
// end counts. The image ends at 0x500, or at 0x540 with a COFF symbol table and string table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pe_fixture {

constexpr size_t kPeAt = 0x80;
constexpr size_t kCoffAt = kPeAt + 4;
constexpr size_t kOptionalBytes = 0xf0;
constexpr size_t kSectionTableAt = kCoffAt + 20 + kOptionalBytes;
constexpr size_t kImageEnd = 0x500;
constexpr size_t kImageEndWithSymbols = 0x540;

inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xffffu);
  put16(b, at + 2, v >> 16);
}

inline std::vector<uint8_t> minimalExe(bool withSymbols = false) {
  std::vector<uint8_t> b(withSymbols ? kImageEndWithSymbols : kImageEnd, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3c, kPeAt);
  std::memcpy(&b[kPeAt], "PE\0\0", 4);
  put16(b, kCoffAt, 0x8664);  // x86-64
  put16(b, kCoffAt + 2, 3);   // sections
  if (withSymbols) {
    put32(b, kCoffAt + 8, kImageEnd);  // symbol table: 3 records of 18 bytes
    put32(b, kCoffAt + 12, 3);
    put32(b, kImageEnd + 3 * 18, 10);  // string table: its length field and 6 bytes
  }
  put16(b, kCoffAt + 16, kOptionalBytes);
  put16(b, kCoffAt + 20, 0x20b);  // PE32+
  struct Section {
    const char* name;
    uint32_t rawBytes, rawAt;
  };
  const Section sections[] = {
      {".data", 0x100, 0x400}, {".text", 0x200, 0x200}, {".bss", 0, 0x9000}};
  for (size_t s = 0; s < 3; ++s) {
    const size_t at = kSectionTableAt + 40 * s;
    std::memcpy(&b[at], sections[s].name, std::strlen(sections[s].name));
    put32(b, at + 16, sections[s].rawBytes);
    put32(b, at + 20, sections[s].rawAt);
  }
  for (size_t i = 0x200; i < kImageEnd; ++i) b[i] = 0xcc;
  return b;
}

}  // namespace pe_fixture
