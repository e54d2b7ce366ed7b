// Writes the pack fuzzer's seeds into the folder given: the built-in content's pack, a
// small pack, and a small exe carrying the small pack; the small content with a show of
// every effect, fade and key, as a pack and carried; the built-in content with a show of its
// own on a second font; given the example intro's folder as
// well, its pack as quorrel-make makes it, that pack cut short, and an exe whose pack was cut
// off.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "files/exe_pack.h"
#include "tests/assets/full_show.h"
#include "tests/files/pe_fixture.h"
#include "tests/assets/tiny_content.h"
#include "tools/import/content_import.h"

namespace {

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example's text, logo and song over the built-in font, as quorrel-make puts them together.
bool examplePack(const std::string& folder, std::vector<uint8_t>& pack, std::string& reason) {
  assets::IntroContent content = assets::builtInContent();
  content.title = "Starlight";
  content.song = load(folder + "/song.xm");
  base::Result<ImportedLogo> logo = importLogo(load(folder + "/logo.png"), LogoOptions{});
  if (!logo) {
    reason = logo.reason();
    return false;
  }
  content.logo = std::move(logo->logo);
  base::Result<std::string> text = importText(load(folder + "/scroll.txt"), content.font);
  if (!text) {
    reason = text.reason();
    return false;
  }
  content.scrollText = std::move(*text);
  pack = assets::writePack(content);
  if (pack.empty()) reason = "the example does not fit a pack";
  return !pack.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: pack_seeds FOLDER [EXAMPLE-FOLDER]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<uint8_t> builtIn = assets::writePack(assets::builtInContent());
  const std::vector<uint8_t> small = assets::writePack(tinyContent());
  base::Result<std::vector<uint8_t>> carried = files::carryPack(pe_fixture::minimalExe(true), small);
  if (builtIn.empty() || small.empty() || !carried) {
    std::fprintf(stderr, "pack_seeds: cannot make the seeds: %s\n", carried.reason().c_str());
    return 1;
  }
  std::vector<uint8_t> exe = std::move(*carried);
  // The shows: small enough for the fuzzer's length limit, so no built-in-sized picture.
  const assets::ShowContent full = fullShow();
  const std::vector<uint8_t> smallShow = assets::writePack(tinyContent(), &full);
  assets::ShowContent ownShow = assets::builtInShow(assets::builtInContent());
  ownShow.scenes[2].effect = assets::SceneEffect::kPlasma;
  ownShow.scenes[2].palette = {0x200040, 0xff8000, 0x00ffff};
  ownShow.scrollers.push_back(ownShow.scrollers[0]);
  ownShow.scrollers[1].text = "SECOND LINE";
  ownShow.scrollers[1].font = 1;
  ownShow.fonts = {tinyContent().font};
  const std::vector<uint8_t> builtInShow = assets::writePack(assets::builtInContent(), &ownShow);
  base::Result<std::vector<uint8_t>> showCarried = files::carryPack(pe_fixture::minimalExe(true), smallShow);
  if (smallShow.empty() || builtInShow.empty() || !showCarried) {
    std::fprintf(stderr, "pack_seeds: cannot make the show seeds\n");
    return 1;
  }
  std::string reason;
  if (!save(folder + "/built-in.qpack", builtIn) || !save(folder + "/small.qpack", small) ||
      !save(folder + "/small-carried.exe", exe) || !save(folder + "/small-show.qpack", smallShow) ||
      !save(folder + "/built-in-show.qpack", builtInShow) || !save(folder + "/small-show-carried.exe", *showCarried)) {
    std::fprintf(stderr, "pack_seeds: %s: cannot write the seeds\n", folder.c_str());
    return 1;
  }
  if (argc == 3) {
    std::vector<uint8_t> example;
    if (!examplePack(argv[2], example, reason)) {
      std::fprintf(stderr, "pack_seeds: %s: %s\n", argv[2], reason.c_str());
      return 1;
    }
    carried = files::carryPack(pe_fixture::minimalExe(true), example);
    if (!carried) {
      std::fprintf(stderr, "pack_seeds: %s: %s\n", argv[2], carried.reason().c_str());
      return 1;
    }
    exe = std::move(*carried);
    const std::vector<uint8_t> cut(example.begin(), example.begin() + example.size() / 2);
    const std::vector<uint8_t> cutExe(exe.begin(), exe.end() - 1000);
    if (!save(folder + "/example.qpack", example) || !save(folder + "/example-cut.qpack", cut) ||
        !save(folder + "/example-cut.exe", cutExe)) {
      std::fprintf(stderr, "pack_seeds: %s: cannot write the seeds\n", folder.c_str());
      return 1;
    }
  }
  return 0;
}
