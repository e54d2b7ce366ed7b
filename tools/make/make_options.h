// quorrel-make's command line: which inputs replace which parts of the starting content,
// and what OUT is made with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/make/stock_files.h"
#include "tools/video/video_options.h"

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
  VideoOptions video;
  std::string videoOptionGiven;  // the first of the video's options given; empty: none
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
