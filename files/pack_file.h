// A pack file named on a command line, read and checked: what every program that plays a
// pack starts from.
#pragma once

#include <string>

#include "assets/content.h"

// Reads the pack at path into content. False, with a one-line reason that leaves the file's
// name to the caller (cannot be read, larger than a pack may be, or refused by the pack
// reader), and content untouched then. The path is UTF-8, as readFileBytes takes it.
bool readPackFile(const std::string& path, IntroContent& content, std::string& reason);
