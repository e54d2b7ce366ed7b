// The content quorrel-make packs: the starting content (the built-in show, or the one in
// --pack) with each given input imported over its part, every input read and checked
// before anything is written.
#pragma once

#include <string>
#include <vector>

#include "assets/content.h"
#include "assets/pack.h"
#include "base/result.h"
#include "tools/make/make_options.h"

// The size a file read for any one input may have at most, before its own limit judges it:
// an exe carrying a full pack, with room for the exe.
constexpr size_t kMaxInputFileBytes = 64u * 1024 * 1024;

// The content the options make, with the show the starting pack carries (none from the
// built-in content: the pack made then draws the built-in choreography). Refused at the first input that cannot be read or is
// refused, with one line that starts with the file (or option) it came from: "FILE: reason".
// notes gets one line per thing worth telling (the logo's colour error); fullFont tells whether
// the text needed more than the built-in font has and is drawn with the full built-in font.
base::Result<assets::PackContent> gatherContent(const MakeOptions& options, std::vector<std::string>& notes,
                                                bool& fullFont);
