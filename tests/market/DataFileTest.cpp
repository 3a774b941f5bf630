/*
 * Tests DataFile and the whole-file helpers in a scratch directory that SetUp creates fresh and
 * TearDown removes. The cases cover open flags, seek, read and write, and the rule that a
 * replacing write shows its bytes at the target only at close. Discarding the write, or killing
 * the writer partway, leaves the old bytes. contents() reads the target back and entries() counts
 * what sits in the directory, so each step can check both the bytes and that no extra file was
 * left.
 */
#include "market/DataFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("ostrel-datafile-" + std::to_string(getpid()));
    // A directory left by an earlier run under the same id is cleared first, so entries() starts
    // from zero.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "sh600000.day").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string contents() {
    auto bytes = readWholeFile(path_);
    // "<absent>" differs from every content written here, so a missing file fails the comparison
    // visibly.
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
  }
  // A count above one means some temporary file was left beside the target.
  size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  fs::path dir_;
  std::string path_;
};

TEST_F(DataFileTest, ReadWriteSeekAndFlags) {
  DataFile file;
  EXPECT_FALSE(file.open(path_, DataFile::kRead));  // absent
  ASSERT_TRUE(file.open(path_, DataFile::kWriteReplace));
  // A second open on a DataFile that is still open fails and leaves the first one in use.
  EXPECT_FALSE(file.open(path_, DataFile::kRead));  // already open
  EXPECT_EQ(file.write("", 0), 0);
  EXPECT_EQ(file.write("hello world", 11), 11);
  // Whence 3 lies outside 0 (start) to 2 (end), so seek refuses it with -1.
  EXPECT_EQ(file.seek(0, 3), -1);
  ASSERT_TRUE(file.close());
  EXPECT_EQ(contents(), "hello world");
  EXPECT_EQ(entries(), 1u);  // no temporary left behind

  // Create-and-keep leaves existing content; read-write patches in place.
  ASSERT_TRUE(file.open(path_, DataFile::kReadWrite | DataFile::kCreate | DataFile::kKeepExisting));
  // Five bytes back from the end of the 11 written bytes lands at offset 6, where "world" starts.
  EXPECT_EQ(file.seek(-5, 2), 6);
  EXPECT_EQ(file.write("WORLD", 5), 5);
  EXPECT_EQ(file.seek(0, 0), 0);
  char buffer[32] = {};
  // read returns the 11 bytes present, not the 32 asked for; the zeroed buffer ends the string.
  EXPECT_EQ(file.read(buffer, sizeof buffer), 11);
  EXPECT_EQ(std::string(buffer), "hello WORLD");
  file.close();
  EXPECT_TRUE(file.path().empty());
}

TEST_F(DataFileTest, ReplacingWriteKeepsOldFileUntilClose) {
  ASSERT_TRUE(writeWholeFile(path_, "old", 3));
  {
    DataFile file;
    ASSERT_TRUE(file.open(path_, DataFile::kWriteReplace));
    file.write("new content", 11);
    // Until close, the written bytes are not at the target path.
    EXPECT_EQ(contents(), "old");  // readers see the old file meanwhile
    file.discard();
  }
  EXPECT_EQ(contents(), "old");
  // Discard removed its temporary as well, leaving only the target.
  EXPECT_EQ(entries(), 1u);
  ASSERT_TRUE(writeWholeFile(path_, "new", 3));
  EXPECT_EQ(contents(), "new");
}

TEST_F(DataFileTest, WriterKilledMidSaveLeavesTheOldFile) {
  std::string old(100000, 'o');
  ASSERT_TRUE(writeWholeFile(path_, old.data(), old.size()));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DataFile file;
    // Exit code 2 marks a failed open.
    if (!file.open(path_, DataFile::kWriteReplace)) _exit(2);
    std::string chunk(4096, 'n');
    file.write(chunk.data(), chunk.size());
    (void)!write(ready[1], "x", 1);
    for (;;) file.write(chunk.data(), chunk.size());  // killed somewhere in here
  }
  char c;
  // The parent blocks until the child has written a chunk, so the kill always falls inside a
  // replacing write.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // SIGKILL cannot be caught, so neither close nor discard runs in the child.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(contents(), old);
  // Stale temporaries from the killed writer do not disturb the next save.
  ASSERT_TRUE(writeWholeFile(path_, "fresh", 5));
  EXPECT_EQ(contents(), "fresh");
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace ostrel
