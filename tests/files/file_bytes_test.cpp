// Reading a user's file whole: the limit holds to the byte, and what cannot be read says why
// in one line without the file's name.
#include "files/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#endif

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
    const base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(path, c.limit);
    ASSERT_EQ(bytes.ok(), c.read) << c.size << " of " << c.limit << ": " << bytes.reason();
    if (c.read) {
      ASSERT_EQ(bytes->size(), c.size);
      for (size_t i = 0; i < c.size; ++i) ASSERT_EQ((*bytes)[i], static_cast<uint8_t>(i * 7)) << i;
    } else {
      EXPECT_NE(bytes.reason().find("larger than"), std::string::npos) << bytes.reason();
    }
  }
  const base::Result<std::vector<uint8_t>> big = files::readFileBytes(writeFile("big.bin", 17 << 20 | 1), 17 << 20);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.reason(), "larger than 17 MiB, more than this program reads");
}

TEST(FileBytes, SaysWhyAFolderOrAMissingFileIsNotRead) {
  writeFile("present.bin", 1);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{folder.string(), "is a folder, not a file"}, {(folder / "absent.bin").string(), "no such file"}};
  for (const auto& c : cases) {
    const base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(c.path, 1000);
    EXPECT_FALSE(bytes) << c.path;
    EXPECT_EQ(bytes.reason(), c.reason);
  }
}

#ifndef _WIN32
// A named pipe is read to its end, however its writer splits what it writes, and still
// held to the limit; one that no program writes to is given up after the wait, with a
// line saying so, instead of holding the reader for ever.
TEST(FileBytes, ReadsANamedPipeToItsEndAndGivesUpOnOneNothingIsWrittenTo) {
  fs::create_directories(folder);
  const std::string pipe = (folder / "pipe").string();
  fs::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reader closes a pipe it finds too large while the writer still writes.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  constexpr size_t kSize = 200000;  // more than a pipe holds at once and than one slice
  for (const size_t limit : {kSize, kSize - 1}) {
    std::thread writer([&] {
      std::FILE* out = std::fopen(pipe.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      for (size_t i = 0; i < kSize; ++i) {
        std::fputc(static_cast<int>(i * 7 & 0xFF), out);
        if (i % 50000 == 0) std::fflush(out);
      }
      std::fclose(out);
    });
    const base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(pipe, limit);
    writer.join();
    if (limit < kSize) {
      EXPECT_FALSE(bytes);
      EXPECT_NE(bytes.reason().find("larger than"), std::string::npos) << bytes.reason();
      continue;
    }
    ASSERT_TRUE(bytes) << bytes.reason();
    ASSERT_EQ(bytes->size(), kSize);
    for (size_t i = 0; i < kSize; ++i) ASSERT_EQ((*bytes)[i], static_cast<uint8_t>(i * 7)) << i;
  }

  const auto started = std::chrono::steady_clock::now();
  const base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(pipe, 1000, 300);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(bytes);
  EXPECT_EQ(bytes.reason(), "is a named pipe, and nothing was written to it within 1 s");
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  std::signal(SIGPIPE, previous);
}

// A file its reader may not read is called that. Root reads every file, so as root the
// reading is done by a child that has given its privileges up.
TEST(FileBytes, SaysAFileThatMayNotBeReadIsNotPermitted) {
  char made[] = "/tmp/quorrel-file-bytes-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string shut = std::string(made) + "/shut.bin";
  std::ofstream(shut) << "x";
  ASSERT_EQ(chmod(made, 0755), 0);
  ASSERT_EQ(chmod(shut.c_str(), 0), 0);
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    const base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(shut, 1000);
    if (write(result[1], bytes.reason().data(), bytes.reason().size()) < 0) _exit(2);
    _exit(bytes ? 1 : 0);
  }
  close(result[1]);
  char text[200] = {};
  const ssize_t got = read(result[0], text, sizeof(text) - 1);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(made);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the file was read, or the child could not give up root";
  EXPECT_EQ(std::string(text, got > 0 ? static_cast<size_t>(got) : 0), "permission denied");
}
#endif

}  // namespace
