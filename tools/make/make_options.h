// quorrel-make's command line: which inputs replace which parts of the starting content,
// and what OUT is made with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/make/stock_files.h"

struct MakeOptions {
  std::string pack;     // starting content instead of the built-in one: a .qpack or an exe carrying one
  std::string text;     // UTF-8 scroll text
  std::string logo;     // PNG
  std::optional<uint32_t> logoKey;  // 0xRRGGBB drawn transparent instead of by alpha
  std::string font;     // PNG sheet, with glyphs
  std::string glyphs;   // glyph table
  std::string song;     // XM module
  std::optional<std::string> title;
  WindowsArch arch = WindowsArch::kX86;
  std::string stock;    // folder of the stock files; empty: found beside the tool
  std::string out;
  OutputKind kind = OutputKind::kPack;
  bool kindKnown = false;  // OUT's extension names an output; a refusal of OUT otherwise

  // The video, as quorrel-capture --video takes it.
  bool haveSpan = false;
  uint32_t firstFrame = 0;  // the span A-B, both ends included
  uint32_t lastFrame = 0;
  double seconds = 0;       // 0: not given
  uint32_t seed = 0;        // start-up tick count
  std::string preset;       // empty: from OUT's extension
  int32_t width = 0;        // 0: the preset's default size
  int32_t height = 0;
  int32_t rate = 0;         // 0: not given
  bool videoOptionGiven = false;
};

enum class ParseResult {
  kRun,      // options are set
  kHelp,     // --help: show the usage
  kVersion,  // --version
  kRefused,  // complaint says why
};

ParseResult parseMakeOptions(const std::vector<std::string>& arguments, MakeOptions& options,
                             std::string& complaint);

// The inputs given, with the option that named each, for the checks that OUT is none of them.
std::vector<std::string> inputPaths(const MakeOptions& options);
