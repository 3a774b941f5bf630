// The frame's one current stock offscreen, against the demo market on loopback: the quote
// table shows the stock the charts moved to, Page Up / Page Down and the wheel walk the list
// the stock was opened from (wrapping at both ends), and rankings open at their top.
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <functional>
#include <map>

#include "ClientTest.h"
#include "app/CompanyPage.h"
#include "app/FrameStatusBar.h"
#include "app/IntradayWindow.h"
#include "app/KLineWidget.h"
#include "app/KeyboardWizardWindow.h"
#include "app/NavigationPanel.h"
#include "app/QuoteTableWidget.h"
#include "market/UserStockList.h"
#include "views/lists/KeyboardWizardIndex.h"

namespace ostrel {
namespace {

constexpr int kArrivalMs = 15000;

class FrameNavigationTest : public ClientTest {
 protected:
  FrameNavigationTest() : ClientTest(navigationMarket()) {}
  // A market with lists long enough to page through.
  static Served navigationMarket() {
    Served served;
    served.name = "navigation";
    served.market.stocks = 60;
    return served;
  }
  void SetUp() override {
    ClientTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(startUp(server_->port()));
    openWindow();
    // The served snapshot in place of the one stored at login, so that the rankings keep
    // their order through the refreshes the tests cause.
    frame().runCommand(cmd::kQuoteTable);
    QTRY_VERIFY_WITH_TIMEOUT(!MarketDataStore::instance()->quoteTable().isPending(), kArrivalMs);
    QTest::qWait(100);
  }
  MainFrame& frame() { return *window_; }
  ContentPanel& content() { return window_->content(); }
  int page() { return content().currentPage(); }
  StockId current() { return MarketDataStore::instance()->currentId(); }
  QuoteTableWidget& table() { return content().quoteTable(); }
  const QuoteTableModel& rows() { return table().view().model(); }
  StockId selectedRow() { return rows().idAt(rows().selected); }
  // The quote table of a category once its rows came with the snapshot.
  std::vector<StockId> rankedRows(int quickCommand) {
    frame().notifyFrame(notification::kQuickCommand, static_cast<std::uint32_t>(quickCommand));
    EXPECT_TRUE(QTest::qWaitFor([this] { return rows().rowCount() > 2; }, kArrivalMs));
    return rows().rowIds();
  }
  static void wheel(QWidget& widget, int delta) {
    const QPointF at = widget.rect().center();
    QWheelEvent event(at, widget.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&widget, &event);
  }
};

// After paging in either chart, Esc, F12 and the list page show the stock now shown, and
// Enter and F5 open that one; F10 shows it too.
TEST_F(FrameNavigationTest, TheQuoteTableAndTheCompanyPageFollowTheStockTheChartsMovedTo) {
  const std::vector<StockId> ranked = rankedRows(61);  // 上证A股 by change: not the code order
  ASSERT_GE(ranked.size(), 5u);
  QTest::keyClick(&table(), Qt::Key_Down);
  QTest::keyClick(&table(), Qt::Key_Return);
  ASSERT_EQ(page(), kKLinePage);
  KLineWidget& chart = content().chart();
  EXPECT_EQ(chart.view().model().stock(), ranked[1]);

  QTest::keyClick(&chart, Qt::Key_PageDown);
  EXPECT_EQ(chart.view().model().stock(), ranked[2]);
  QTest::keyClick(&chart, Qt::Key_Escape);
  ASSERT_EQ(page(), kQuotePage);
  EXPECT_EQ(selectedRow(), ranked[2]);
  QTest::keyClick(&table(), Qt::Key_Return);
  EXPECT_EQ(chart.view().model().stock(), ranked[2]);

  // From the intraday page: F12 to the list, F5 back to the charts.
  QTest::keyClick(&chart, Qt::Key_Return);
  ASSERT_EQ(page(), kIntradayPage);
  IntradayWidget& intraday = content().intraday().charts();
  QTest::keyClick(&intraday, Qt::Key_PageDown);
  EXPECT_EQ(intraday.view(0).model().day().id, ranked[3]);
  QTest::keyClick(&intraday, Qt::Key_F12);
  ASSERT_EQ(page(), kQuotePage);
  EXPECT_EQ(selectedRow(), ranked[3]);
  QTest::keyClick(&table(), Qt::Key_F5);
  EXPECT_EQ(chart.view().model().stock(), ranked[3]);

  // F10 after paging shows the company of the stock shown; the list's tab then selects it.
  QTest::keyClick(&chart, Qt::Key_PageDown);
  QTest::keyClick(&chart, Qt::Key_F10);
  ASSERT_EQ(page(), kCompanyPage);
  EXPECT_EQ(content().company().stock(), ranked[4]);
  QTest::mouseClick(&content().tabRow(), Qt::LeftButton, {}, content().tabRow().tabRect(0).center());
  ASSERT_EQ(page(), kQuotePage);
  EXPECT_EQ(selectedRow(), ranked[4]);
}

// Each place a stock is opened from hands the frame its list: paging in the K-line and the
// intraday charts and the wheel walk that list in its order and wrap at both ends.
TEST_F(FrameNavigationTest, PagingAndTheWheelWalkTheListTheStockWasOpenedFrom) {
  struct Opened {
    std::vector<StockId> list;
    std::size_t at = 0;
  };
  struct Case {
    const char* source;
    std::function<Opened()> open;
  };
  // Three stocks of the market in an order of the user's own, in the list's order.
  auto userList = [this] {
    std::vector<StockId> ids = rankedRows(63);  // 深证A股 by change
    ids.resize(3);
    std::swap(ids[0], ids[2]);
    for (StockId id : ids) UserStockList::instance()->add(id, 1000);
    frame().navigation().userListChanged();
    std::vector<StockId> listed;
    for (const UserStock& entry : UserStockList::instance()->entries()) listed.push_back(entry.id);
    return listed;
  };
  const Case cases[] = {
      {"quote table ranked, last row",
       [&] {
         Opened o{rankedRows(60), 0};
         QTest::keyClick(&table(), Qt::Key_End);
         QTest::keyClick(&table(), Qt::Key_Return);
         o.at = o.list.size() - 1;
         return o;
       }},
      {"a block",
       [&] {
         frame().runCommand(cmd::kAllA);
         const std::shared_ptr<const BlockData> blocks = MarketDataStore::instance()->blocks().data();
         // The block with the most members.
         std::map<std::int32_t, int> members;
         for (const BlockMember& member : blocks->members) ++members[member.block];
         std::int32_t biggest = 0;
         for (const auto& [block, count] : members)
           if (count > members[biggest]) biggest = block;
         frame().notifyFrame(notification::kShowBlock, static_cast<std::uint32_t>(biggest));
         EXPECT_TRUE(QTest::qWaitFor([this] { return rows().rowCount() > 1; }, kArrivalMs));
         QTest::keyClick(&table(), Qt::Key_Return);
         return Opened{rows().rowIds(), 0};
       }},
      {"自选股 (F6), in the table's sort order",
       [&] {
         userList();
         QTest::keyClick(content().keyTarget(page()), Qt::Key_F6);
         EXPECT_TRUE(QTest::qWaitFor([this] { return rows().rowCount() == 3; }, kArrivalMs));
         QTest::keyClick(&table(), Qt::Key_Down);
         QTest::keyClick(&table(), Qt::Key_Return);
         return Opened{rows().rowIds(), 1};
       }},
      {"自选股 of the navigation panel",
       [&] {
         const std::vector<StockId> ids = userList();
         QTreeWidget& users = frame().navigation().userStocks();
         emit users.itemDoubleClicked(users.topLevelItem(2), 0);
         return Opened{ids, 2};
       }},
      {"the keyboard wizard's matches",
       [&] {
         frame().runCommand(cmd::kKLine);
         QTest::keyClicks(&content().chart(), "600");
         KeyboardWizardWindow& wizard = content().wizard();
         Opened o;
         for (const WizardEntry* entry : wizard.wizard().matches())
           if (wizardItemKind(entry->data) == WizardItemKind::Stock &&
               std::find(o.list.begin(), o.list.end(), entry->data) == o.list.end())
             o.list.push_back(entry->data);
         QTest::keyClick(&wizard, Qt::Key_Return);
         return o;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    frame().runCommand(cmd::kIntraday);
    const Opened opened = c.open();
    const std::vector<StockId>& list = opened.list;
    ASSERT_GE(list.size(), 3u);
    const std::size_t n = list.size();
    auto at = [&](std::size_t step) { return list[(opened.at + n + step) % n]; };
    ASSERT_EQ(current(), at(0));
    frame().runCommand(cmd::kKLine);
    KLineWidget& chart = content().chart();
    QTest::keyClick(&chart, Qt::Key_PageDown);
    EXPECT_EQ(chart.view().model().stock(), at(1));
    QTest::keyClick(&chart, Qt::Key_PageUp);
    QTest::keyClick(&chart, Qt::Key_PageUp);
    EXPECT_EQ(chart.view().model().stock(), at(-1));
    wheel(chart, -120);  // backward: the next stock
    EXPECT_EQ(chart.view().model().stock(), at(0));
    wheel(chart, 120);
    EXPECT_EQ(chart.view().model().stock(), at(-1));
    frame().runCommand(cmd::kIntraday);
    IntradayWidget& intraday = content().intraday().charts();
    QTest::keyClick(&intraday, Qt::Key_PageDown);
    QTest::keyClick(&intraday, Qt::Key_PageDown);
    EXPECT_EQ(intraday.view(0).model().day().id, at(1));
    wheel(intraday, 120);
    EXPECT_EQ(intraday.view(0).model().day().id, at(0));
    for (const UserStock& entry : UserStockList::instance()->entries()) UserStockList::instance()->remove(entry.id);
  }
}

// A quick command's ranking opens with its leader in the first row, selected, also when
// the table was scrolled down before.
TEST_F(FrameNavigationTest, QuickCommandsOpenTheRankingAtItsTop) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::vector<StockId> ranked = rankedRows(60);
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(rows().topRow, 0);
    EXPECT_EQ(rows().selected, 0);
    QTest::keyClick(&table(), Qt::Key_End);
    QTest::keyClick(&table(), Qt::Key_Return);
    ASSERT_EQ(page(), kKLinePage);
  }
}

// Paged to a stock whose data has not come, each chart's side column (and the intraday
// chart's own quote) show the stock's quote-table values at once; the ticks replace them
// when they arrive, and the K-line chart draws its bars when they arrive.
TEST_F(FrameNavigationTest, APagedToStockShowsItsQuoteTableValuesUntilItsDataArrives) {
  frame().runCommand(cmd::kKLine);
  KLineWidget& kline = content().chart();
  QTest::keyClick(&kline, Qt::Key_PageDown);
  {
    const std::optional<QuoteTableRow> row = MarketDataStore::instance()->quoteTable().rowOf(current());
    ASSERT_TRUE(row);
    const QuoteObject& side = kline.view().model().side().data.quote;
    EXPECT_TRUE(side.hasSnapshot);
    EXPECT_FLOAT_EQ(side.snapshot.last, row->last);
    QTRY_VERIFY_WITH_TIMEOUT(!kline.view().model().bars().empty(), kArrivalMs);
  }
  frame().runCommand(cmd::kIntraday);
  IntradayWidget& intraday = content().intraday().charts();
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    QTest::keyClick(&intraday, Qt::Key_PageDown);
    const IntradayModel& chart = intraday.view(0).model();
    const std::optional<QuoteTableRow> row = MarketDataStore::instance()->quoteTable().rowOf(current());
    ASSERT_TRUE(row);
    // The ticks may already be in; either way the values are the stock's, not zeros.
    EXPECT_EQ(chart.day().id, current());
    EXPECT_TRUE(chart.day().hasQuote);
    EXPECT_FLOAT_EQ(chart.day().quote.previousClose, row->previousClose);
    EXPECT_FLOAT_EQ(chart.day().quote.last, row->last);
    const QuoteObject& side = chart.side().data.quote;
    EXPECT_TRUE(side.hasSnapshot);
    EXPECT_FLOAT_EQ(side.snapshot.last, row->last);
    EXPECT_EQ(side.fromQuoteTable, chart.day().ticks.empty());
  }
  QTRY_VERIFY_WITH_TIMEOUT(!intraday.view(0).model().day().ticks.empty(), kArrivalMs);
  EXPECT_FALSE(intraday.view(0).model().day().quoteFromTable);
  EXPECT_FALSE(intraday.view(0).model().side().data.quote.fromQuoteTable);
}

// F11 adds the stock a page shows on every page that shows one, and the status bar says so.
TEST_F(FrameNavigationTest, F11AddsTheShownStockOnEveryPageAndSaysSo) {
  const std::vector<StockId> ranked = rankedRows(61);
  ASSERT_GE(ranked.size(), 2u);
  QTest::keyClick(&table(), Qt::Key_Down);  // the list's stock is its selected row
  MarketDataStore::instance()->selectId(ranked[0]);
  struct Case {
    int page;
    StockId added;
  };
  const Case cases[] = {
      {kQuotePage, ranked[1]}, {kIntradayPage, ranked[0]}, {kKLinePage, ranked[0]}, {kCompanyPage, ranked[0]}};
  UserStockList& users = *UserStockList::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_TRUE(content().showPage(c.page));
    frame().status().clearMessage();
    QTest::keyClick(content().keyTarget(c.page), Qt::Key_F11);
    EXPECT_TRUE(users.contains(c.added));
    EXPECT_EQ(frame().status().currentMessage(), QString::fromUtf8("已加入自选股"));
    users.remove(c.added);
  }
}

// The quote table's menu offers 加入自选股 or 删除自选股 for the selected row, whichever
// applies, above the chart settings.
TEST_F(FrameNavigationTest, TheQuoteTableMenuAddsAndRemovesTheSelectedStock) {
  const std::vector<StockId> ranked = rankedRows(61);
  ASSERT_FALSE(ranked.empty());
  // Chooses the item with the text, when enabled, from the menu a right click on the first row opens.
  auto choose = [this](const char* text) {
    bool enabled = false;
    QTimer::singleShot(100, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions())
        if (action->text() == QString::fromUtf8(text) && action->isEnabled()) {
          enabled = true;
          menu->setActiveAction(action);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      menu->close();
    });
    const Rect row = rows().rowRect(0);
    QTest::mouseClick(&table(), Qt::RightButton, {}, QPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    return enabled;
  };
  UserStockList& users = *UserStockList::instance();
  EXPECT_FALSE(choose("删除自选股"));
  EXPECT_TRUE(choose("加入自选股"));
  EXPECT_TRUE(users.contains(ranked[0]));
  EXPECT_FALSE(choose("加入自选股"));
  EXPECT_TRUE(choose("删除自选股"));
  EXPECT_FALSE(users.contains(ranked[0]));
}

// The intraday page's 1, 2, 4, 6 and 9 charts from the keyboard wizard (80 + the count)
// and from the 窗口 menu of the 即时分析 tab.
TEST_F(FrameNavigationTest, TheIntradayLayoutsAreReachedFromTheWizardAndTheTabMenu) {
  frame().runCommand(cmd::kKLine);
  QTest::keyClicks(&content().chart(), "84");
  QTest::keyClick(&content().wizard(), Qt::Key_Return);
  ASSERT_EQ(page(), kIntradayPage);
  EXPECT_EQ(content().intraday().charts().viewCount(), 4);

  frame().runCommand(cmd::kKLine);
  QTabBar& tabs = content().tabRow();
  bool chosen = false;
  QTimer::singleShot(100, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (QMenu* layouts = action->menu(); layouts && action->text() == QString::fromUtf8("窗口"))
        for (QAction* item : layouts->actions())
          if (item->text() == QString::fromUtf8("九个窗口")) {
            item->trigger();
            chosen = true;
          }
    menu->close();
  });
  const QPoint tab = tabs.tabRect(kIntradayPage - kFirstPage).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, tab, tabs.mapToGlobal(tab));
  QApplication::sendEvent(&tabs, &event);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(page(), kIntradayPage);
  EXPECT_EQ(content().intraday().charts().viewCount(), 9);
}

}  // namespace
}  // namespace ostrel
