// Reading a user's file whole: the limit holds to the byte, and what cannot be read says why
// in one line without the file's name.
#include "app/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(QUORREL_TEST_OUTPUT_DIR) / "file-bytes";

// The file's path, as the reader takes it.
std::string writeFile(const std::string& name, size_t size) {
  fs::create_directories(folder);
  const fs::path path = folder / name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (size_t i = 0; i < size; ++i) file.put(static_cast<char>(i * 7));
  return path.string();
}

// Sizes around the limit and around the reader's slices, which a file must not fall between.
TEST(FileBytes, ReadsAFileUpToTheLimitWholeAndRefusesOneByteMore) {
  const struct {
    size_t size;
    size_t limit;
    bool read;
  } cases[] = {{0, 0, true},          {0, 10, true},           {1, 0, false},
               {10, 10, true},        {11, 10, false},         {65536, 65536, true},
               {65537, 65536, false}, {200000, 1 << 20, true}, {131073, 131072, false},
               {10, SIZE_MAX, true}};
  for (const auto& c : cases) {
    const std::string path = writeFile("sized.bin", c.size);
    std::vector<uint8_t> bytes = {1, 2, 3};
    std::string reason;
    ASSERT_EQ(readFileBytes(path, c.limit, bytes, reason), c.read) << c.size << " of " << c.limit;
    if (c.read) {
      ASSERT_EQ(bytes.size(), c.size);
      for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7)) << i;
    } else {
      EXPECT_TRUE(bytes.empty());
      EXPECT_NE(reason.find("larger than"), std::string::npos) << reason;
    }
  }
  std::string reason;
  std::vector<uint8_t> bytes;
  ASSERT_FALSE(readFileBytes(writeFile("big.bin", 17 << 20 | 1), 17 << 20, bytes, reason));
  EXPECT_EQ(reason, "larger than 17 MiB, more than this program reads");
}

TEST(FileBytes, SaysWhyAFolderOrAMissingFileIsNotRead) {
  writeFile("present.bin", 1);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{folder.string(), "is a folder, not a file"}, {(folder / "absent.bin").string(), "no such file"}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = {1};
    std::string reason;
    EXPECT_FALSE(readFileBytes(c.path, 1000, bytes, reason)) << c.path;
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
