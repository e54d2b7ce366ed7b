#include "tools/make/make_content.h"

#include <cstdio>
#include <span>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/full_font.h"
#include "assets/pack.h"
#include "files/exe_pack.h"
#include "files/playable_pack.h"
#include "music/xm_loader.h"
#include "tools/import/content_import.h"
#include "tools/make/native_files.h"

namespace {

// A refusal names the file (or option) it came from before its reason, as the maker prints it.
base::Refusal refuse(const std::string& file, const std::string& reason) {
  return base::refuse(file + ": " + reason);
}

base::Result<std::vector<uint8_t>> readInput(const std::string& path, size_t maxBytes) {
  base::Result<std::vector<uint8_t>> read = readWholeFile(path, maxBytes);
  if (!read) return refuse(path, read.reason());
  return read;
}

// A .qpack, or a Windows exe carrying one (an intro someone made before), with its show.
base::Result<assets::PackContent> readStartingPack(const std::string& path) {
  const base::Result<std::vector<uint8_t>> bytes = readInput(path, kMaxInputFileBytes);
  if (!bytes) return base::refuse(bytes.reason());
  std::span<const uint8_t> pack(*bytes);
  if (!assets::looksLikePack(pack)) {
    const bool exe = bytes->size() >= 2 && (*bytes)[0] == 'M' && (*bytes)[1] == 'Z';
    if (!exe) return refuse(path, "neither a pack nor a Windows exe carrying one");
    const base::Result<std::span<const uint8_t>> carried = files::findCarriedPack(*bytes);
    if (!carried) return refuse(path, carried.reason());
    if (carried->empty()) return refuse(path, "an exe that carries no pack (a stock exe?)");
    pack = *carried;
  }
  base::Result<assets::PackContent> read = assets::readPackContent(pack);
  if (!read) return refuse(path, read.reason());
  return read;
}

base::Result<assets::FontContent> importFontFiles(const MakeOptions& options) {
  const base::Result<std::vector<uint8_t>> sheet = readInput(options.font, kMaxInputFileBytes);
  if (!sheet) return base::refuse(sheet.reason());
  const base::Result<std::vector<uint8_t>> table = readInput(options.glyphs, kMaxInputFileBytes);
  if (!table) return base::refuse(table.reason());
  const std::string_view tableText(reinterpret_cast<const char*>(table->data()), table->size());
  base::Result<assets::FontContent> imported = importFont(*sheet, tableText);
  if (!imported) {
    // The table's faults name their line; the rest are the sheet's.
    const bool tableFault = imported.reason().rfind("glyph table", 0) == 0;
    return refuse(tableFault ? options.glyphs : options.font, imported.reason());
  }
  return imported;
}

base::Result<assets::LogoContent> importLogoFile(const MakeOptions& options, std::vector<std::string>& notes) {
  const base::Result<std::vector<uint8_t>> png = readInput(options.logo, kMaxInputFileBytes);
  if (!png) return base::refuse(png.reason());
  LogoOptions logoOptions;
  if (options.logoKey) logoOptions.key = *options.logoKey;
  base::Result<ImportedLogo> imported = importLogo(*png, logoOptions);
  if (!imported) return refuse(options.logo, imported.reason());
  const assets::LogoContent& logo = imported->logo;
  const LogoReport& report = imported->report;
  char line[200];
  std::snprintf(line, sizeof line, "%s: %d x %d pixels, %d colours; colour error mean %.2f, largest %.2f",
                options.logo.c_str(), logo.width, logo.height, report.colours, report.meanError, report.maxError);
  notes.emplace_back(line);
  return std::move(imported->logo);
}

// The song as quorrel-render takes it: whatever the replayer's loader accepts.
base::Result<std::vector<uint8_t>> readSong(const std::string& path) {
  base::Result<std::vector<uint8_t>> song = readInput(path, assets::kMaxSongBytes);
  if (!song) return song;
  const base::Result<music::LoadedModule> module = music::loadSongBytes(*song);
  if (!module) return refuse(path, module.reason());
  return song;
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

// The text in the built-in font when it has every character, else in a font cut from the full
// built-in font; the full font's refusal names what neither has.
base::Result<std::string> importInOurFont(std::span<const uint8_t> text, const std::string& path,
                                          assets::FontContent& font, bool& fullFont) {
  assets::FontContent builtIn = assets::builtInContent().font;
  base::Result<std::string> scrollText = importText(text, builtIn);
  if (scrollText) {
    font = std::move(builtIn);
    return scrollText;
  }
  scrollText = importText(text, assets::fullBuiltInFont());
  if (!scrollText) {
    // No font was given, so the font that lacks a character is the full one.
    std::string reason = scrollText.reason();
    const std::string lacks = "characters the font lacks";
    if (reason.rfind(lacks, 0) == 0) reason.replace(0, lacks.size(), "characters the full built-in font lacks");
    return refuse(path, reason);
  }
  base::Result<assets::FontContent> cut = assets::fullFontFor(*scrollText);
  if (!cut) return refuse(path, cut.reason());
  font = std::move(*cut);
  fullFont = true;
  return scrollText;
}

}  // namespace

base::Result<assets::PackContent> gatherContent(const MakeOptions& options, std::vector<std::string>& notes,
                                                bool& fullFont) {
  fullFont = false;
  // 1. The starting content, and the starting pack's show, which the pack made keeps.
  base::Result<assets::PackContent> started = options.pack.empty()
                                                  ? assets::PackContent{assets::builtInContent(), std::nullopt}
                                                  : readStartingPack(options.pack);
  if (!started) return started;
  assets::IntroContent& content = started->content;
  // 2. The font before the text: the text is checked against the font it will be drawn with.
  if (!options.font.empty()) {
    base::Result<assets::FontContent> font = importFontFiles(options);
    if (!font) return base::refuse(font.reason());
    content.font = std::move(*font);
  }
  if (!options.text.empty()) {
    const base::Result<std::vector<uint8_t>> text = readInput(options.text, kMaxInputFileBytes);
    if (!text) return base::refuse(text.reason());
    // A font of the user's own (given now or in the pack) draws the text as it is; the built-in
    // font, or one cut from the full font before, gives way to whichever of ours the text needs.
    if (options.font.empty() && assets::drawnFromFullFont(content.font)) {
      base::Result<std::string> scrollText = importInOurFont(*text, options.text, content.font, fullFont);
      if (!scrollText) return base::refuse(scrollText.reason());
      content.scrollText = std::move(*scrollText);
    } else {
      base::Result<std::string> scrollText = importText(*text, content.font);
      if (!scrollText) return refuse(options.text, scrollText.reason());
      content.scrollText = std::move(*scrollText);
    }
  }
  if (!options.font.empty() && options.text.empty()) noteGaps(content, options.font, notes);
  // 3. The logo, the song and the title.
  if (!options.logo.empty()) {
    base::Result<assets::LogoContent> logo = importLogoFile(options, notes);
    if (!logo) return base::refuse(logo.reason());
    content.logo = std::move(*logo);
  }
  if (!options.song.empty()) {
    base::Result<std::vector<uint8_t>> song = readSong(options.song);
    if (!song) return base::refuse(song.reason());
    content.song = std::move(*song);
  } else if (!options.pack.empty()) {
    // The starting pack's song is held to what a --song is held to, unless one replaces it.
    if (const base::Status playable = files::checkPlayableSong(content); !playable) {
      return refuse(options.pack, playable.reason());
    }
  }
  if (options.title) content.title = *options.title;
  // 4. The whole as a pack holds it.
  if (const base::Status checked = assets::checkIntroContent(content); !checked) {
    const bool title = options.title && checked.reason().find("title") != std::string::npos;
    return refuse(title ? "--title" : "the content", checked.reason());
  }
  return started;
}
