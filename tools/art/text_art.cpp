// The scroll text, built from a readable source, and the fixed random table.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "art.h"

namespace {

constexpr size_t kTextLength = 5412;
constexpr size_t kTextNewlines = 53;
// Characters of the built-in text; the font also has a slash, which the text
// leaves out.
constexpr const char* kAllowedPunctuation = " \n!\"'(),.:?\\";

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(kAllowedPunctuation, c) != nullptr;
}

}  // namespace

bool makeScrollText(const std::string& sourcePath, const std::string& assetsDir) {
  std::ifstream in(sourcePath);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", sourcePath.c_str());
    return false;
  }
  // Paragraphs: runs of non-blank lines, joined with spaces; '#' comments out a line.
  std::vector<std::string> paragraphs;
  std::string line, current;
  auto flush = [&] {
    if (!current.empty()) paragraphs.push_back(current);
    current.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    if (line.find_first_not_of(' ') == std::string::npos) {
      flush();
      continue;
    }
    if (!current.empty()) current += ' ';
    current += line;
  }
  flush();

  std::string text;
  for (const std::string& p : paragraphs) text += p + '\n';
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  bool ok = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!allowed(text[i])) {
      std::fprintf(stderr, "scroll text: character '%c' (0x%02X) at %zu is not in the font's set\n", text[i],
                   static_cast<unsigned char>(text[i]), i);
      ok = false;
    }
  }
  const size_t newlines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (text.size() != kTextLength || newlines != kTextNewlines) {
    std::fprintf(stderr, "scroll text: %zu characters and %zu newlines; it must have %zu and %zu (%+ld characters)\n",
                 text.size(), newlines, kTextLength, kTextNewlines,
                 static_cast<long>(kTextLength) - static_cast<long>(text.size()));
    ok = false;
  }
  if (!ok) return false;
  std::ofstream out(assetsDir + "/scroll_text.txt", std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool makeRandomTable(const std::string& assetsDir) {
  constexpr int kCount = 500, kDistinct = 391;
  const int head[] = {882, 115, 244, 143, 124, 130, 11, 964, 93, 41};
  constexpr int kTail = 442;
  constexpr int kFirstFree = 10, kLastFree = kCount - 2;  // entries the generator may choose

  // xorshift32 with our own seed: values 0..999 from the high bits.
  uint32_t state = 0x51A7C0DEu;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>((state >> 8) % 1000);
  };
  std::vector<int> table(kCount);
  std::copy(std::begin(head), std::end(head), table.begin());
  for (int i = kFirstFree; i <= kLastFree; ++i) table[i] = next();
  table[kCount - 1] = kTail;

  // Nudge the number of distinct values to the table's fixed figure: a value
  // seen once becomes a copy of an earlier entry, or a repeated value becomes
  // one not used yet, walking the free entries from the back.
  std::map<int, int> seen;
  for (int v : table) ++seen[v];
  for (int i = kLastFree; i >= kFirstFree && static_cast<int>(seen.size()) != kDistinct; --i) {
    int& v = table[i];
    if (static_cast<int>(seen.size()) > kDistinct && seen[v] == 1) {
      seen.erase(v);
      v = table[i - 7];
      ++seen[v];
    } else if (static_cast<int>(seen.size()) < kDistinct && seen[v] > 1) {
      int fresh = next();
      while (seen.count(fresh)) fresh = next();
      --seen[v];
      v = fresh;
      ++seen[v];
    }
  }
  if (static_cast<int>(seen.size()) != kDistinct) {
    std::fprintf(stderr, "random table: %zu distinct values, wanted %d\n", seen.size(), kDistinct);
    return false;
  }

  std::ofstream out(assetsDir + "/random_table.txt", std::ios::binary);
  out << "# Fixed pseudo-random values 0..999, read in order by tableRandom.\n"
         "# Written by tools/art (scripts/make-assets.sh); 500 values, 391 distinct.\n";
  for (int i = 0; i < kCount; ++i) out << table[i] << ((i % 10 == 9) ? '\n' : ' ');
  return static_cast<bool>(out);
}
