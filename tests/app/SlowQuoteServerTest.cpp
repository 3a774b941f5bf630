// The main frame under a slow quote server: every reply comes 2 s late (a delaying proxy
// in front of the demo server), and the start-up window and the frame still serve their
// events all along while a stock is opened and its pages are switched: the longest gap
// between the ticks of a UI timer stays far below the delay.
#include <QApplication>
#include <QTest>

#include "ClientTest.h"
#include "support/DelayingProxy.h"
#include "support/UiLiveness.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kReplyDelay = 2000ms;
// Well below the delay, well above what a loaded machine adds to a 50 ms timer.
constexpr qint64 kLongestGapMs = 1000;

class SlowQuoteServerTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    if (HasFatalFailure()) return;
    slowQuotes_ = std::make_unique<testing::DelayingProxy>(server_->port(), kReplyDelay);
    ASSERT_TRUE(slowQuotes_->start());
  }
  void TearDown() override {
    slowQuotes_.reset();
    ClientTest::TearDown();
  }

  std::unique_ptr<testing::DelayingProxy> slowQuotes_;
};

TEST_F(SlowQuoteServerTest, TheStartUpWindowAndTheMainFrameServeTheirEventsWhileTheQuoteServerIsSlow) {
  testing::UiLiveness live;
  ASSERT_TRUE(startUp(slowQuotes_->port()));
  MainFrame& frame = openWindow();
  static_cast<void>(QTest::qWaitForWindowExposed(&frame));  // the test only needs it shown
  const int before = slowQuotes_->replies();
  // A stock typed in, its K-line page, the intraday page, back: each asks the slow server.
  auto focused = [&frame]() -> QWidget* { return QApplication::focusWidget() ? QApplication::focusWidget() : &frame; };
  QTest::keyClicks(focused(), QString::fromStdString(codeText(stock_)));
  QTest::keyClick(focused(), Qt::Key_Return);
  QTest::qWait(3000);
  QTest::keyClick(focused(), Qt::Key_F5);
  QTest::qWait(3000);
  QTest::keyClick(focused(), Qt::Key_Return);
  QTest::qWait(6000);  // the 5 s poll of the page shown asks once more
  EXPECT_GT(slowQuotes_->replies(), before);
  EXPECT_LT(live.longestGapMs(), kLongestGapMs) << live.ticks() << " ticks";
}

}  // namespace
}  // namespace ostrel
