// Writes the built-in artwork into assets/, or the example intro's logo:
//   make_art <assets dir> <scroll text source> [preview dir]
//   make_art --example-logo <out.png>
#include <cstdio>
#include <cstring>
#include <string>

#include "art.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--example-logo") == 0) {
    const bool ok = makeExampleLogo(argv[2]);
    closeFonts();
    if (!ok) std::fprintf(stderr, "%s: could not be written\n", argv[2]);
    return ok ? 0 : 1;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: make_art <assets dir> <scroll text source> [preview dir]\n"
                 "       make_art --example-logo <out.png>\n");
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
