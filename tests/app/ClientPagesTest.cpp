// The client window's chart pages offscreen, against the demo market on loopback: Enter
// and F5 switch between the K-line and the intraday charts of the same stock, a stock
// paged in the intraday charts is the one the K-line chart shows on the way back, and
// the store's notifications follow the page shown.
#include <QTest>

#include "ClientTest.h"
#include "app/IntradayWindow.h"

namespace ostrel {
namespace {

class ClientPagesTest : public ClientTest {};

TEST_F(ClientPagesTest, EnterAndF5SwitchBetweenTheKLineAndIntradayChartsOfOneStock) {
  ASSERT_TRUE(startUp(server_->port()));
  KLineWindow& window = openWindow();
  MarketDataStore& store = *MarketDataStore::instance();
  const StockId first = store.currentId();
  ASSERT_NE(first, 0u);

  QTest::keyClick(&window.chart(), Qt::Key_Return);
  ASSERT_TRUE(window.intradayShown());
  IntradayWindow& intraday = window.intraday();
  EXPECT_TRUE(intraday.attached());
  EXPECT_EQ(intraday.charts().view(0).model().day().id, first);

  // Paging in the intraday charts moves the store's current stock.
  QTest::keyClick(&intraday.charts(), Qt::Key_PageDown);
  const StockId paged = store.currentId();
  EXPECT_NE(paged, first);

  QTest::keyClick(&intraday.charts(), Qt::Key_F5);
  EXPECT_FALSE(window.intradayShown());
  EXPECT_FALSE(intraday.attached());  // its polling and notifications are off
  EXPECT_EQ(window.chart().view().model().stock(), paged);

  // F5 from the K-line chart and Enter back, the table page untouched on the way.
  QTest::keyClick(&window.chart(), Qt::Key_F5);
  EXPECT_TRUE(window.intradayShown());
  QTest::keyClick(&intraday.charts(), Qt::Key_Return);
  EXPECT_FALSE(window.intradayShown());
  EXPECT_FALSE(window.quoteTableShown());
  window.detach();
  EXPECT_FALSE(intraday.attached());
}

}  // namespace
}  // namespace ostrel
