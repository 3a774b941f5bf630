// Many rounds of the start-up synchronisation and stock downloads through a proxy that
// closes, stalls, truncates, resets and corrupts the quote server's replies, and many
// rounds of a client killed at a random moment: no round hangs, every file holds its old
// bytes or those a clean sync gives, and a clean sync afterwards brings everything up to
// date.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "MarketFiles.h"
#include "SyncRound.h"
#include "TempDataRoot.h"
#include "market/CodeList.h"
#include "platform/SessionValues.h"
#include "support/DemoServerTest.h"
#include "support/FaultProxy.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FaultProxy;
using testing::MarketFiles;

constexpr int kRounds = 24;
constexpr int kStocks = 6;
// No client time-out is met in a round (stalls are short), so a round that takes this
// long hangs.
constexpr auto kRoundLimit = 20s;
constexpr int kCrashRounds = 30;
constexpr std::size_t kBarSize = 32;
constexpr std::size_t kDroppedBars = 5;

// The client syncs into a data root of its own, not the fixture's client folder.
class FaultRoundsTest : public DemoServerTest {
 protected:
  FaultRoundsTest()
      : DemoServerTest({.name = "faults-server", .market = {40, 3, testing::afterDemoClose()}, .formulas = false}) {}

  void SetUp() override {
    DemoServerTest::SetUp();
    if (HasFatalFailure()) return;
    setServiceNow(now_);
    CodeList list(nullptr);
    ASSERT_TRUE(list.load(serverDir_ + "/codelist.dat"));
    for (int i = 0; i < list.count() && static_cast<int>(stocks_.size()) < kStocks; ++i) {
      if (!list.isIndex(list.idAt(i)) || stocks_.empty()) stocks_.push_back(list.idAt(i));
    }
  }
  void TearDown() override {
    DemoServerTest::TearDown();
    setServiceNow(0);
  }

  // The state before each round: the bars lack their last days and the market-wide sets
  // are missing, so that a good reply merges or fills in.
  static MarketFiles olderThan(const MarketFiles& fresh) {
    MarketFiles old = fresh;
    for (auto it = old.begin(); it != old.end();) {
      const std::string& path = it->first;
      const bool bars = path.ends_with(".day") || path.ends_with(".mn5");
      if (bars && it->second.size() > kDroppedBars * kBarSize) {
        it->second.resize(it->second.size() - kDroppedBars * kBarSize);
      } else if (!bars && path.find('/') == std::string::npos && path != "codelist.dat") {
        it = old.erase(it);
        continue;
      }
      ++it;
    }
    return old;
  }

  // Runs the sync child on the data directory; kills it after `killAfter` unless it ended
  // first. True when it ran to its end with success.
  bool runChild(std::optional<std::chrono::microseconds> killAfter) {
    std::ostringstream ids;
    for (StockId id : stocks_) ids << std::hex << id << ",";
    const std::string root = client_.path().string(), port = std::to_string(server_->port()),
                      now = std::to_string(now_), stocks = ids.str();
    const char* argv[] = {SYNC_CHILD_PATH, root.c_str(), port.c_str(), now.c_str(), stocks.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, SYNC_CHILD_PATH, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    if (killAfter) {
      std::this_thread::sleep_for(*killAfter);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Every file as a clean sync leaves it, and no other.
  void expectFresh(const MarketFiles& files) const {
    EXPECT_EQ(testing::filesNeitherOldNorNew({}, files, fresh_), std::vector<std::string>{});
    EXPECT_EQ(files.size(), fresh_.size());
  }

  testing::TempDataRoot client_{"faults"};
  MarketFiles fresh_;
  std::vector<StockId> stocks_;
};

TEST_F(FaultRoundsTest, FaultyRepliesNeverLeaveAFileNeitherOldNorNew) {
  const fs::path root = client_.path();
  ASSERT_TRUE(testing::syncRound(client_.tree(), server_->port(), stocks_));
  fresh_ = testing::readMarketFiles(root);
  ASSERT_FALSE(fresh_.empty());

  const MarketFiles old = olderThan(fresh_);

  const std::uint32_t seed = std::getenv("OSTREL_FAULT_SEED") ? std::atoi(std::getenv("OSTREL_FAULT_SEED")) : 20;
  FaultProxy proxy(server_->port(), {seed});
  ASSERT_TRUE(proxy.start());
  int staleRounds = 0;  // rounds after which some file still lacks its new content
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    testing::writeMarketFiles(root, old);
    const auto started = std::chrono::steady_clock::now();
    testing::syncRound(client_.tree(), proxy.port(), stocks_);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kRoundLimit);
    const MarketFiles after = testing::readMarketFiles(root);
    EXPECT_EQ(testing::filesNeitherOldNorNew(old, after, fresh_), std::vector<std::string>{});
    staleRounds += after != fresh_;
  }
  proxy.stop();
  const auto counts = proxy.counts();
  for (int fault = FaultProxy::kClose; fault < FaultProxy::kFaultCount; ++fault) EXPECT_GT(counts[fault], 0u) << fault;
  EXPECT_GT(staleRounds, 0);  // the faults did bite

  ASSERT_TRUE(testing::syncRound(client_.tree(), server_->port(), stocks_));
  expectFresh(testing::readMarketFiles(root));
}

// A kill leaves the temporary file of a save in progress beside its target; it is litter,
// never read as data, so the comparison leaves it out.
MarketFiles withoutTemporaryFiles(MarketFiles files) {
  // A data file's name has one dot; its temporary file adds a dot and six characters.
  std::erase_if(files, [](const auto& file) {
    const std::string name = fs::path(file.first).filename().string();
    const auto dot = name.rfind('.');
    return std::count(name.begin(), name.end(), '.') >= 2 && name.size() - dot - 1 == 6;
  });
  return files;
}

TEST_F(FaultRoundsTest, AClientKilledAtAnyMomentLeavesEveryFileOldOrNew) {
  const fs::path root = client_.path();
  ASSERT_TRUE(testing::syncRound(client_.tree(), server_->port(), stocks_));
  fresh_ = testing::readMarketFiles(root);
  const MarketFiles old = olderThan(fresh_);

  // A whole run from the old state tells how long a kill may wait.
  testing::writeMarketFiles(root, old);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(runChild(std::nullopt));
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  expectFresh(testing::readMarketFiles(root));

  std::mt19937 random(7);
  std::uniform_int_distribution<long long> moment(0, whole.count());
  int killed = 0;
  for (int round = 0; round < kCrashRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testing::writeMarketFiles(root, old);
    killed += !runChild(std::chrono::microseconds(moment(random)));
    EXPECT_EQ(testing::filesNeitherOldNorNew(old, withoutTemporaryFiles(testing::readMarketFiles(root)), fresh_),
              std::vector<std::string>{});
  }
  EXPECT_GT(killed, kCrashRounds / 2);

  ASSERT_TRUE(testing::syncRound(client_.tree(), server_->port(), stocks_));
  expectFresh(withoutTemporaryFiles(testing::readMarketFiles(root)));
}

}  // namespace
}  // namespace ostrel
