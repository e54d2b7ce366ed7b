// Writes the built-in artwork into assets/:
//   make_art <assets dir> <scroll text source> [preview dir]
#include <cstdio>
#include <string>

#include "art.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_art <assets dir> <scroll text source> [preview dir]\n");
    return 2;
  }
  const std::string assets = argv[1], textSource = argv[2], preview = argc > 3 ? argv[3] : "";
  bool ok = makeFontSheet(assets, preview);
  ok = makeLogo(assets, preview) && ok;
  ok = makeScrollText(textSource, assets) && ok;
  ok = makeRandomTable(assets) && ok;
  closeFonts();
  return ok ? 0 : 1;
}
