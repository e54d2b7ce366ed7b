// quorrel-pack-fixture: writes a pack for the end-to-end stages to play, the built-in intro
// with the parts given replaced, and optionally a stock Windows exe carrying it. Not
// installed: people make packs with quorrel-make.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_bytes.h"
#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "tools/common/output_file.h"

namespace {

constexpr const char* kUsage =
    "usage: quorrel-pack-fixture --out FILE [--text TEXT] [--title TITLE] [--song FILE.xm]\n"
    "                            [--carry STOCK.exe]\n"
    "  Writes the built-in intro with the given parts replaced as a pack, or with --carry as\n"
    "  the stock exe carrying that pack.\n";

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
    std::fprintf(stderr, "quorrel-pack-fixture: %s: %s\n", path.c_str(), written.reason().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  IntroContent content = builtInContent();
  std::string out;
  std::string stock;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--out") {
      out = value;
    } else if (option == "--text") {
      content.scrollText = value;
    } else if (option == "--title") {
      content.title = value;
    } else if (option == "--carry") {
      stock = value;
    } else if (option == "--song") {
      base::Result<std::vector<uint8_t>> song = readFileBytes(value, kMaxPackSongBytes);
      if (!song) {
        std::fprintf(stderr, "quorrel-pack-fixture: %s: %s\n", value, song.reason().c_str());
        return 1;
      }
      content.song = std::move(*song);
    } else {
      break;
    }
  }
  if (out.empty() || argc % 2 == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string reason;
  if (!checkIntroContent(content, reason) || !checkPackLimits(content, reason)) {
    std::fprintf(stderr, "quorrel-pack-fixture: %s\n", reason.c_str());
    return 2;
  }
  const std::vector<uint8_t> pack = writePack(content);
  if (stock.empty()) return writeBytes(out, pack) ? 0 : 1;
  const base::Result<std::vector<uint8_t>> stockExe = readFileBytes(stock, kMaxExeBytes);
  if (!stockExe) reason = stockExe.reason();
  std::vector<uint8_t> exe;
  if (!stockExe || !carryPack(*stockExe, pack, exe, reason)) {
    std::fprintf(stderr, "quorrel-pack-fixture: %s: %s\n", stock.c_str(), reason.c_str());
    return 1;
  }
  return writeBytes(out, exe) ? 0 : 1;
}
