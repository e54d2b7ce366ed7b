// A pack file named on a command line, read and checked: what every program that plays a
// pack starts from.
#pragma once

#include <string>

#include "assets/pack.h"
#include "base/result.h"

namespace files {

// The content of the pack at path, and its show when it carries one. Refused with a one-line reason that leaves the file's
// name to the caller: it cannot be read, it is larger than a pack may be, or the pack reader
// refuses it. The path is UTF-8, as readFileBytes takes it.
base::Result<assets::PackContent> readPackFile(const std::string& path);

}  // namespace files
