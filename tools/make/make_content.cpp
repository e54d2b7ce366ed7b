#include "tools/make/make_content.h"

#include <cstdio>
#include <span>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "files/exe_pack.h"
#include "music/xm_loader.h"
#include "tools/import/content_import.h"
#include "tools/make/native_files.h"

namespace {

bool refuse(Refusal& refusal, const std::string& file, std::string reason) {
  refusal.file = file;
  refusal.reason = std::move(reason);
  return false;
}

bool readInput(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, Refusal& refusal) {
  base::Result<std::vector<uint8_t>> read = readWholeFile(path, maxBytes);
  if (!read) return refuse(refusal, path, read.reason());
  bytes = std::move(*read);
  return true;
}

// A .qpack, or a Windows exe carrying one (an intro someone made before).
bool readStartingPack(const std::string& path, assets::IntroContent& content, Refusal& refusal) {
  std::vector<uint8_t> bytes;
  if (!readInput(path, kMaxInputFileBytes, bytes, refusal)) return false;
  std::span<const uint8_t> pack(bytes);
  if (!assets::looksLikePack(pack)) {
    const bool exe = bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
    if (!exe) return refuse(refusal, path, "neither a pack nor a Windows exe carrying one");
    const base::Result<std::span<const uint8_t>> carried = files::findCarriedPack(bytes);
    if (!carried) return refuse(refusal, path, carried.reason());
    if (carried->empty()) return refuse(refusal, path, "an exe that carries no pack (a stock exe?)");
    pack = *carried;
  }
  base::Result<assets::IntroContent> read = assets::readPack(pack);
  if (!read) return refuse(refusal, path, read.reason());
  content = std::move(*read);
  return true;
}

bool importFontFiles(const MakeOptions& options, assets::FontContent& font, Refusal& refusal) {
  std::vector<uint8_t> sheet;
  std::vector<uint8_t> table;
  if (!readInput(options.font, kMaxInputFileBytes, sheet, refusal)) return false;
  if (!readInput(options.glyphs, kMaxInputFileBytes, table, refusal)) return false;
  const std::string_view tableText(reinterpret_cast<const char*>(table.data()), table.size());
  base::Result<assets::FontContent> imported = importFont(sheet, tableText);
  if (!imported) {
    // The table's faults name their line; the rest are the sheet's.
    const bool tableFault = imported.reason().rfind("glyph table", 0) == 0;
    return refuse(refusal, tableFault ? options.glyphs : options.font, imported.reason());
  }
  font = std::move(*imported);
  return true;
}

bool importLogoFile(const MakeOptions& options, assets::LogoContent& logo, Refusal& refusal,
                    std::vector<std::string>& notes) {
  std::vector<uint8_t> png;
  if (!readInput(options.logo, kMaxInputFileBytes, png, refusal)) return false;
  LogoOptions logoOptions;
  if (options.logoKey) logoOptions.key = *options.logoKey;
  base::Result<ImportedLogo> imported = importLogo(png, logoOptions);
  if (!imported) return refuse(refusal, options.logo, imported.reason());
  logo = std::move(imported->logo);
  const LogoReport& report = imported->report;
  char line[200];
  std::snprintf(line, sizeof line, "%s: %d x %d pixels, %d colours; colour error mean %.2f, largest %.2f",
                options.logo.c_str(), logo.width, logo.height, report.colours, report.meanError, report.maxError);
  notes.emplace_back(line);
  return true;
}

// The song as quorrel-render takes it: whatever the replayer's loader accepts.
bool readSong(const std::string& path, std::vector<uint8_t>& song, Refusal& refusal) {
  if (!readInput(path, assets::kMaxSongBytes, song, refusal)) return false;
  const base::Result<music::LoadedModule> module = music::loadSongBytes(song);
  if (!module) return refuse(refusal, path, module.reason());
  return true;
}

// A new font under the kept text: the characters it lacks still draw, as gaps, which the
// maker of the font may not expect.
void noteGaps(const assets::IntroContent& content, const std::string& font, std::vector<std::string>& notes) {
  bool drawn[256] = {};
  for (const assets::GlyphRect& glyph : content.font.glyphs) drawn[glyph.character] = true;
  size_t gaps = 0;
  for (char c : content.scrollText) {
    if (c != ' ' && c != '\n' && !drawn[static_cast<uint8_t>(c)]) ++gaps;
  }
  if (gaps == 0) return;
  notes.push_back(font + ": " + std::to_string(gaps) + " characters of the kept scroll text are not in this font " +
                  "and show as gaps; give a --text in its characters");
}

}  // namespace

bool gatherContent(const MakeOptions& options, assets::IntroContent& content, Refusal& refusal,
                   std::vector<std::string>& notes) {
  // 1. The starting content.
  if (options.pack.empty()) {
    content = assets::builtInContent();
  } else if (!readStartingPack(options.pack, content, refusal)) {
    return false;
  }
  // 2. The font before the text: the text is checked against the font it will be drawn with.
  if (!options.font.empty() && !importFontFiles(options, content.font, refusal)) return false;
  if (!options.text.empty()) {
    std::vector<uint8_t> text;
    if (!readInput(options.text, kMaxInputFileBytes, text, refusal)) return false;
    base::Result<std::string> scrollText = importText(text, content.font);
    if (!scrollText) return refuse(refusal, options.text, scrollText.reason());
    content.scrollText = std::move(*scrollText);
  }
  if (!options.font.empty() && options.text.empty()) noteGaps(content, options.font, notes);
  // 3. The logo, the song and the title.
  if (!options.logo.empty() && !importLogoFile(options, content.logo, refusal, notes)) return false;
  if (!options.song.empty() && !readSong(options.song, content.song, refusal)) return false;
  if (options.title) content.title = *options.title;
  // 4. The whole as a pack holds it.
  if (const base::Status checked = assets::checkIntroContent(content); !checked) {
    const bool title = options.title && checked.reason().find("title") != std::string::npos;
    return refuse(refusal, title ? "--title" : "the content", checked.reason());
  }
  return true;
}
