// A pack a player takes: its song is held to the replayer's loader, as a --song is, so that
// a pack whose song cannot play is refused by name before any device opens.
#include "files/playable_pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "files/pack_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> packWithSong(std::vector<uint8_t> song) {
  assets::IntroContent content = assets::builtInContent();
  content.song = std::move(song);
  return assets::writePack(content);
}

std::vector<uint8_t> randomBytes(size_t count) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(PlayablePack, RefusesAPackWhoseSongCannotPlayAndTakesOneThatCan) {
  const base::Result<assets::PackContent> good = files::readPlayablePack(packWithSong(assets::builtInContent().song));
  ASSERT_TRUE(good) << good.reason();
  EXPECT_FALSE(good->show);
  // A show travels through to the player as the pack holds it.
  assets::ShowContent show = assets::builtInShow(assets::builtInContent());
  show.scenes[2].effect = assets::SceneEffect::kPlasma;
  const base::Result<assets::PackContent> shown =
      files::readPlayablePack(assets::writePack(assets::builtInContent(), &show));
  ASSERT_TRUE(shown) << shown.reason();
  ASSERT_TRUE(shown->show);
  EXPECT_EQ(shown->show->scenes[2].effect, assets::SceneEffect::kPlasma);

  for (const std::vector<uint8_t>& song : {std::vector<uint8_t>{}, randomBytes(5000)}) {
    const std::vector<uint8_t> pack = packWithSong(song);
    ASSERT_FALSE(pack.empty());
    ASSERT_TRUE(assets::readPack(pack)) << "the pack itself is well-formed";
    const base::Result<assets::PackContent> read = files::readPlayablePack(pack);
    ASSERT_FALSE(read) << song.size() << " bytes of song";
    EXPECT_EQ(read.reason().rfind("its song: ", 0), 0u) << read.reason();
    EXPECT_EQ(read.reason().find('\n'), std::string::npos);
  }
}

// The pack file every player opens by name goes through the same check.
TEST(PlayablePack, APackFileWithAnUnplayableSongIsRefused) {
  const fs::path folder = fs::path(QUORREL_TEST_OUTPUT_DIR) / "playable-pack";
  fs::create_directories(folder);
  const fs::path path = folder / "random-song.qpack";
  const std::vector<uint8_t> pack = packWithSong(randomBytes(5000));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(pack.data(), 1, pack.size(), file), pack.size());
  std::fclose(file);
  const base::Result<assets::PackContent> read = files::readPackFile(path.string());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.reason().rfind("its song: ", 0), 0u) << read.reason();
}

}  // namespace
