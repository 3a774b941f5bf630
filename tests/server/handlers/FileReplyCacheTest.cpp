// Replies made from whole files are kept until the file changes, and answered per request.
#include "server/handlers/FileReplyCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

class FileReplyCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-reply-cache-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "set.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the file as the data writers do: a new file renamed over the old one.
  void replace(const std::string& text) {
    const std::string temporary = path_ + ".tmp";
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, path_);
  }

  // Counts how often the file is made into a reply; a file starting with '!' is damaged.
  FileReplyCache::Prepare counting() {
    return [this](const Bytes& file) -> std::optional<PreparedReply> {
      ++prepared_;
      if (!file.empty() && file[0] == '!') return std::nullopt;
      return PreparedReply{QuoteReply::plain(1, 100, file), 100};
    };
  }

  fs::path dir_;
  std::string path_;
  int prepared_ = 0;
};

TEST_F(FileReplyCacheTest, MakesAReplyOncePerVersionOfTheFile) {
  FileReplyCache cache;
  replace("first");
  const auto a = cache.get(path_, counting());
  const auto b = cache.get(path_, counting());
  ASSERT_TRUE(a && *a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(prepared_, 1);

  replace("second!");  // a new inode, a new size
  const auto c = cache.get(path_, counting());
  ASSERT_TRUE(c && *c);
  EXPECT_EQ(prepared_, 2);
  EXPECT_EQ(*(*c)->whole.body, Bytes({'s', 'e', 'c', 'o', 'n', 'd', '!'}));

  // Rewritten in place to the same size: the modification time tells the change.
  const auto before = fs::last_write_time(path_);
  std::ofstream(path_, std::ios::binary | std::ios::in | std::ios::out) << "SECOND!";
  fs::last_write_time(path_, before + std::chrono::seconds(1));
  const auto d = cache.get(path_, counting());
  EXPECT_EQ(prepared_, 3);
  EXPECT_EQ((*d)->whole.body->front(), 'S');
}

TEST_F(FileReplyCacheTest, MissingAndDamagedFilesAreToldApart) {
  FileReplyCache cache;
  EXPECT_EQ(cache.get(path_, counting()), nullptr);
  EXPECT_EQ(prepared_, 0);
  replace("!damaged");
  const auto damaged = cache.get(path_, counting());
  ASSERT_NE(damaged, nullptr);
  EXPECT_FALSE(*damaged);
  cache.get(path_, counting());
  EXPECT_EQ(prepared_, 1);  // a damaged version is not read again either
  fs::remove(path_);
  EXPECT_EQ(cache.get(path_, counting()), nullptr);
}

TEST(PreparedReplyTest, ARequesterHoldingTheNewestGetsNothingNew) {
  const PreparedReply prepared{QuoteReply::plain(10, 100, {1, 2, 3}), 120};
  struct Case {
    std::uint32_t begin;
    bool whole;
  };
  for (const Case& c : {Case{0, true}, Case{100, true}, Case{119, true}, Case{120, false}, Case{500, false}}) {
    RequestHeader request;
    request.begin = c.begin;
    const QuoteReply reply = prepared.answer(request);
    EXPECT_EQ(reply.body != nullptr && !reply.body->empty(), c.whole) << c.begin;
    EXPECT_EQ(reply.begin, 10u);
    EXPECT_EQ(reply.end, 100u);
  }
  const PreparedReply empty{QuoteReply::nothingNew(10, 100), 0};
  EXPECT_EQ(empty.answer(RequestHeader{}).body, nullptr);
}

}  // namespace
}  // namespace ostrel
