// The main frame's pages, keys, commands and panels offscreen, against the demo market on
// loopback: Enter and F5 switch between the K-line and the intraday charts of one stock,
// the store's notifications follow the page shown, F6 and the fifth tab, the period
// commands, the company page, the user's list and the navigation panel, the menus and the
// commands that close the frame.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "ClientTest.h"
#include "app/CompanyPage.h"
#include "app/FrameStatusBar.h"
#include "app/FrameMenus.h"
#include "app/IntradayWindow.h"
#include "app/KLineWidget.h"
#include "app/NavigationPanel.h"
#include "app/QuoteTableWidget.h"
#include "market/ClientDataTree.h"
#include "market/UserStockList.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

constexpr int kArrivalMs = 15000;

class FramePagesTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(startUp(server_->port()));
    openWindow();
  }
  MainFrame& frame() { return *window_; }
  ContentPanel& content() { return window_->content(); }
  int page() { return content().currentPage(); }
  KPeriod period() { return content().chart().view().model().period; }
  // The first item of a tree that opens something (headings open nothing).
  static QTreeWidgetItem* firstOpening(QTreeWidget& tree) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
      int code = 0;
      std::uint32_t value = 0;
      if (NavigationPanel::itemCommand(**it, code, value)) return *it;
    }
    return nullptr;
  }
  // The menu commands under a QMenu, depth first.
  static void commandsOf(QMenu* menu, std::vector<int>& out) {
    for (QAction* action : menu->actions()) {
      if (action->menu()) commandsOf(action->menu(), out);
      else if (action->data().isValid()) out.push_back(action->data().toInt());
    }
  }
};

TEST_F(FramePagesTest, EnterAndF5SwitchBetweenTheKLineAndIntradayChartsOfOneStock) {
  MarketDataStore& store = *MarketDataStore::instance();
  const StockId first = store.currentId();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(frame().runCommand(frame_command::kKLine));
  KLineWidget& chart = content().chart();

  // Ticks that reach the store while the K-line page is shown appear in the intraday
  // chart the moment it is shown.
  auto shownTicks = [&store] {
    StockCache* copy = store.viewCopy(static_cast<int>(ChartSettings::instance()->period()));
    return copy ? copy->ticks().ticks().size() : 0u;
  };
  store.requestData(kWantTicks, false);
  QTRY_VERIFY_WITH_TIMEOUT(shownTicks() > 0, kArrivalMs);

  // A weekly chart: Enter shows the intraday chart, Enter again the daily K-line.
  content().chart().view().input().setPeriod(KPeriod::Week);
  QTest::keyClick(&chart, Qt::Key_Return);
  ASSERT_EQ(page(), kIntradayPage);
  EXPECT_EQ(content().tabRow().currentIndex(), 1);
  IntradayWindow& intraday = content().intraday();
  EXPECT_TRUE(intraday.attached());
  EXPECT_EQ(intraday.charts().view(0).model().day().id, first);
  EXPECT_EQ(intraday.charts().view(0).model().day().ticks.size(), shownTicks());
  QTest::keyClick(&intraday.charts(), Qt::Key_Return);
  ASSERT_EQ(page(), kKLinePage);
  EXPECT_EQ(content().tabRow().currentIndex(), 2);
  EXPECT_EQ(period(), KPeriod::Day);
  EXPECT_FALSE(intraday.attached());  // its polling is off while hidden

  // Paging in the intraday charts moves the store's current stock, which the K-line page
  // shows on the way back.
  QTest::keyClick(&chart, Qt::Key_F5);
  ASSERT_EQ(page(), kIntradayPage);
  QTest::keyClick(&intraday.charts(), Qt::Key_PageDown);
  const StockId paged = store.currentId();
  EXPECT_NE(paged, first);
  QTest::keyClick(&intraday.charts(), Qt::Key_F5);
  EXPECT_EQ(page(), kKLinePage);
  EXPECT_EQ(chart.view().model().stock(), paged);

  // The shown page gets the store's notifications: the daily bars of the paged stock
  // reach the K-line chart.
  QTRY_VERIFY_WITH_TIMEOUT(chart.view().model().bars().size() > 100, kArrivalMs);
  frame().stopJobs();
  EXPECT_FALSE(intraday.attached());
}

TEST_F(FramePagesTest, F6ShowsTheUsersStocksUnderTheFifthTabAndEscAndF12TheList) {
  UserStockList& users = *UserStockList::instance();
  users.add(stock_, 1000);
  QTest::keyClick(&content().intraday().charts(), Qt::Key_F6);
  EXPECT_EQ(page(), kUserStockPage);
  EXPECT_EQ(content().tabRow().currentIndex(), 4);
  QuoteTableWidget& table = content().quoteTable();
  EXPECT_TRUE(table.isVisible());
  EXPECT_EQ(table.view().model().category.value, kCategoryUser);
  // The row comes with the snapshot the table asked for.
  QTRY_VERIFY_WITH_TIMEOUT(table.view().model().rowIds() == std::vector<StockId>{stock_}, kArrivalMs);
  EXPECT_FALSE(content().created(kKLinePage));  // pages are made on first use

  // The first tab: the table with the category it shows.
  QTest::mouseClick(&content().tabRow(), Qt::LeftButton, {}, content().tabRow().tabRect(0).center());
  EXPECT_EQ(page(), kQuotePage);
  EXPECT_EQ(content().tabRow().currentIndex(), 0);
  EXPECT_EQ(table.view().model().category.value, kCategoryUser);

  // Esc and F12 from the charts go back to the list page.
  frame().runCommand(frame_command::kKLine);
  QTest::keyClick(&content().chart(), Qt::Key_F12);
  EXPECT_EQ(page(), kQuotePage);
  frame().runCommand(frame_command::kIntraday);
  QTest::keyClick(&content().intraday().charts(), Qt::Key_Escape);
  EXPECT_EQ(page(), kQuotePage);
  // The tick page of the intraday window keeps Esc for itself.
  QTest::keyClick(&table, Qt::Key_F1);
  ASSERT_EQ(page(), kIntradayPage);
  QTest::keyClick(&content().intraday().charts(), Qt::Key_Escape);
  EXPECT_EQ(page(), kIntradayPage);
}

TEST_F(FramePagesTest, PeriodCommandsAndQuickCommands) {
  // 4099 gives the same five-minute chart as 4100.
  ASSERT_TRUE(frame().runCommand(4099));
  EXPECT_EQ(page(), kKLinePage);
  EXPECT_EQ(period(), KPeriod::Min5);
  QTRY_VERIFY_WITH_TIMEOUT(content().chart().view().model().bars().size() > 10, kArrivalMs);
  const std::size_t bars = content().chart().view().model().bars().size();
  ASSERT_TRUE(frame().runCommand(4105));
  EXPECT_EQ(period(), KPeriod::Day);
  ASSERT_TRUE(frame().runCommand(4100));
  EXPECT_EQ(period(), KPeriod::Min5);
  EXPECT_EQ(content().chart().view().model().bars().size(), bars);

  // Quick commands: 612 ranks the ChiNext board by change, 97 the weekly chart.
  frame().notifyFrame(kQuickCommandNotification, 612);
  EXPECT_EQ(page(), kQuotePage);
  const QuoteTableModel& model = content().quoteTable().view().model();
  EXPECT_EQ(model.category.value, kCategoryChiNext);
  EXPECT_EQ(model.sortColumn, kColumnChangePercent);
  EXPECT_TRUE(model.descending);
  frame().notifyFrame(kQuickCommandNotification, 97);
  EXPECT_EQ(page(), kKLinePage);
  EXPECT_EQ(period(), KPeriod::Week);

  // Commands of the intraday page and the indices.
  ASSERT_TRUE(frame().runCommand(4124));
  EXPECT_EQ(page(), kIntradayPage);
  EXPECT_EQ(content().intraday().charts().view(0).model().mode, IntradayMode::Ticks);
  ASSERT_TRUE(frame().runCommand(4134));
  EXPECT_EQ(content().intraday().charts().view(0).model().mode, IntradayMode::Chart);
  EXPECT_EQ(content().intraday().charts().view(0).model().subChart, 8);
  ASSERT_TRUE(MarketDataStore::instance()->selectId(stock_));
  ASSERT_TRUE(frame().runCommand(4111));
  EXPECT_EQ(page(), kIntradayPage);
  EXPECT_EQ(MarketDataStore::instance()->currentId(), 0x1A0001u);
  EXPECT_EQ(content().intraday().charts().view(0).model().day().id, 0x1A0001u);
  // A pane count and an adjustment apply to the K-line chart.
  ASSERT_TRUE(frame().runCommand(4152));
  EXPECT_EQ(ChartSettings::instance()->paneCount(), 3);
  ASSERT_TRUE(frame().runCommand(4012));
  EXPECT_EQ(ChartSettings::instance()->adjustMode(), AdjustMode::Forward);
  EXPECT_FALSE(frame().runCommand(12345));
}

TEST_F(FramePagesTest, F10ShowsTheCompanyPageOfTheSelectedRow) {
  frame().runCommand(4087);  // 上证A股
  QuoteTableWidget& table = content().quoteTable();
  QTRY_VERIFY_WITH_TIMEOUT(table.view().model().rowCount() > 2, kArrivalMs);
  QTest::keyClick(&table, Qt::Key_Down);
  QTest::keyClick(&table, Qt::Key_Down);
  const QuoteTableModel& model = table.view().model();
  const StockId chosen = model.rowIds().at(model.selected);
  QTest::keyClick(&table, Qt::Key_F10);
  ASSERT_EQ(page(), kCompanyPage);
  EXPECT_EQ(content().tabRow().currentIndex(), 3);
  EXPECT_EQ(MarketDataStore::instance()->currentId(), chosen);
  CompanyPage& company = content().company();
  EXPECT_EQ(company.stock(), chosen);
  // The sections arrive with the stock's F10 data.
  QTRY_VERIFY_WITH_TIMEOUT(company.tabs().count() > 1, kArrivalMs);
  EXPECT_EQ(static_cast<int>(company.sections().size()), company.tabs().count());
  for (const auto& [name, text] : company.sections()) {
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(text.empty()) << name;
  }
}

TEST_F(FramePagesTest, UserStocksAreAddedWithTheServiceClockAndOpenedFromTheNavigationPanel) {
  const std::int64_t clock = serviceNow();
  setServiceNow(1765432100);
  ASSERT_TRUE(frame().runCommand(frame_command::kKLine));
  const StockId current = MarketDataStore::instance()->currentId();
  QTest::keyClick(&content().chart(), Qt::Key_F11);
  UserStockList& users = *UserStockList::instance();
  ASSERT_EQ(users.entries().size(), 1u);
  EXPECT_EQ(users.entries()[0].id, current);
  EXPECT_EQ(users.entries()[0].added, 1765432100);
  setServiceNow(clock);
  // Saved: a list read from the file has it too.
  EXPECT_TRUE(UserStockList(clientDataTree().userStocksPath()).contains(current));
  NavigationPanel& nav = frame().navigation();
  EXPECT_EQ(nav.currentIndex(), NavigationPanel::kUserStockTab);
  ASSERT_EQ(nav.userStocks().topLevelItemCount(), 1);
  EXPECT_EQ(nav.userStocks().topLevelItem(0)->text(0).toStdString(), codeText(current));

  // 4044 with a stock passed, then a double-click on its row opens it in the chart.
  frame().runCommand(frame_command::kAddUserStock, stock_);
  ASSERT_EQ(nav.userStocks().topLevelItemCount(), 2);
  QTreeWidgetItem* row = nav.userStocks().topLevelItem(1);
  emit nav.userStocks().itemDoubleClicked(row, 0);
  EXPECT_EQ(MarketDataStore::instance()->currentId(), stock_);
  EXPECT_EQ(content().chart().view().model().stock(), stock_);
  frame().notifyFrame(kRemoveUserStockCommand, current);
  EXPECT_EQ(nav.userStocks().topLevelItemCount(), 1);
  EXPECT_FALSE(UserStockList(clientDataTree().userStocksPath()).contains(current));

  // 5010 shows the blocks; a block's double-click shows it in the quote table.
  frame().runCommand(frame_command::kBlockTab);
  EXPECT_EQ(nav.currentIndex(), NavigationPanel::kBlockTab);
  QTreeWidget& blocks = nav.blocks();
  QTreeWidgetItem* block = firstOpening(blocks);
  ASSERT_NE(block, nullptr);
  emit blocks.itemDoubleClicked(block, 0);
  EXPECT_EQ(page(), kQuotePage);
  EXPECT_EQ(content().quoteTable().view().model().category.value, kCategoryBlock);

  // 5011 the formulas; one double-clicked goes onto the K-line chart.
  frame().runCommand(frame_command::kFormulaTab);
  QTreeWidget& formulas = nav.formulas();
  QTreeWidgetItem* formula = firstOpening(formulas);
  ASSERT_NE(formula, nullptr);
  emit formulas.itemDoubleClicked(formula, 0);
  EXPECT_EQ(page(), kKLinePage);
}

TEST_F(FramePagesTest, MenusHoldTheCommandsAndTheCurrentPeriodIsChecked) {
  std::vector<int> commands;
  for (QAction* top : frame().menuBar()->actions())
    if (top->menu()) commandsOf(top->menu(), commands);
  // A sample of the table's commands from every group.
  for (int c : {4000, 4001, 4011, 4012, 4013, 4014, 4015, 4017, 4033, 4044, 4045, 4056, 4181, 4182, 4083, 4084,
                4086, 4087, 4096, 4097, 4098, 4100, 4109, 4110, 4122, 4124, 4125, 4126, 4136, 4150, 4179, 6001,
                6050, 4074, 4080, 4137, 4148, 4172, 4180, 4018, 4019, 4167, 4034, 4036, 4170, 4178, 32775, 32776,
                32777, 32857})
    EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
  QStringList buttons;
  for (QAction* action : frame().commandBar().actions()) buttons << action->text();
  EXPECT_EQ(buttons.join(' ').toStdString(),
            "技术分析 即时分析 报价分析 公司信息 股票诊断 大盘决策 主图指标 复权处理 分析周期 股票池 自选股 在线客服 荐股大赛");

  // Menu 228 from its button: the weekly chart checked.
  frame().runCommand(4106);
  QString checked;
  bool shown = false;
  QTimer::singleShot(100, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    shown = true;
    for (QAction* action : menu->actions())
      if (action->isChecked()) checked += action->text();
    menu->close();
  });
  frame().runCommand(frame_command::kPeriodMenu);
  EXPECT_TRUE(shown);
  EXPECT_EQ(checked.toStdString(), "周线图");
}

TEST_F(FramePagesTest, TheStatusBarShowsWhenTheQuoteServerIsGone) {
  QLabel& link = frame().status().link();
  QTRY_COMPARE_WITH_TIMEOUT(link.text(), QString::fromUtf8("行情：已连接"), 3000);
  server_.reset();
  for (int i = 0; i < LinkHealth::kOfflineAfter; ++i) EXPECT_FALSE(requestIndexStatus(*QuoteService::instance()));
  QTRY_COMPARE_WITH_TIMEOUT(link.text(), QString::fromUtf8("行情：离线，数据未更新"), 3000);
}

TEST_F(FramePagesTest, ReloginSetsItsFlagAndClosesExitOnlyCloses) {
  ASSERT_TRUE(frame().isVisible());
  frame().runCommand(frame_command::kExit);
  EXPECT_FALSE(frame().isVisible());
  EXPECT_FALSE(frame().reloginRequested());
  frame().show();
  frame().runCommand(frame_command::kRelogin);
  EXPECT_FALSE(frame().isVisible());
  EXPECT_TRUE(frame().reloginRequested());

  // The about box names the program's version.
  QString text;
  QTimer::singleShot(100, [&text] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        text = box->text();
        box->accept();
      }
  });
  frame().runCommand(frame_command::kAbout);
  EXPECT_TRUE(text.contains("20120522")) << text.toStdString();
}

}  // namespace
}  // namespace ostrel
