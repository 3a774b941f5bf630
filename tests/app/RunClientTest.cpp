// The run of the client with its login step replaced by the start-up window alone: a
// re-login gets a fresh store and a new frame, a cancelled login ends the run, and either
// way everything is torn down. A session on the local files (脱机浏览) shows what the
// folder holds and asks no server.
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "ClientTest.h"
#include "app/AppRun.h"
#include "app/FrameStatusBar.h"
#include "formula/FormulaLibrary.h"
#include "market/BlockDirectory.h"
#include "market/DataFile.h"
#include "market/UserStockList.h"
#include "net/HttpClient.h"
#include "net/OfflineSource.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

constexpr auto kReady = StartupOutcome::Ready;
constexpr auto kOffline = StartupOutcome::Offline;
constexpr auto kQuit = StartupOutcome::Quit;

class RunClientTest : public ClientTest {
 protected:
  // Each login ends as listed (Ready through the start-up window), then Quit.
  RunSteps steps(const std::vector<StartupOutcome>& logins, std::function<int(MainFrame&)> exec) {
    RunSteps s;
    s.login = [this, logins](std::unique_ptr<StartupThread>& thread) {
      const std::size_t pass = loginCount_++;
      if (pass >= logins.size() || logins[pass] == kQuit) return kQuit;
      if (logins[pass] == kOffline) return kOffline;
      return runStartup({server_->port()}, thread);
    };
    s.services = [this](DataSource* offline) {
      FrameServices services;
      services.chart.engine = &engine_;
      services.chart.library = formulaLibrary();
      services.source = offline ? offline : QuoteService::instance();
      services.quotes = offline ? nullptr : QuoteService::instance();
      services.offline = offline != nullptr;
      services.notify = [this](const QString& text) { told_.push_back(text.toStdString()); };
      return services;
    };
    s.tell = [this](const std::string& text) { told_.push_back(text); };
    s.exec = std::move(exec);
    return s;
  }
  static bool processObjectsGone() {
    return !ProcessObject<HttpClient>::exists() && !ProcessObject<UserStockList>::exists() &&
           !ProcessObject<FormulaLibrary>::exists() && !ProcessObject<ChartSettings>::exists() &&
           !ProcessObject<BlockDirectory>::exists();
  }
  std::size_t loginCount_ = 0;
  std::vector<std::string> told_;
};

TEST_F(RunClientTest, ReloginGetsAFreshStoreAndANewFrameThenCancelEnds) {
  std::vector<QPointer<MainFrame>> frames;
  std::vector<StockId> shownAtStart;
  const int result = runClient(steps({kReady, kReady, kQuit}, [&](MainFrame& frame) {
    frames.emplace_back(&frame);
    shownAtStart.push_back(frame.store().currentId());
    // The first session moves to another stock; the next store must not know it.
    if (frames.size() == 1) {
      EXPECT_TRUE(frame.store().selectId(stock_));
    }
    frame.show();
    frame.runCommand(cmd::kRelogin);
    EXPECT_TRUE(frame.reloginRequested());
    return 7;
  }));
  EXPECT_EQ(result, 7);
  EXPECT_EQ(loginCount_, 3u);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].isNull() && frames[1].isNull());  // each frame gone with its session
  ASSERT_NE(shownAtStart[0], stock_);
  EXPECT_EQ(shownAtStart[1], shownAtStart[0]);  // the default stock again: a fresh store
  EXPECT_TRUE(processObjectsGone());
}

TEST_F(RunClientTest, ACancelledFirstLoginMakesNoFrameAndStillTearsDown) {
  bool framed = false;
  const int result = runClient(steps({kQuit}, [&framed](MainFrame&) {
    framed = true;
    return 1;
  }));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(framed);
  EXPECT_EQ(loginCount_, 1u);
  EXPECT_TRUE(processObjectsGone());
}

TEST_F(RunClientTest, ExitEndsTheRunWithoutAnotherLogin) {
  const int result = runClient(steps({kReady, kReady}, [](MainFrame& frame) {
    frame.show();
    frame.runCommand(cmd::kExit);
    return 3;
  }));
  EXPECT_EQ(result, 3);
  EXPECT_EQ(loginCount_, 1u);
  EXPECT_TRUE(processObjectsGone());
}

// 脱机浏览 over a folder that ostrel-cli import filled: the frame shows its bars and quote
// rows, says "离线", tells what needs the service instead of trying it, and nothing
// connects to the quote server until the user logs in again.
TEST_F(RunClientTest, AnOfflineSessionShowsTheImportedDataAndConnectsNowhere) {
  std::string csv = "date,open,high,low,close,volume,amount\n";
  for (int d = 1; d <= 20; ++d) {
    char row[96];
    std::snprintf(row, sizeof row, "2026-11-%02d,10,11,9.5,10.%02d,1000,1000000\n", d, d);
    csv += row;
  }
  const std::string file = (root_ / "600000.csv").string();
  ASSERT_TRUE(writeWholeFile(file, csv.data(), csv.size()));
  const testing::CommandRun imported =
      testing::runCommand(std::string(OSTREL_CLI_PATH) + " import --data-dir " + clientDir_ + " " + file + " 2>&1");
  ASSERT_EQ(imported.exitCode, 0) << imported.output;
  setQuoteServerPort(server_->port());

  std::vector<std::string> linkTexts;
  std::size_t offlineBars = 0, onlineStocks = 0;
  const int result = runClient(steps({kOffline, kReady}, [&](MainFrame& frame) {
    frame.show();
    linkTexts.push_back(frame.status().link().text().toStdString());
    if (linkTexts.size() == 2) {
      onlineStocks = static_cast<std::size_t>(frame.store().codeList().count());
      return 0;
    }
    EXPECT_TRUE(frame.store().selectId(0x600000));
    frame.runCommand(cmd::kKLine);
    frame.runCommand(cmd::kQuoteTable);
    QTest::qWait(200);  // the pages' polling asks, and is refused at once
    offlineBars = static_cast<std::size_t>(frame.store().currentCache()->daily().count());
    EXPECT_GT(formulaLibrary()->size(), 10u) << "the default set stands in for formula.dat";
    const auto row = frame.store().quoteTable().rowOf(0x600000);
    EXPECT_TRUE(row && std::abs(row->last - 10.2f) < 1e-4f);
    EXPECT_EQ(server_->acceptedConnections(), 0u);
    frame.runCommand(4045);  // a ranking list of the web service
    frame.runCommand(cmd::kRelogin);
    return 0;
  }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(offlineBars, 20u);
  ASSERT_EQ(linkTexts.size(), 2u);
  EXPECT_EQ(linkTexts[0], "离线");
  EXPECT_NE(linkTexts[1], "离线");
  EXPECT_EQ(told_, std::vector<std::string>{"脱机浏览时不能使用此功能，请登录后再试（系统 → 重新登录）。"});
  EXPECT_GT(onlineStocks, 1u) << "the login after it synchronised with the server";
  EXPECT_TRUE(processObjectsGone());
}

TEST_F(RunClientTest, AnOfflineSessionWithoutLocalDataGoesBackToTheLogin) {
  bool framed = false;
  runClient(steps({kOffline, kQuit}, [&framed](MainFrame&) {
    framed = true;
    return 0;
  }));
  EXPECT_FALSE(framed);
  EXPECT_EQ(loginCount_, 2u);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("本地没有行情数据"), std::string::npos);
  EXPECT_EQ(dynamic_cast<OfflineSource*>(dataSource()), nullptr) << "the next login asks the quote service";
}

}  // namespace
}  // namespace ostrel
