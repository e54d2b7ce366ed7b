// The frame writer of a build without libpng (a cross build): the frame tests still compare
// the frames' hashes and report them; only the picture of a differing frame is missing.
#include "tools/capture/png_writer.h"

base::Status writeFramePng(const std::string&, const uint8_t*, int32_t, int32_t, const std::vector<std::string>&) {
  return base::refuse("no PNG written: this build has no libpng");
}
