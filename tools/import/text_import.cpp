// The scroll text from UTF-8: line ends made line feeds, each character its Latin-1 byte,
// and every character the font cannot draw listed with where it stands.
#include <array>
#include <set>

#include "assets/content.h"
#include "tools/import/content_import.h"
#include "base/utf8.h"

namespace {

constexpr size_t kListedCharacters = 10;  // a reason lists this many missing characters at most

std::string place(int line, int column) { return std::to_string(line) + ":" + std::to_string(column); }

// Latin-1's upper case of a lower-case letter, or the character itself. (ß, ÿ and µ have
// no upper case inside Latin-1.)
uint32_t upperCase(uint32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xe0 && c <= 0xfe && c != 0xf7)) return c - 0x20;
  return c;
}

// The characters the font lacks, each listed once where it first appears.
class MissingCharacters {
 public:
  void add(uint32_t c, int line, int column) {
    if (!seen_.insert(c).second) return;
    if (seen_.size() <= kListedCharacters) {
      listed_ += (listed_.empty() ? "" : ", ") + base::describeCharacter(c) + " at " + place(line, column);
    }
  }
  bool empty() const { return seen_.empty(); }
  std::string reason() const {
    std::string text = "characters the font lacks: " + listed_;
    if (seen_.size() > kListedCharacters) text += " and " + std::to_string(seen_.size() - kListedCharacters) + " more";
    return text;
  }

 private:
  std::set<uint32_t> seen_;
  std::string listed_;
};

}  // namespace

base::Result<std::string> importText(std::span<const uint8_t> utf8, const assets::FontContent& font) {
  std::array<bool, 256> drawn{};
  for (const assets::GlyphRect& g : font.glyphs) drawn[g.character] = true;

  std::string text;
  MissingCharacters missing;
  int line = 1;
  int column = 1;  // in characters
  size_t at = 0;
  if (utf8.size() >= 3 && utf8[0] == 0xef && utf8[1] == 0xbb && utf8[2] == 0xbf) at = 3;  // a BOM
  while (at < utf8.size()) {
    uint32_t c = 0;
    const size_t length = base::decodeUtf8(utf8, at, c);
    if (length == 0) return base::refuse("text is not UTF-8: a malformed character at " + place(line, column));
    at += length;
    // CR LF and a lone CR end a line as LF does; the engine draws each line end as a gap.
    if (c == '\r') {
      if (at < utf8.size() && utf8[at] == '\n') ++at;
      c = '\n';
    }
    if (c == '\n') {
      text += '\n';
      ++line;
      column = 1;
      continue;
    }
    if (c <= 0xff && !drawn[c] && drawn[upperCase(c) & 0xff] && upperCase(c) != c) c = upperCase(c);
    if (c == ' ' || (c <= 0xff && drawn[c])) {
      text += static_cast<char>(c);
    } else {
      missing.add(c, line, column);
    }
    ++column;
  }
  if (!missing.empty()) return base::refuse(missing.reason());
  // The limit is on what the scroller keeps, not on the file: a byte-order mark and the LF of
  // a CR LF are not kept, and a two-byte Latin-1 character is kept as one byte.
  if (text.size() > assets::kMaxScrollTextBytes) {
    return base::refuse("text is " + std::to_string(text.size()) + " bytes, larger than 64 KiB");
  }
  return text;
}
