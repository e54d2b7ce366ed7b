// The artwork generators; each writes its files into the assets folder and,
// when previewDir is not empty, a preview picture there.
#pragma once

#include <string>

#include "art_image.h"

// The built-in font sheet and, drawn from its glyphs, the maker's full font.
bool makeFontSheet(const std::string& assetsDir, const std::string& previewDir);
bool makeLogo(const std::string& assetsDir, const std::string& previewDir);
bool makeScrollText(const std::string& sourcePath, const std::string& assetsDir);
bool makeRandomTable(const std::string& assetsDir);
// The example intro's logo, a true-colour PNG with an alpha channel.
bool makeExampleLogo(const std::string& pngPath);
