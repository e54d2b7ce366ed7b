// Writes the pack fuzzer's seeds into the folder given: the built-in content's pack, a
// small pack, and a small exe carrying the small pack.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "tests/assets/pe_fixture.h"
#include "tests/assets/tiny_content.h"

namespace {

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pack_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<uint8_t> builtIn = writePack(builtInContent());
  const std::vector<uint8_t> small = writePack(tinyContent());
  std::vector<uint8_t> exe;
  std::string reason;
  if (builtIn.empty() || small.empty() ||
      !carryPack(pe_fixture::minimalExe(true), small, exe, reason)) {
    std::fprintf(stderr, "pack_seeds: cannot make the seeds: %s\n", reason.c_str());
    return 1;
  }
  if (!save(folder + "/built-in.qpack", builtIn) || !save(folder + "/small.qpack", small) ||
      !save(folder + "/small-carried.exe", exe)) {
    std::fprintf(stderr, "pack_seeds: %s: cannot write the seeds\n", folder.c_str());
    return 1;
  }
  return 0;
}
