#include "tools/common/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A step that must go through, its reason the message when it does not.
::testing::AssertionResult wentThrough(const base::Status& status) {
  if (status) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << status.reason();
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(QUORREL_TEST_OUTPUT_DIR) / "output-file" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  std::string path(const std::string& name) const { return (work_ / name).string(); }
  static void put(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  static std::string get(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(work_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  static bool writeText(OutputFile& out, const std::string& text) { return out.write(text.data(), text.size()); }

  fs::path work_;
};

TEST_F(OutputFileTest, TwoRunsWritingOneTargetEachWriteTheirOwnTemporary) {
  OutputFile first;
  OutputFile second;
  ASSERT_TRUE(wentThrough(first.open(path("same.wav"))));
  ASSERT_TRUE(wentThrough(second.open(path("same.wav"))));
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  ASSERT_TRUE(writeText(first, std::string(5000, 'a')));
  ASSERT_TRUE(writeText(second, std::string(9000, 'b')));
  ASSERT_TRUE(wentThrough(first.commit()));
  EXPECT_EQ(get(path("same.wav")), std::string(5000, 'a'));
  ASSERT_TRUE(wentThrough(second.commit()));
  EXPECT_EQ(get(path("same.wav")), std::string(9000, 'b'));
  EXPECT_EQ(names(), std::vector<std::string>{"same.wav"});
}

TEST_F(OutputFileTest, AnotherRunsLeftoverTemporaryIsNeitherReusedNorRemoved) {
  put(path(".song.wav.Ab12Cd.partial"), "another run's");
  put(path(".song.wav.partial"), "an older run's");
  OutputFile out;
  ASSERT_TRUE(wentThrough(out.open(path("song.wav"))));
  ASSERT_TRUE(writeText(out, "ours"));
  ASSERT_TRUE(wentThrough(out.commit()));
  EXPECT_EQ(get(path("song.wav")), "ours");
  EXPECT_EQ(get(path(".song.wav.Ab12Cd.partial")), "another run's");
  EXPECT_EQ(get(path(".song.wav.partial")), "an older run's");
  EXPECT_EQ(names().size(), 3u);
}

TEST_F(OutputFileTest, AnInputIsRefusedAsTheTargetUnderEveryName) {
  put(path("mine.xm"), "module");
  fs::create_hard_link(path("mine.xm"), path("hard.wav"));
  fs::create_symlink("mine.xm", path("soft.wav"));
  for (const char* name : {"mine.xm", "hard.wav", "soft.wav"}) {
    SCOPED_TRACE(name);
    OutputFile out;
    out.setInputs({path("mine.xm")});
    const base::Status checked = out.check(path(name));
    EXPECT_FALSE(checked);
    EXPECT_NE(checked.reason().find("reads"), std::string::npos) << checked.reason();
    const base::Status opened = out.open(path(name));
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.reason(), checked.reason());
    const base::Status reserved = out.reserve(path(name));
    EXPECT_FALSE(reserved);
    EXPECT_EQ(reserved.reason(), checked.reason());
  }
  EXPECT_EQ(get(path("mine.xm")), "module");
  EXPECT_EQ(names().size(), 3u);  // no temporary was made
  OutputFile other;
  other.setInputs({path("mine.xm")});
  EXPECT_TRUE(wentThrough(other.check(path("other.wav"))));
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsMode) {
  put(path("shared.wav"), "old");
  // 0666 is narrowed by the usual umask, so only a deliberate copy of the mode keeps it.
  fs::permissions(path("shared.wav"), fs::perms(0666));
  OutputFile out;
  ASSERT_TRUE(wentThrough(out.open(path("shared.wav"))));
  ASSERT_TRUE(writeText(out, "new"));
  ASSERT_TRUE(wentThrough(out.commit()));
  EXPECT_EQ(get(path("shared.wav")), "new");
  EXPECT_EQ(fs::status(path("shared.wav")).permissions() & fs::perms::all, fs::perms(0666));
}

TEST_F(OutputFileTest, ANameNearTheLongestStillGetsATemporary) {
  const std::string name = std::string(251, 'n') + ".wav";  // 255 bytes, the most a name holds
  OutputFile out;
  ASSERT_TRUE(wentThrough(out.open(path(name))));
  EXPECT_LE(fs::path(out.temporaryPath()).filename().string().size(), 255u);
  ASSERT_TRUE(writeText(out, "whole"));
  ASSERT_TRUE(wentThrough(out.commit()));
  EXPECT_EQ(get(path(name)), "whole");
}

TEST(TemporaryName, IsBesideTheTargetHiddenAndCutAtACharacterBoundary) {
  struct Case {
    std::string target;
    size_t longest;
    std::string expected;
  };
  const std::string euro = "\xe2\x82\xac";  // three bytes
  const std::vector<Case> cases = {
      {"out/song.wav", 255, "out/.song.wav.Tag123.partial"},
      {"song.wav", 255, ".song.wav.Tag123.partial"},
      {"d/abcdefghij", 20, "d/.abcd.Tag123.partial"},  // 1 + 4 + 15 = 20
      {"d/" + euro + euro, 21, "d/." + euro + ".Tag123.partial"},  // 4 bytes room: one euro
  };
  for (const Case& c : cases) {
    EXPECT_EQ(temporaryNameFor(c.target, "Tag123", c.longest), c.expected) << c.target;
  }
}

TEST(WriteFailureText, NamesTheCauseAndCallsOnlyAFullDiskFull) {
  struct Case {
    int error;
    const char* says;
  };
  const Case cases[] = {{ENOSPC, "the disk is full"},
                        {EFBIG, "the file-size limit was reached"},
                        {EPIPE, "reader went away"},
                        {EBADF, "closed"}};
  for (const Case& c : cases) {
    const std::string text = writeFailureText("out.wav", c.error);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.rfind("out.wav: ", 0), 0u) << text;
    if (c.error != ENOSPC) {
      EXPECT_EQ(text.find("disk"), std::string::npos) << text;
    }
  }
}

TEST_F(OutputFileTest, AFullDeviceIsReportedAsAFullDisk) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  OutputFile out;
  ASSERT_TRUE(wentThrough(out.open("/dev/full")));
  out.write(std::string(100000, 'x').data(), 100000);
  const base::Status committed = out.commit();
  EXPECT_FALSE(committed);
  EXPECT_EQ(committed.reason(), "/dev/full: the disk is full");
}

}  // namespace
