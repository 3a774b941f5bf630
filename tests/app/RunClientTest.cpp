// The run of the client with its login step replaced by the start-up window alone: a
// re-login gets a fresh store and a new frame, a cancelled login ends the run, and either
// way everything is torn down.
#include <QPointer>
#include <QTest>

#include "ClientTest.h"
#include "app/AppRun.h"
#include "formula/FormulaLibrary.h"
#include "market/BlockDirectory.h"
#include "market/UserStockList.h"
#include "net/HttpClient.h"

namespace ostrel {
namespace {

class RunClientTest : public ClientTest {
 protected:
  RunSteps steps(const std::vector<bool>& logins, std::function<int(MainFrame&)> exec) {
    RunSteps s;
    s.login = [this, logins](std::unique_ptr<StartupThread>& thread) {
      const std::size_t pass = loginCount_++;
      if (pass >= logins.size() || !logins[pass]) return StartupOutcome::Quit;
      return runStartup({server_->port()}, thread);
    };
    s.services = [this] {
      FrameServices services;
      services.chart.engine = &engine_;
      services.chart.library = formulaLibrary();
      services.source = QuoteService::instance();
      services.quotes = QuoteService::instance();
      return services;
    };
    s.exec = std::move(exec);
    return s;
  }
  static bool processObjectsGone() {
    return !ProcessObject<HttpClient>::exists() && !ProcessObject<UserStockList>::exists() &&
           !ProcessObject<FormulaLibrary>::exists() && !ProcessObject<ChartSettings>::exists() &&
           !ProcessObject<BlockDirectory>::exists();
  }
  std::size_t loginCount_ = 0;
};

TEST_F(RunClientTest, ReloginGetsAFreshStoreAndANewFrameThenCancelEnds) {
  std::vector<QPointer<MainFrame>> frames;
  std::vector<StockId> shownAtStart;
  const int result = runClient(steps({true, true, false}, [&](MainFrame& frame) {
    frames.emplace_back(&frame);
    shownAtStart.push_back(frame.store().currentId());
    // The first session moves to another stock; the next store must not know it.
    if (frames.size() == 1) EXPECT_TRUE(frame.store().selectId(stock_));
    frame.show();
    frame.runCommand(frame_command::kRelogin);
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
  const int result = runClient(steps({false}, [&framed](MainFrame&) {
    framed = true;
    return 1;
  }));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(framed);
  EXPECT_EQ(loginCount_, 1u);
  EXPECT_TRUE(processObjectsGone());
}

TEST_F(RunClientTest, ExitEndsTheRunWithoutAnotherLogin) {
  const int result = runClient(steps({true, true}, [](MainFrame& frame) {
    frame.show();
    frame.runCommand(frame_command::kExit);
    return 3;
  }));
  EXPECT_EQ(result, 3);
  EXPECT_EQ(loginCount_, 1u);
  EXPECT_TRUE(processObjectsGone());
}

}  // namespace
}  // namespace ostrel
