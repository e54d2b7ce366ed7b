// The show built into the program, as a content value made from the arrays compiled in
// from assets/.
#pragma once

#include "assets/content.h"

namespace assets {

// A fresh copy of the built-in font, logo, scroll text and song (about 300 KB); it passes
// checkIntroContent.
IntroContent builtInContent();

}  // namespace assets
