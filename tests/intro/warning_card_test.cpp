// The warning card a show that flashes starts with: its pixels pinned, and which shows get it.
#include "intro/warning_card.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/built_in_content.h"
#include "gfx/frame.h"
#include "tools/capture/png_writer.h"

namespace {

uint64_t fnv1a(const uint8_t* pixels, size_t bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < bytes; ++i) {
    hash ^= pixels[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// The card as every player shows it. When it changes on purpose, look at the written card
// and pin the printed value.
TEST(WarningCard, MatchesThePinnedPicture) {
  constexpr uint64_t kPinned = 0xce701b1e3a9b65ddull;
  gfx::Surface card;
  ASSERT_TRUE(intro::drawWarningCard(card));
  ASSERT_EQ(card.width, gfx::kFrameWidth);
  ASSERT_EQ(card.height, gfx::kFrameHeight);
  const size_t bytes = size_t{gfx::kFrameWidth} * gfx::kFrameHeight * 4;
  const uint64_t hash = fnv1a(card.pixels, bytes);
  if (hash == kPinned) return;
  std::filesystem::create_directories(QUORREL_TEST_OUTPUT_DIR);
  const std::string path = std::string(QUORREL_TEST_OUTPUT_DIR) + "/warning-card.png";
  const base::Status written = writeFramePng(path, card.pixels, gfx::kFrameWidth, gfx::kFrameHeight);
  if (!written) std::printf("%s\n", written.reason().c_str());
  if (kPinned == 0) GTEST_SKIP() << "the card hashes to 0x" << std::hex << hash << " (not pinned); it is in " << path;
  ADD_FAILURE() << "the card hashes to 0x" << std::hex << hash << ", pinned 0x" << kPinned << "; it is in " << path;
}

// Only a show made though it flashes starts with the card; the built-in choreography never.
TEST(WarningCard, ComesOnlyBeforeAShowThatFlashes) {
  assets::ShowContent show = assets::builtInShow(assets::builtInContent());
  EXPECT_FALSE(intro::showsWarningCard(nullptr));
  EXPECT_FALSE(intro::showsWarningCard(&show));
  show.flashes = true;
  EXPECT_TRUE(intro::showsWarningCard(&show));
}

}  // namespace
