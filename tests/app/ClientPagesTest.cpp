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

  // Ticks that reach the store while the K-line page is shown appear in the intraday
  // chart the moment it is shown.
  auto shownTicks = [&store] {
    StockCache* copy = store.viewCopy(static_cast<int>(ChartSettings::instance()->period()));
    return copy ? copy->ticks().ticks().size() : 0u;
  };
  store.requestData(kWantTicks, false);
  QTRY_VERIFY_WITH_TIMEOUT(shownTicks() > 0, 15000);

  QTest::keyClick(&window.chart(), Qt::Key_Return);
  ASSERT_TRUE(window.intradayShown());
  IntradayWindow& intraday = window.intraday();
  EXPECT_TRUE(intraday.attached());
  EXPECT_EQ(intraday.charts().view(0).model().day().id, first);
  EXPECT_EQ(intraday.charts().view(0).model().day().ticks.size(), shownTicks());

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
