// The start-up synchronisation against quote servers on loopback: which port it keeps,
// the order and fall-backs of its steps, where a cancel stops it, and the background pass.
#include "net/StartupSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "support/LoopbackServer.h"

namespace ostrel {
namespace {

using testing::LoopbackServer;
using Calls = std::vector<std::string>;

// A port on which nothing listens: taken from a server that has been stopped again.
std::uint16_t closedPort() {
  LoopbackServer server;
  // The port is read before stop so it is still known once the listener has closed and connecting
  // to it fails.
  const std::uint16_t port = server.port();
  server.server().stop();
  return port;
}

// Connections the server has accepted, once the count has reached at least `expected`
// (it accepts on its own thread) or a while has passed.
std::size_t acceptedAfterwards(LoopbackServer& server, std::size_t expected) {
  // Accepts happen on the server's thread, so the count is polled every millisecond for up to five
  // seconds instead of read once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (server.server().acceptedConnections() < expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server.server().acceptedConnections();
}

// The data store as the sequence sees it: every operation is recorded, may be told to
// fail, and the code list really is asked of the quote server on the session's port.
class RecordingStore : public SyncOperations {
 public:
  // Operation names in call order, which each expectation compares whole.
  Calls calls;
  // An operation named here returns false, which the sequence treats like a missing file or failed
  // download.
  std::set<std::string> failing;
  std::function<void(const std::string&)> during;  // runs inside each operation

  // Besides being recorded, it sends a real code-list request to the session's host and port, so
  // it succeeds only when the probe has moved the session onto a listening server.
  bool loadAndUpdateCodeList() override {
    if (!op("loadAndUpdateCodeList")) return false;
    QuoteService service(quoteServerHost(), quoteServerPort(), 0);
    ByteBuffer payload;
    return service.request(REQ_CODE_LIST, 0, 0, 0, payload);
  }
  bool loadCodeList() override { return op("loadCodeList"); }
  bool loadFormulas() override { return op("loadFormulas"); }
  bool updateFormulas() override { return op("updateFormulas"); }
  bool loadFinance() override { return op("loadFinance"); }
  bool updateFinance() override { return op("updateFinance"); }
  bool selectDefaultStock() override { return op("selectDefaultStock"); }
  bool loadQuoteTable() override { return op("loadQuoteTable"); }
  bool loadBlocks() override { return op("loadBlocks"); }
  bool updateBlocks() override { return op("updateBlocks"); }
  void markBlockIndexStale() override { op("markBlockIndexStale"); }
  void rebuildBlockIndex() override { op("rebuildBlockIndex"); }
  bool loadExRights() override { return op("loadExRights"); }
  bool updateExRights() override { return op("updateExRights"); }

 private:
  // Records the name before running the hook, so a hook that sets the cancel flag acts as a cancel
  // made while that operation runs.
  bool op(const std::string& name) {
    calls.push_back(name);
    if (during) during(name);
    return !failing.count(name);
  }
};

class RecordingProgress : public SyncProgress {
 public:
  std::vector<int> percents;
  std::vector<std::string> longTexts, shortTexts, notes;
  bool cancel = false;

  void step(int percent, const std::string& longText, const std::string& shortText) override {
    percents.push_back(percent);
    longTexts.push_back(longText);
    shortTexts.push_back(shortText);
  }
  // Polled by the sequence between steps; the tests raise it from inside an operation.
  bool cancelled() override { return cancel; }
  void note(const std::string& text) override { notes.push_back(text); }
};

class StartupSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any code-list request gets a four-byte plain reply, enough for loadAndUpdateCodeList to
    // succeed.
    server_.server().setHandler(REQ_CODE_LIST, [](const RequestHeader& request) {
      return std::optional(QuoteReply::plain(request.begin, request.end, {1, 2, 3, 4}));
    });
    setQuoteServerHost(LoopbackServer::host());
    // The session starts on a closed port, so a request reaches server_ only if the probe moves
    // the session to it.
    setQuoteServerPort(closedPort());
  }
  // Restores the default port so later tests do not inherit a probed one; the host stays on
  // loopback.
  void TearDown() override { setQuoteServerPort(defaults::kQuoteServerPort); }

  bool run(std::vector<std::uint16_t> ports = {}) {
    if (ports.empty()) ports = {server_.port()};
    storeAsked_ = false;
    // The store comes from a factory so a test can see whether the sequence got far enough to ask
    // for it.
    return runStartupSync(
        [this]() -> SyncOperations& {
          storeAsked_ = true;
          return store_;
        },
        progress_, ports);
  }

  LoopbackServer server_;
  RecordingStore store_;
  RecordingProgress progress_;
  bool storeAsked_ = false;
};

TEST_F(StartupSyncTest, TheUsualPortsAreTriedInTheirOrder) {
  EXPECT_EQ(kQuotePorts, (std::vector<std::uint16_t>{443, 22, 50002}));
}

TEST_F(StartupSyncTest, TheFirstPortThatAcceptsIsKeptAndTheLaterOnesAreNotTried) {
  LoopbackServer second, third;
  const std::uint16_t closed = closedPort();
  struct Case {
    std::vector<bool> open;  // per position: a server listens there
    int kept;                // position of the port kept, -1 for none
  };
  // Open flags per position; the kept port is the first open one in order, or -1 when all are
  // closed.
  const Case cases[] = {
      {{true, true, true}, 0}, {{false, true, true}, 1}, {{false, false, true}, 2}, {{false, false, false}, -1}};
  LoopbackServer* servers[] = {&server_, &second, &third};
  for (const Case& c : cases) {
    std::vector<std::uint16_t> ports;
    std::vector<std::size_t> acceptedBefore;
    for (std::size_t i = 0; i < 3; ++i) {
      ports.push_back(c.open[i] ? servers[i]->port() : closed);
      acceptedBefore.push_back(servers[i]->server().acceptedConnections());
    }
    const int port = probeQuotePort(LoopbackServer::host(), ports);
    EXPECT_EQ(port, c.kept < 0 ? -1 : ports[static_cast<std::size_t>(c.kept)]);
    // The probe connects to the kept port once and to no port after it.
    if (c.kept >= 0) {
      const auto k = static_cast<std::size_t>(c.kept);
      // Exactly one accept on the kept server: the probe opens a single connection to it.
      EXPECT_EQ(acceptedAfterwards(*servers[k], acceptedBefore[k] + 1) - acceptedBefore[k], 1u);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      if (static_cast<int>(i) != c.kept)
        EXPECT_EQ(servers[i]->server().acceptedConnections(), acceptedBefore[i]) << "server " << i;
    }
  }
}

TEST_F(StartupSyncTest, ASessionWhoseServerListensOnlyOnTheThirdPortUsesItForItsRequests) {
  const std::uint16_t closed = closedPort();
  // The first two ports refuse and the third is kept; the code-list request then goes to the
  // session port the probe set.
  ASSERT_TRUE(run({closed, closed, server_.port()}));
  EXPECT_EQ(quoteServerPort(), server_.port());
  // The probe's connection and the code list's request.
  EXPECT_EQ(acceptedAfterwards(server_, 2), 2u);
}

TEST_F(StartupSyncTest, WhenNoPortAcceptsThePortStaysAndTheCodeListFails) {
  const std::uint16_t before = quoteServerPort();
  const std::uint16_t closed = closedPort();
  EXPECT_FALSE(run({closed, closed}));
  EXPECT_EQ(quoteServerPort(), before);
  // The code list is still asked for on the unchanged closed port, and its failure ends the run at
  // 40 per cent.
  EXPECT_EQ(store_.calls, Calls{"loadAndUpdateCodeList"});
  EXPECT_EQ(progress_.percents, (std::vector<int>{10, 40}));
}

TEST_F(StartupSyncTest, StepsRunInOrderWithTheirTextsAndFallBackToDownloads) {
  ASSERT_TRUE(run());
  // Eight steps: 10 for the connection, then 40 to 100 in tens for the code list and each data set
  // after it.
  EXPECT_EQ(progress_.percents, (std::vector<int>{10, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(progress_.longTexts.front(), "正在连接行情服务器...");
  EXPECT_EQ(progress_.shortTexts.front(), "连接服务器...");
  EXPECT_EQ(progress_.longTexts[5], "加载报价表....");
  EXPECT_EQ(progress_.shortTexts[5], "更新行情数据...");
  EXPECT_EQ(progress_.longTexts.back(), "加载除权数据......");
  EXPECT_EQ(store_.calls, (Calls{"loadAndUpdateCodeList", "loadFormulas", "loadFinance", "selectDefaultStock",
                                 "loadQuoteTable", "loadBlocks", "rebuildBlockIndex", "loadExRights"}));

  // No local file at all: every step downloads, and only the code list could fail the run.
  store_ = RecordingStore{};
  // Every load and download fails except the code list; the run still succeeds, so the code list
  // is the only step it requires.
  store_.failing = {"loadFormulas", "updateFormulas", "loadFinance", "updateFinance", "selectDefaultStock",
                    "loadQuoteTable", "loadBlocks", "updateBlocks", "loadExRights", "updateExRights"};
  ASSERT_TRUE(run());
  // Each failing load is followed by its download; around the blocks the store downloads and marks
  // the index stale, downloads again after loadBlocks fails, and rebuilds the index last.
  EXPECT_EQ(store_.calls,
            (Calls{"loadAndUpdateCodeList", "loadFormulas", "updateFormulas", "loadFinance", "updateFinance",
                   "selectDefaultStock", "loadQuoteTable", "updateBlocks", "markBlockIndexStale", "loadBlocks",
                   "updateBlocks", "rebuildBlockIndex", "loadExRights", "updateExRights"}));
}

TEST_F(StartupSyncTest, ACodeListThatCannotBeHadStopsTheSequenceAtFortyPerCent) {
  // A nothing-new reply counts as no code list and makes loadAndUpdateCodeList fail.
  server_.server().setHandler(REQ_CODE_LIST, [](const RequestHeader& request) {
    return std::optional(QuoteReply::nothingNew(request.begin, request.end));
  });
  EXPECT_FALSE(run());
  EXPECT_EQ(progress_.percents, (std::vector<int>{10, 40}));
  EXPECT_EQ(store_.calls, Calls{"loadAndUpdateCodeList"});
}

TEST_F(StartupSyncTest, ACancelDuringAStepStopsTheSequenceBeforeTheNext) {
  struct Case {
    const char* cancelDuring;  // the operation in whose course the user cancels
    int lastPercent;
    const char* lastCall;
  };
  // The cancel takes effect once the current step ends: that step's percent is the last shown, and
  // in the block step the index rebuild still runs after loadBlocks.
  const Case cases[] = {
      {"loadAndUpdateCodeList", 40, "loadAndUpdateCodeList"}, {"loadFormulas", 50, "loadFormulas"},
      {"loadFinance", 60, "loadFinance"},                     {"selectDefaultStock", 70, "selectDefaultStock"},
      {"loadQuoteTable", 80, "loadQuoteTable"},               {"loadBlocks", 90, "rebuildBlockIndex"},
  };
  for (const Case& c : cases) {
    store_ = RecordingStore{};
    progress_ = RecordingProgress{};
    store_.during = [this, &c](const std::string& name) {
      if (name == c.cancelDuring) progress_.cancel = true;
    };
    EXPECT_FALSE(run()) << c.cancelDuring;
    EXPECT_EQ(progress_.percents.back(), c.lastPercent) << c.cancelDuring;
    EXPECT_EQ(store_.calls.back(), c.lastCall) << c.cancelDuring;
  }
}

TEST_F(StartupSyncTest, ACancelDuringThePortProbeEndsBeforeTheStoreIsMade) {
  // Cancelled from the start: the probe at 10 per cent is the only step, and the store factory is
  // never called.
  progress_.cancel = true;
  EXPECT_FALSE(run());
  EXPECT_FALSE(storeAsked_);
  EXPECT_EQ(progress_.percents, std::vector<int>{10});
}

TEST_F(StartupSyncTest, TheBackgroundPassDownloadsEverySetAndStopsWhenCancelled) {
  runBackgroundPass(store_, progress_);
  // Downloads only; each gets a note except the stale mark, which follows the block update.
  EXPECT_EQ(store_.calls, (Calls{"updateFinance", "updateBlocks", "markBlockIndexStale", "updateExRights",
                                 "updateFormulas"}));
  EXPECT_EQ(progress_.notes, (std::vector<std::string>{"更新财务数据...", "更新板块信息...", "更新除权数据...", "更新指标..."}));

  store_ = RecordingStore{};
  // A cancel raised during the block update still lets its stale mark run, then ends the pass
  // before the ex-rights download.
  store_.during = [this](const std::string& name) {
    if (name == "updateBlocks") progress_.cancel = true;
  };
  runBackgroundPass(store_, progress_);
  EXPECT_EQ(store_.calls, (Calls{"updateFinance", "updateBlocks", "markBlockIndexStale"}));
}

// Without a server: every step loads its file and nothing is downloaded, even where a
// file is missing; only an empty code list ends it.
TEST_F(StartupSyncTest, TheLocalLoadReadsTheStoredFilesAlone) {
  // A failing load falls back to no download here, and the run still succeeds.
  store_.failing = {"loadFormulas", "loadFinance", "loadQuoteTable", "loadBlocks", "loadExRights"};
  ASSERT_TRUE(runLocalLoad(store_, progress_));
  // There is no 10 per cent connection step, so progress starts at 40.
  EXPECT_EQ(progress_.percents, (std::vector<int>{40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(store_.calls, (Calls{"loadCodeList", "loadFormulas", "loadFinance", "selectDefaultStock", "loadQuoteTable",
                                 "loadBlocks", "rebuildBlockIndex", "loadExRights"}));
  EXPECT_EQ(server_.server().acceptedConnections(), 0u);

  store_ = RecordingStore{};
  // Only a failed code-list load makes the local load fail, and it stops right there.
  store_.failing = {"loadCodeList"};
  EXPECT_FALSE(runLocalLoad(store_, progress_));
  EXPECT_EQ(store_.calls, Calls{"loadCodeList"});
}

}  // namespace
}  // namespace ostrel
