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

music::MemoryFile fileOverBytes() { return music::MemoryFile{kBytes, sizeof(kBytes), 0}; }

}  // namespace

TEST(SongStream, OpensOnlyOverAllFiveCallbacks) {
  int context = 0;
  const music::FileCallbacks all{&context, openStub, closeStub, readStub, seekStub, tellStub};
  EXPECT_TRUE(music::callbacksComplete(all));
  opens = 0;
  music::SongStream* stream = music::openSongStream(all, "IDR_RT_RCDATA1");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->handle, &context);  // the context reached open
  music::closeSongStream(stream);

  const music::FileCallbacks missing[] = {
      {&context, nullptr, closeStub, readStub, seekStub, tellStub},
      {&context, openStub, nullptr, readStub, seekStub, tellStub},
      {&context, openStub, closeStub, nullptr, seekStub, tellStub},
      {&context, openStub, closeStub, readStub, nullptr, tellStub},
      {&context, openStub, closeStub, readStub, seekStub, nullptr},
  };
  for (const music::FileCallbacks& callbacks : missing) {
    EXPECT_FALSE(music::callbacksComplete(callbacks));
    EXPECT_EQ(music::openSongStream(callbacks, "IDR_RT_RCDATA1"), nullptr);
  }
  EXPECT_EQ(opens, 1);  // never asked to open over an incomplete set
  const music::FileCallbacks refusing{nullptr, openStub, closeStub, readStub, seekStub, tellStub};
  EXPECT_EQ(music::openSongStream(refusing, "IDR_RT_RCDATA1"), nullptr);  // open returned null
}

TEST(SongStream, NullStreamIsHarmless) {
  uint8_t byte = 7;
  EXPECT_EQ(music::readSongStream(&byte, 1, nullptr), 0);
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(music::tellSongStream(nullptr), 0);
  music::seekSongStream(nullptr, 3, 0);
  music::closeSongStream(nullptr);
}

TEST(SongStream, MemoryFileReadsUpToTheEnd) {
  music::MemoryFile file = fileOverBytes();
  uint8_t out[32];
  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(music::readMemoryFile(file, out, 0), 0);
  EXPECT_EQ(file.filePosition, 0);
  EXPECT_EQ(out[0], 0xEE);

  music::seekMemoryFile(file, 16, 0);
  EXPECT_EQ(music::readMemoryFile(file, out, 10), 4);
  EXPECT_EQ(out[3], 29);
  EXPECT_EQ(out[4], 0xEE);  // not written
  EXPECT_EQ(file.filePosition, 20);
  EXPECT_EQ(music::readMemoryFile(file, out, 10), 0);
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
    music::MemoryFile file = fileOverBytes();
    file.filePosition = c.start;
    music::seekMemoryFile(file, c.offset, c.mode);
    EXPECT_EQ(file.filePosition, c.position) << c.name;
  }
}

TEST(SongStream, BuiltInSongFileRewindsOnEveryOpen) {
  const std::vector<uint8_t> bytes = assets::builtInContent().song;
  music::MemoryFile song = music::memoryFileOver(bytes);
  const music::FileCallbacks callbacks = music::memoryFileCallbacks(song);
  music::SongStream* stream = music::openSongStream(callbacks, "IDR_RT_RCDATA1");
  ASSERT_NE(stream, nullptr);
  music::seekSongStream(stream, 0, 2);
  const int32_t size = music::tellSongStream(stream);
  EXPECT_GE(size, 0);
  music::seekSongStream(stream, 100000000, 0);
  EXPECT_EQ(music::tellSongStream(stream), size);
  music::closeSongStream(stream);
  music::SongStream* again = music::openSongStream(callbacks, "anything");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(music::tellSongStream(again), 0);
  if (size >= 17) {
    char id[17];
    EXPECT_EQ(music::readSongStream(id, 17, again), 17);
    EXPECT_EQ(std::memcmp(id, "Extended Module: ", 17), 0);
  }
  music::closeSongStream(again);
}

TEST(SongStream, TwoMemoryFilesKeepTheirOwnPositions) {
  music::MemoryFile first = fileOverBytes();
  music::MemoryFile second = fileOverBytes();
  music::SongStream* a = music::openSongStream(music::memoryFileCallbacks(first), "a");
  music::SongStream* b = music::openSongStream(music::memoryFileCallbacks(second), "b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  uint8_t byte = 0;
  music::seekSongStream(a, 5, 0);
  EXPECT_EQ(music::readSongStream(&byte, 1, b), 1);
  EXPECT_EQ(byte, 10);
  EXPECT_EQ(music::readSongStream(&byte, 1, a), 1);
  EXPECT_EQ(byte, 15);
  EXPECT_EQ(music::tellSongStream(a), 6);
  EXPECT_EQ(music::tellSongStream(b), 1);
  music::closeSongStream(a);
  music::closeSongStream(b);
}
