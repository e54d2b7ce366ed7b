// A readable summary of a loaded module's shape, for quorrel-render --info.
#pragma once

#include <cstdio>

#include "music/song.h"

void printModuleInfo(std::FILE* out, const Song& song);
