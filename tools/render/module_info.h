// A readable summary of a loaded module's shape, for quorrel-render --info.
#pragma once

#include <cstdio>

#include "music/module.h"

void printModuleInfo(std::FILE* out, const music::Module& module);
