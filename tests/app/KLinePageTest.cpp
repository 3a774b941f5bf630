// The desktop client's windows offscreen against the demo market on loopback: the start-up
// window's sequence, then the main frame's K-line page driven by keys, mouse, its context
// menu and the data that arrives.
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "ClientTest.h"
#include "app/KLinePolling.h"
#include "app/KLineWidget.h"

namespace ostrel {
namespace {

constexpr StockId kComposite = 0x1A0001;
constexpr int kArrivalMs = 15000;

class KLinePageTest : public ClientTest {
 protected:
  Point barPoint(KLineView& view, int index) {
    const Rect& area = view.model().layout().mainDrawing;
    return {area.left + (index - view.model().range.first) * view.model().barPitch + view.model().barPitch / 2,
            (area.top + area.bottom) / 2};
  }

};

TEST_F(KLinePageTest, ShowsTheCompositeAfterStartUpAndFollowsKeysMouseMenuAndData) {
  QString lastText;
  ASSERT_TRUE(startUp(server_->port(), &lastText));
  EXPECT_EQ(lastText, QString::fromUtf8("加载除权数据......"));
  MarketDataStore& store = *MarketDataStore::instance();
  EXPECT_EQ(store.currentId(), kComposite);

  MainFrame& window = openWindow();
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Ostrel股票分析系统 - 经典版"));
  EXPECT_EQ(window.content().currentPage(), kIntradayPage);  // where the frame starts
  ASSERT_TRUE(window.runCommand(cmd::kKLine));
  KLineWidget& chart = window.content().chart();
  KLineView& view = chart.view();
  // The composite has no local bars yet: they arrive through the store's notification.
  QTRY_VERIFY_WITH_TIMEOUT(view.model().bars().size() > 100, kArrivalMs);
  EXPECT_EQ(view.model().paneNames(), (std::vector<std::u16string>{u"VOL", u"MACD"}));

  QTest::keyClick(&chart, Qt::Key_PageDown);
  const StockId next = store.currentId();
  EXPECT_NE(next, kComposite);
  QTRY_VERIFY_WITH_TIMEOUT(view.model().bars().size() > 100, kArrivalMs);
  chart.repaint();

  QTest::keyClick(&chart, Qt::Key_Left);
  EXPECT_TRUE(view.model().crossHairOn);
  const int pitch = view.model().barPitch;
  QTest::keyClick(&chart, Qt::Key_Up);
  EXPECT_GT(view.model().barPitch, pitch);
  chart.repaint();

  // A click on a bar with the cross-hair on puts the cursor there.
  const int target = view.model().range.first + 3;
  Point p = barPoint(view, target);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(p.x, p.y));
  EXPECT_EQ(view.model().range.cursor, target);

  // Context menu: choose 前复权 from it.
  bool menuShown = false;
  QTimer::singleShot(100, [&menuShown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    menuShown = true;
    for (QAction* action : menu->actions())
      if (action->text() == QString::fromUtf8("前复权")) menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::mouseClick(&chart, Qt::RightButton, {}, QPoint(p.x, p.y));
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(ChartSettings::instance()->adjustMode(), AdjustMode::Forward);

  // The weekly period from the menu's command, then back to the composite.
  const std::size_t daily = view.model().bars().size();
  EXPECT_TRUE(view.input().command(cmd::kPeriodBase + 7));
  EXPECT_LT(view.model().bars().size(), daily / 4);
  QTest::keyClick(&chart, Qt::Key_Backspace);
  EXPECT_EQ(store.currentId(), kComposite);

  // The mouse wheel moves through the code list like the page keys.
  QWheelEvent wheel(QPointF(p.x, p.y), chart.mapToGlobal(QPointF(p.x, p.y)), {}, {0, -120}, Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&chart, &wheel);
  EXPECT_EQ(store.currentId(), next);
}

TEST_F(KLinePageTest, StartUpFailsWithoutACodeList) {
  const std::uint16_t port = server_->port();
  server_.reset();
  QString lastText;
  EXPECT_FALSE(startUp(port, &lastText));
  EXPECT_EQ(lastText, QString::fromUtf8("加载股票代码列表..."));
}

TEST(KLinePolling, DailyBarsOnEveryEighthTickAndWhileFewAreHeld) {
  struct Case {
    int tick, dailyBars;
    std::uint32_t wanted;
  };
  const Case cases[] = {{1, 500, kWantTicks}, {7, 500, kWantTicks}, {8, 500, kWantDaily}, {16, 500, kWantDaily},
                        {9, 10, kWantTicks},  {9, 9, kWantDaily},   {1, 0, kWantDaily}};
  for (const Case& c : cases) EXPECT_EQ(klinePollRequest(c.tick, c.dailyBars), c.wanted) << c.tick << " " << c.dailyBars;
}

}  // namespace
}  // namespace ostrel
