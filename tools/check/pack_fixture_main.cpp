// quorrel-pack-fixture: writes a pack for the end-to-end stages to play, the built-in intro
// with the parts given replaced, and optionally a stock Windows exe carrying it. Not
// installed: people make packs with quorrel-make.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "base/utf8.h"
#include "files/exe_pack.h"
#include "files/file_bytes.h"
#include "files/options.h"
#include "tools/common/output_file.h"

namespace {

constexpr const char* kUsage =
    "usage: quorrel-pack-fixture --out FILE [--text TEXT] [--title TITLE] [--song FILE.xm]\n"
    "                            [--show | --stars-show] [--carry STOCK.exe]\n"
    "  Writes the built-in intro with the given parts replaced as a pack, or with --carry as\n"
    "  the stock exe carrying that pack.\n"
    "  --show           with a show of the fixture's own: plasma, raster bars and the\n"
    "                   starfield, the text on two scrollers, the logo off centre\n"
    "  --stars-show     with a show of the starfield and the scroller alone, no logo\n"
    "  --help, -h       this text\n"
    "  --version        the version\n";

constexpr size_t kMaxExeBytes = 64u << 20;

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile file;
  base::Status written = file.open(path);
  if (written) {
    // A failed write is told by the commit, with its cause.
    file.write(bytes.data(), bytes.size());
    written = file.commit();
  }
  if (!written) {
    std::fprintf(stderr, "quorrel-pack-fixture: %s: %s\n", base::printableText(path).c_str(),
                 base::printableText(written.reason()).c_str());
    return false;
  }
  return true;
}

// A show unlike the built-in choreography from its first frame on, on the content's text and
// font: what tells a player that drew the pack's show from one that drew its own.
assets::ShowContent fixtureShow(const assets::IntroContent& content) {
  assets::ShowContent show;
  assets::SceneContent plasma;
  plasma.effect = assets::SceneEffect::kPlasma;
  plasma.fade = assets::SceneFade::kCut;
  plasma.frames = 200;
  plasma.palette = {0x100030, 0xff4000, 0xffff80};
  plasma.size = 6;
  assets::SceneContent bars;
  bars.effect = assets::SceneEffect::kRasterBars;
  bars.fade = assets::SceneFade::kBlack;
  bars.frames = 220;
  bars.logo = false;
  bars.count = 9;
  assets::SceneContent stars;
  stars.effect = assets::SceneEffect::kStarfield;
  stars.fade = assets::SceneFade::kCut;
  stars.speed = 2.0f;
  show.scenes = {plasma, bars, stars};
  assets::ScrollerContent low;
  low.text = content.scrollText;
  assets::ScrollerContent high = low;
  high.y = 40;
  high.amplitude = 30;
  high.speed = 5;
  show.scrollers = {low, high};
  show.logo.x = 24;
  show.logo.bottom = 260;
  return show;
}

// The starfield and the scroller alone, whose screen is dark where the built-in
// choreography has its logo: what tells a screenshot of the pack's show from one of the
// built-in choreography.
assets::ShowContent starsShow(const assets::IntroContent& content) {
  assets::ShowContent show = assets::builtInShow(content);
  assets::SceneContent stars;
  stars.effect = assets::SceneEffect::kStarfield;
  stars.fade = assets::SceneFade::kCut;
  stars.logo = false;
  show.scenes = {stars};
  return show;
}

}  // namespace

int main(int argc, char** argv) {
  assets::IntroContent content = assets::builtInContent();
  std::string out;
  std::string stock;
  std::string song;
  bool withShow = false;
  bool withStars = false;
  const files::CommandLine table = {.program = "quorrel-pack-fixture",
                             .usage = kUsage,
                             .options = {
                                 {.name = "--out", .value = files::readName(out, "needs a file name")},
                                 {.name = "--text", .value = files::readText(content.scrollText)},
                                 {.name = "--title", .value = files::readText(content.title)},
                                 {.name = "--song", .value = files::readName(song, "needs a file name")},
                                 {.name = "--carry", .value = files::readName(stock, "needs a file name")},
                                 {.name = "--show", .value = files::setFlag(withShow)},
                                 {.name = "--stars-show", .value = files::setFlag(withStars)},
                             },
                             .required = {"--out"}};
  if (const std::optional<int> status = files::readCommandLine(table, files::argumentsOf(argc, argv))) return *status;
  if (!song.empty()) {
    base::Result<std::vector<uint8_t>> read = files::readFileBytes(song, assets::kMaxSongBytes);
    if (!read) {
      std::fprintf(stderr, "quorrel-pack-fixture: %s: %s\n", base::printableText(song).c_str(),
                   base::printableText(read.reason()).c_str());
      return 1;
    }
    content.song = std::move(*read);
  }
  if (const base::Status checked = assets::checkIntroContent(content); !checked) {
    std::fprintf(stderr, "quorrel-pack-fixture: %s\n", checked.reason().c_str());
    return 2;
  }
  if (withShow && withStars) {
    std::fprintf(stderr, "quorrel-pack-fixture: --show and --stars-show: give one show at most\n");
    return 2;
  }
  const assets::ShowContent show = withStars ? starsShow(content) : fixtureShow(content);
  const std::vector<uint8_t> pack = assets::writePack(content, withShow || withStars ? &show : nullptr);
  if (stock.empty()) return writeBytes(out, pack) ? 0 : 1;
  const base::Result<std::vector<uint8_t>> stockExe = files::readFileBytes(stock, kMaxExeBytes);
  base::Result<std::vector<uint8_t>> exe = stockExe ? files::carryPack(*stockExe, pack) : base::refuse(stockExe.reason());
  if (!exe) {
    std::fprintf(stderr, "quorrel-pack-fixture: %s: %s\n", base::printableText(stock).c_str(),
                 base::printableText(exe.reason()).c_str());
    return 1;
  }
  return writeBytes(out, *exe) ? 0 : 1;
}
