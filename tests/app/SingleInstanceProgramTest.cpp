// The real ostrel started twice, as a user would: the second start brings the first to
// the front and ends without touching any file; a first start that no longer answers
// (stopped) is ended by the next one, which then runs in its place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/InstanceChannel.h"
#include "support/ChildProcess.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;

constexpr const char* kShownTrace = "->a second start asks for the window";

class SingleInstanceProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-single-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    channel_ = (dir_ / "runtime" / "ostrel.sock").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A client with data, settings and a web service of its own (nothing listens there, so
  // the login window comes up at once).
  std::unique_ptr<ChildProcess> start(const std::string& name) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{OSTREL_CLIENT_PATH, "--data-dir", (dir_ / name).string(), "--config",
                                 (dir_ / (name + ".ini")).string(), "--web", "http://127.0.0.1:1/"},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(), "OSTREL_TRACE=1",
                                 std::string("QT_QPA_PLATFORM=") + (platform ? platform : "offscreen")},
        (dir_ / (name + ".log")).string());
  }
  // Waits until a client answers on the channel (it has its window up and serves events).
  bool answering() const {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (askToShow(channel_, 2000ms) == ShowAnswer::Shown) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  fs::path dir_;
  std::string channel_;
};

TEST_F(SingleInstanceProgramTest, ASecondStartBringsTheFirstForwardAndEndsWithoutTouchingAFile) {
  auto first = start("first");
  ASSERT_TRUE(answering()) << first->output();
  const int asked = count(first->output(), kShownTrace);

  auto second = start("second");
  const auto status = second->wait(30s);
  ASSERT_TRUE(status) << second->output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << second->output();
  EXPECT_FALSE(fs::exists(dir_ / "second"));
  EXPECT_FALSE(fs::exists(dir_ / "second.ini"));
  EXPECT_EQ(count(first->output(), kShownTrace), asked + 1) << first->output();
  EXPECT_TRUE(first->running());
  EXPECT_TRUE(fs::exists(dir_ / "first"));
}

// A lock file that cannot be used (a folder took its name) ends the start at once, quietly
// and with 0, before any file is made.
TEST_F(SingleInstanceProgramTest, AnUnusableLockFileEndsTheStartQuietlyAtOnce) {
  fs::create_directories(dir_ / "runtime" / "ostrel.lock");
  const auto begun = std::chrono::steady_clock::now();
  auto client = start("client");
  const auto status = client->wait(30s);
  ASSERT_TRUE(status) << client->output();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << client->output();
  EXPECT_EQ(client->output(), "");
  EXPECT_FALSE(fs::exists(dir_ / "client"));
}

TEST_F(SingleInstanceProgramTest, AFirstStartThatNoLongerAnswersIsEndedAndReplaced) {
  auto first = start("first");
  ASSERT_TRUE(answering()) << first->output();
  ASSERT_EQ(::kill(first->pid(), SIGSTOP), 0);

  auto next = start("next");
  const auto ended = first->wait(60s);
  ASSERT_TRUE(ended) << next->output();
  EXPECT_TRUE(WIFSIGNALED(*ended));
  ASSERT_TRUE(answering()) << next->output();
  EXPECT_TRUE(next->running());
  EXPECT_EQ(count(next->output(), "-->ending process " + std::to_string(first->pid())), 1) << next->output();
  EXPECT_TRUE(fs::exists(dir_ / "next"));
}

}  // namespace
}  // namespace ostrel
