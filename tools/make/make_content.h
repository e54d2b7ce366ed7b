// The content quorrel-make packs: the starting content (the built-in show, or the one in
// --pack) with each given input imported over its part, every input read and checked
// before anything is written.
#pragma once

#include <string>

#include "assets/content.h"
#include "tools/make/make_options.h"

// Why an input was refused: the file (or option) it came from and one line of reason.
struct Refusal {
  std::string file;
  std::string reason;
};

// The size a file read for any one input may have at most, before its own limit judges it:
// an exe carrying a full pack, with room for the exe.
constexpr size_t kMaxInputFileBytes = 64u * 1024 * 1024;

// Fills content from the options. False, with the refusal, at the first input that cannot
// be read or is refused; notes gets one line per thing worth telling (the logo's colour error).
bool gatherContent(const MakeOptions& options, assets::IntroContent& content, Refusal& refusal,
                   std::vector<std::string>& notes);
