#include "music/song_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/built_in_content.h"

namespace {

int opens = 0;
void* openStub(void* context, const char*) {
  ++opens;
  return context;
}
void closeStub(void*) {}
int32_t readStub(void*, int32_t, void*) { return 0; }
void seekStub(void*, int32_t, int32_t) {}
int32_t tellStub(void*) { return 0; }

const uint8_t kBytes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

MemoryFile fileOverBytes() { return MemoryFile{kBytes, sizeof(kBytes), 0}; }

}  // namespace

TEST(SongStream, OpensOnlyOverAllFiveCallbacks) {
  int context = 0;
  const FileCallbacks all{&context, openStub, closeStub, readStub, seekStub, tellStub};
  EXPECT_TRUE(callbacksComplete(all));
  opens = 0;
  SongStream* stream = openSongStream(all, "IDR_RT_RCDATA1");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->handle, &context);  // the context reached open
  closeSongStream(stream);

  const FileCallbacks missing[] = {
      {&context, nullptr, closeStub, readStub, seekStub, tellStub},
      {&context, openStub, nullptr, readStub, seekStub, tellStub},
      {&context, openStub, closeStub, nullptr, seekStub, tellStub},
      {&context, openStub, closeStub, readStub, nullptr, tellStub},
      {&context, openStub, closeStub, readStub, seekStub, nullptr},
  };
  for (const FileCallbacks& callbacks : missing) {
    EXPECT_FALSE(callbacksComplete(callbacks));
    EXPECT_EQ(openSongStream(callbacks, "IDR_RT_RCDATA1"), nullptr);
  }
  EXPECT_EQ(opens, 1);  // never asked to open over an incomplete set
  const FileCallbacks refusing{nullptr, openStub, closeStub, readStub, seekStub, tellStub};
  EXPECT_EQ(openSongStream(refusing, "IDR_RT_RCDATA1"), nullptr);  // open returned null
}

TEST(SongStream, NullStreamIsHarmless) {
  uint8_t byte = 7;
  EXPECT_EQ(readSongStream(&byte, 1, nullptr), 0);
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(tellSongStream(nullptr), 0);
  seekSongStream(nullptr, 3, 0);
  closeSongStream(nullptr);
}

TEST(SongStream, MemoryFileReadsUpToTheEnd) {
  MemoryFile file = fileOverBytes();
  uint8_t out[32];
  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(readMemoryFile(file, out, 0), 0);
  EXPECT_EQ(file.filePosition, 0);
  EXPECT_EQ(out[0], 0xEE);

  seekMemoryFile(file, 16, 0);
  EXPECT_EQ(readMemoryFile(file, out, 10), 4);
  EXPECT_EQ(out[3], 29);
  EXPECT_EQ(out[4], 0xEE);  // not written
  EXPECT_EQ(file.filePosition, 20);
  EXPECT_EQ(readMemoryFile(file, out, 10), 0);
}

TEST(SongStream, MemoryFileSeeks) {
  struct Case {
    const char* name;
    int32_t start, offset, mode, position;
  };
  const Case cases[] = {
      {"from the start", 5, 3, 0, 3},
      {"from here", 5, 3, 1, 8},
      {"from the end", 5, -17, 2, 3},
      {"unknown mode stays", 5, 3, 3, 5},
      {"only the low 8 bits of the mode count", 5, 4, 0x100, 4},
      {"past the end stops at the end", 5, 100, 1, 20},
      {"before the start stops at the start", 5, -100, 1, 0},
      {"no wrap near the 32-bit limit", 5, INT32_MAX, 1, 20},
  };
  for (const Case& c : cases) {
    MemoryFile file = fileOverBytes();
    file.filePosition = c.start;
    seekMemoryFile(file, c.offset, c.mode);
    EXPECT_EQ(file.filePosition, c.position) << c.name;
  }
}

TEST(SongStream, BuiltInSongFileRewindsOnEveryOpen) {
  const std::vector<uint8_t> bytes = builtInContent().song;
  MemoryFile song = memoryFileOver(bytes);
  const FileCallbacks callbacks = memoryFileCallbacks(song);
  SongStream* stream = openSongStream(callbacks, "IDR_RT_RCDATA1");
  ASSERT_NE(stream, nullptr);
  seekSongStream(stream, 0, 2);
  const int32_t size = tellSongStream(stream);
  EXPECT_GE(size, 0);
  seekSongStream(stream, 100000000, 0);
  EXPECT_EQ(tellSongStream(stream), size);
  closeSongStream(stream);
  SongStream* again = openSongStream(callbacks, "anything");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(tellSongStream(again), 0);
  if (size >= 17) {
    char id[17];
    EXPECT_EQ(readSongStream(id, 17, again), 17);
    EXPECT_EQ(std::memcmp(id, "Extended Module: ", 17), 0);
  }
  closeSongStream(again);
}

TEST(SongStream, TwoMemoryFilesKeepTheirOwnPositions) {
  MemoryFile first = fileOverBytes();
  MemoryFile second = fileOverBytes();
  SongStream* a = openSongStream(memoryFileCallbacks(first), "a");
  SongStream* b = openSongStream(memoryFileCallbacks(second), "b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  uint8_t byte = 0;
  seekSongStream(a, 5, 0);
  EXPECT_EQ(readSongStream(&byte, 1, b), 1);
  EXPECT_EQ(byte, 10);
  EXPECT_EQ(readSongStream(&byte, 1, a), 1);
  EXPECT_EQ(byte, 15);
  EXPECT_EQ(tellSongStream(a), 6);
  EXPECT_EQ(tellSongStream(b), 1);
  closeSongStream(a);
  closeSongStream(b);
}
