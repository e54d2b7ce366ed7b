#include "files/exe_pack.h"

#include <algorithm>
#include <array>
#include <string>

#include "assets/pack.h"
#include "base/byte_reader.h"

namespace files {

using base::refuse;
using base::Result;

namespace {

// The first eight of the sixteen bytes that end an exe carrying a pack; the pack's length
// (u64) follows.
constexpr std::array<uint8_t, 8> kTrailerMagic = {'Q', 'P', 'A', 'C', 'K', 'E', 'N', 'D'};
constexpr size_t kTrailerBytes = 16;  // trailer magic, pack length (u64)

// Where a Windows exe's own bytes end: past its headers and section table, its sections'
// raw data and its COFF symbol table with the string table behind it.
Result<uint64_t> findImageEnd(std::span<const uint8_t> exe) {
  constexpr size_t kLfanewAt = 0x3c;
  constexpr size_t kCoffBytes = 20;
  constexpr size_t kSectionBytes = 40;
  constexpr uint64_t kSymbolBytes = 18;
  const char* const notPe = "not a Windows exe";
  const char* const cutOff = "exe is cut off inside its own image";
  // 1. The DOS header's signature and the offset of the PE signature.
  if (exe.size() < kLfanewAt + 4 || exe[0] != 'M' || exe[1] != 'Z') return refuse(notPe);
  const uint64_t peAt = base::u32leAt(exe, kLfanewAt);
  if (peAt + 4 + kCoffBytes > exe.size()) return refuse(notPe);
  const size_t pe = static_cast<size_t>(peAt);
  if (exe[pe] != 'P' || exe[pe + 1] != 'E' || exe[pe + 2] != 0 || exe[pe + 3] != 0) {
    return refuse(notPe);
  }
  // 2. The COFF header: section count, symbol table and the optional header's size.
  const size_t coff = pe + 4;
  const uint32_t sections = base::u16leAt(exe, coff + 2);
  const uint64_t symbolsAt = base::u32leAt(exe, coff + 8);
  const uint64_t symbolCount = base::u32leAt(exe, coff + 12);
  const uint32_t optionalBytes = base::u16leAt(exe, coff + 16);
  // 3. The section table, inside the file, and each section's raw data.
  const uint64_t tableAt = coff + kCoffBytes + optionalBytes;
  uint64_t end = tableAt + uint64_t{sections} * kSectionBytes;
  if (end > exe.size()) return refuse(cutOff);
  for (uint32_t s = 0; s < sections; ++s) {
    const size_t header = static_cast<size_t>(tableAt) + s * kSectionBytes;
    const uint64_t rawBytes = base::u32leAt(exe, header + 16);
    const uint64_t rawAt = base::u32leAt(exe, header + 20);
    if (rawBytes > 0) end = std::max(end, rawAt + rawBytes);
  }
  // 4. The symbol table, and the string table whose length (itself included) follows it.
  if (symbolsAt != 0) {
    const uint64_t stringsAt = symbolsAt + symbolCount * kSymbolBytes;
    if (stringsAt + 4 > exe.size()) return refuse(cutOff);
    const uint64_t stringBytes = base::u32leAt(exe, static_cast<size_t>(stringsAt));
    end = std::max(end, stringsAt + std::max<uint64_t>(4, stringBytes));
  }
  if (end > exe.size()) return refuse(cutOff);
  return end;
}

}  // namespace

Result<std::span<const uint8_t>> findCarriedPack(std::span<const uint8_t> exe) {
  const Result<uint64_t> imageEnd = findImageEnd(exe);
  if (!imageEnd) return refuse(imageEnd.reason());
  const std::span<const uint8_t> tail = exe.subspan(static_cast<size_t>(*imageEnd));
  if (tail.empty()) return std::span<const uint8_t>();
  // What follows the image must be a pack and then a trailer naming the pack's length.
  const bool trailerFound =
      tail.size() >= kTrailerBytes &&
      std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), tail.end() - kTrailerBytes);
  if (!trailerFound) {
    return refuse(assets::startsAsPack(tail) ? "its pack is cut off"
                                     : "it carries " + std::to_string(tail.size()) +
                                           " bytes after its image that are not a pack");
  }
  const size_t lengthAt = tail.size() - 8;
  const uint64_t packBytes =
      base::u32leAt(tail, lengthAt) | uint64_t{base::u32leAt(tail, lengthAt + 4)} << 32;
  if (packBytes != tail.size() - kTrailerBytes) {
    return refuse("its pack's trailer names " + std::to_string(packBytes) + " bytes, but " +
                  std::to_string(tail.size() - kTrailerBytes) + " lie before it");
  }
  if (!assets::looksLikePack(tail)) return refuse("what it carries after its image is not a pack");
  return tail.first(tail.size() - kTrailerBytes);
}

Result<std::vector<uint8_t>> carryPack(std::span<const uint8_t> stockExe,
                                       std::span<const uint8_t> pack) {
  const Result<uint64_t> imageEnd = findImageEnd(stockExe);
  if (!imageEnd) return refuse(imageEnd.reason());
  if (*imageEnd != stockExe.size()) return refuse("exe already carries something after its image");
  if (!assets::looksLikePack(pack)) return refuse("what it would carry is not a pack");
  std::vector<uint8_t> out;
  out.reserve(stockExe.size() + pack.size() + kTrailerBytes);
  out.assign(stockExe.begin(), stockExe.end());
  out.insert(out.end(), pack.begin(), pack.end());
  out.insert(out.end(), kTrailerMagic.begin(), kTrailerMagic.end());
  const uint64_t packBytes = pack.size();
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(packBytes >> (8 * k)));
  return out;
}

}  // namespace files
