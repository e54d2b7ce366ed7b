// quorrel-make's command line: which inputs replace which parts of the starting content,
// and what OUT is made with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/options.h"
#include "tools/make/stock_files.h"
#include "tools/video/video_options.h"

struct MakeOptions {
  std::string pack;     // starting content instead of the built-in one: a .qpack or an exe carrying one
  std::string text;     // UTF-8 scroll text
  std::string logo;     // PNG
  std::optional<uint32_t> logoKey;  // 0xRRGGBB drawn transparent instead of by alpha
  std::string font;     // PNG sheet, with glyphs
  std::string glyphs;   // glyph table
  std::string song;     // a module: XM, MOD
  std::string show;     // a show file (TOML), drawn over the content made
  std::optional<std::string> title;
  WindowsArch arch = WindowsArch::kX86;
  std::string stock;    // folder of the stock files; empty: found beside the tool
  std::string out;
  OutputKind kind = OutputKind::kPack;
  bool kindKnown = false;  // OUT's extension names an output; a refusal of OUT otherwise
  bool quiet = false;      // only refusals: no notes, no progress line, no line for OUT written
  bool allowFlashes = false;  // a show that flashes is made all the same, starting with the warning card

  // The video, as quorrel-capture --video takes it, and what it asks of the export (its
  // path, program and inputs are the caller's).
  VideoOptions video;
  VideoRequest videoRequest{};
};

// The table of quorrel-make's command line, reading into options; usage is what --help prints.
files::CommandLine makeCommandLine(MakeOptions& options, std::string_view usage);

// The inputs given, with the option that named each, for the checks that OUT is none of them.
std::vector<std::string> inputPaths(const MakeOptions& options);
