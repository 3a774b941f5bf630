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
#include "app/MessagePopup.h"
#include "app/NavigationPanel.h"
#include "app/QuoteTableWidget.h"
#include "app/StockPoolWindows.h"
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
  // The id of a formula of the library.
  static int formulaId(std::u16string_view name) {
    FormulaLibrary& library = *formulaLibrary();
    const FormulaLibraryHold hold(library);
    const FormulaDefinition* definition = library.findByName(name);
    return definition ? definition->id : 0;
  }
  // Closes the next modal dialog once it shows and returns its title (empty: none showed).
  static std::shared_ptr<QString> closeNextDialog() {
    auto title = std::make_shared<QString>();
    QTimer::singleShot(100, [title] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        *title = dialog->windowTitle();
        dialog->close();
      }
    });
    return title;
  }
  // The texts of the checked items and of the window-count items of a menu tree.
  struct MenuMarks {
    QStringList checked;
    QStringList windowCounts;
  };
  static void marksOf(QMenu* menu, MenuMarks& marks) {
    for (QAction* action : menu->actions()) {
      if (action->menu()) {
        marksOf(action->menu(), marks);
        continue;
      }
      if (action->isChecked()) marks.checked << action->text();
      const int command = action->data().toInt();
      if (command >= cmd::kPaneCountBase && command <= cmd::kLastPaneCount) marks.windowCounts << action->text();
    }
  }
  // The context menu a right click on a widget opens, read and closed.
  static MenuMarks rightClickMenu(QWidget* widget, QPoint at) {
    MenuMarks marks;
    QTimer::singleShot(100, [&marks] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        marksOf(menu, marks);
        menu->close();
      }
    });
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    return marks;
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
  ASSERT_TRUE(frame().runCommand(cmd::kKLine));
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
  frame().runCommand(cmd::kKLine);
  QTest::keyClick(&content().chart(), Qt::Key_F12);
  EXPECT_EQ(page(), kQuotePage);
  frame().runCommand(cmd::kIntraday);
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
  frame().notifyFrame(notification::kQuickCommand, 612);
  EXPECT_EQ(page(), kQuotePage);
  const QuoteTableModel& model = content().quoteTable().view().model();
  EXPECT_EQ(model.category.value, kCategoryChiNext);
  EXPECT_EQ(model.sortColumn, kColumnChangePercent);
  EXPECT_TRUE(model.descending);
  frame().notifyFrame(notification::kQuickCommand, 97);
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
  ASSERT_TRUE(frame().runCommand(cmd::kKLine));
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
  frame().runCommand(cmd::kAddUserStock, stock_);
  ASSERT_EQ(nav.userStocks().topLevelItemCount(), 2);
  QTreeWidgetItem* row = nav.userStocks().topLevelItem(1);
  emit nav.userStocks().itemDoubleClicked(row, 0);
  EXPECT_EQ(MarketDataStore::instance()->currentId(), stock_);
  EXPECT_EQ(content().chart().view().model().stock(), stock_);
  frame().runCommand(cmd::kRemoveUserStock, current);
  EXPECT_EQ(nav.userStocks().topLevelItemCount(), 1);
  EXPECT_FALSE(UserStockList(clientDataTree().userStocksPath()).contains(current));

  // 5010 shows the blocks; a block's double-click shows it in the quote table.
  frame().runCommand(cmd::kBlockTab);
  EXPECT_EQ(nav.currentIndex(), NavigationPanel::kBlockTab);
  QTreeWidget& blocks = nav.blocks();
  QTreeWidgetItem* block = firstOpening(blocks);
  ASSERT_NE(block, nullptr);
  emit blocks.itemDoubleClicked(block, 0);
  EXPECT_EQ(page(), kQuotePage);
  EXPECT_EQ(content().quoteTable().view().model().category.value, kCategoryBlock);

  // 5011 the formulas; one double-clicked goes onto the K-line chart.
  frame().runCommand(cmd::kFormulaTab);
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
  frame().runCommand(cmd::kPeriodMenu);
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
  frame().runCommand(cmd::kExit);
  EXPECT_FALSE(frame().isVisible());
  EXPECT_FALSE(frame().reloginRequested());
  frame().show();
  frame().runCommand(cmd::kRelogin);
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
  frame().runCommand(cmd::kAbout);
  EXPECT_TRUE(text.contains("20120522")) << text.toStdString();
}

// The frame acts on Enter, Esc and the function keys, and the page still gets each of them:
// a key the page has no use for travels on up to the content panel.
TEST_F(FramePagesTest, KeysTheFrameActsOnStillReachThePage) {
  struct KeySpy : QObject {
    int keys = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress) ++keys;
      return false;
    }
  } spy;
  content().installEventFilter(&spy);
  struct Case {
    int page;
    Qt::Key key;
    int pageAfter;
  };
  const Case cases[] = {
      {kIntradayPage, Qt::Key_Return, kKLinePage},
      {kKLinePage, Qt::Key_Return, kIntradayPage},
      {kKLinePage, Qt::Key_F2, kIntradayPage},
      {kIntradayPage, Qt::Key_F12, kQuotePage},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(content().showPage(c.page));
    const int before = spy.keys;
    QTest::keyClick(content().keyTarget(c.page), c.key);
    EXPECT_EQ(page(), c.pageAfter) << c.key;
    EXPECT_EQ(spy.keys, before + 1) << c.key << " did not reach the page";
  }
  content().removeEventFilter(&spy);
}

// Notifications have their own numbers: 4033 shows an index (the command 4033 is the
// company page), and 4028, 4030 and 4034 act on both of their values.
TEST_F(FramePagesTest, NotificationsCarryBothValuesAndShowAnIndexOfTheirOwn) {
  MarketDataStore& store = *MarketDataStore::instance();
  const StockId shenzhen = makeStockId(Market::SZ, 0x399001);
  ASSERT_TRUE(frame().runCommand(cmd::kKLine));
  frame().notifyFrame(notification::kShowIndex, kLettersSZ, 0x399001);
  EXPECT_EQ(page(), kIntradayPage);
  EXPECT_EQ(store.currentId(), shenzhen);

  frame().notifyFrame(notification::kShowStock, stock_, 1);  // a second value: as 4027
  EXPECT_EQ(page(), kIntradayPage);
  EXPECT_EQ(store.currentId(), stock_);
  frame().notifyFrame(notification::kShowStock, shenzhen, 0);
  EXPECT_EQ(page(), kKLinePage);
  EXPECT_EQ(store.currentId(), shenzhen);

  // 4030 runs 4044 with the stock it passes, not with the current one.
  frame().notifyFrame(notification::kRunCommand, cmd::kAddUserStock, stock_);
  EXPECT_TRUE(UserStockList::instance()->contains(stock_));
  EXPECT_FALSE(UserStockList::instance()->contains(shenzhen));

  // 4034: the second value's formula on the daily chart, or with the formula choice.
  const int ma2 = formulaId(u"MA2");
  ASSERT_NE(ma2, 0);
  content().chart().view().input().setPeriod(KPeriod::Week);
  frame().notifyFrame(notification::kKLineFormula, 0, static_cast<std::uint32_t>(ma2));
  EXPECT_EQ(page(), kKLinePage);
  EXPECT_EQ(period(), KPeriod::Day);
  EXPECT_EQ(content().chart().view().model().mainFormulaName(), u"MA2");
  content().showPage(kQuotePage);
  const auto title = closeNextDialog();
  frame().notifyFrame(notification::kKLineFormula, 1, static_cast<std::uint32_t>(formulaId(u"MA")));
  EXPECT_EQ(*title, QString::fromUtf8("常用指标设置-指标标签"));
  EXPECT_EQ(page(), kKLinePage);
  EXPECT_EQ(content().chart().view().model().mainFormulaName(), u"MA");

  // A command number sent as a notification is no command.
  frame().notifyFrame(cmd::kQuoteTable, 0);
  EXPECT_EQ(page(), kKLinePage);
}

TEST_F(FramePagesTest, CommandsOfTheFormulaChoiceTheSideColumnsAndTheIndicators) {
  // 4123: the K-line page with the indicator tab settings.
  const auto title = closeNextDialog();
  ASSERT_TRUE(frame().runCommand(cmd::kFormulaChoice));
  EXPECT_EQ(*title, QString::fromUtf8("常用指标设置-指标标签"));
  EXPECT_EQ(page(), kKLinePage);

  // 4085 and 4086: the intraday chart with the diagnosis and the finance column.
  const struct {
    int command;
    SidePanelKind kind;
  } columns[] = {{4085, SidePanelKind::Diagnosis}, {4086, SidePanelKind::Finance}};
  for (const auto& c : columns) {
    ASSERT_TRUE(frame().runCommand(c.command));
    EXPECT_EQ(page(), kIntradayPage);
    EXPECT_EQ(content().intraday().charts().view(0).model().mode, IntradayMode::Chart);
    EXPECT_EQ(content().intraday().charts().view(0).model().sideKind, c.kind) << c.command;
  }

  // 6001-6050 through the frame: the command's formula on the K-line chart; 6002 has none
  // of its own and takes ZYNT.
  const struct {
    int command;
    std::u16string_view formula;
  } indicators[] = {{6024, u"ZJMM"}, {6002, u"ZYNT"}, {6029, u"MA2"}, {6050, u"BDW"}};
  for (const auto& c : indicators) {
    ASSERT_TRUE(frame().runCommand(c.command));
    EXPECT_EQ(page(), kKLinePage);
    const KLineModel& model = content().chart().view().model();
    const std::vector<std::u16string> panes = model.paneNames();
    EXPECT_TRUE(model.mainFormulaName() == c.formula || (!panes.empty() && panes.back() == c.formula)) << c.command;
  }
}

// Every menu 207 (K-line, intraday, quote table) and the menu bar check the period, the
// window count and the adjustment, and name the window counts alike.
TEST_F(FramePagesTest, MenuBarAndEveryMenu207CheckTheChartSettingsAndNameTheWindowCountsAlike) {
  ASSERT_TRUE(frame().runCommand(4106));  // 周线图
  ASSERT_TRUE(frame().runCommand(4152));  // 四个窗口: three panes below the main chart
  ASSERT_TRUE(frame().runCommand(4012));  // 前复权
  const QStringList checked = {QString::fromUtf8("前复权"), QString::fromUtf8("周线图"), QString::fromUtf8("四个窗口")};
  QStringList counts;
  for (const char* text : {"一个窗口", "二个窗口", "三个窗口", "四个窗口", "五个窗口", "六个窗口"})
    counts << QString::fromUtf8(text);
  auto expectMarks = [&](MenuMarks marks, const char* where) {
    marks.checked.sort();
    QStringList sorted = checked;
    sorted.sort();
    EXPECT_EQ(marks.checked, sorted) << where;
    EXPECT_EQ(marks.windowCounts, counts) << where;
  };

  // The menu bar's 分析 menu checks its items as each submenu opens.
  MenuMarks bar;
  for (QAction* top : frame().menuBar()->actions())
    if (top->text() == QString::fromUtf8("分析(&A)"))
      for (QAction* action : top->menu()->actions())
        if (QMenu* sub = action->menu(); sub && sub->title() != QString::fromUtf8("资金分析")) {
          sub->popup(QPoint(0, 0));
          marksOf(sub, bar);
          sub->close();
        }
  expectMarks(bar, "menu bar");

  KLineWidget& chart = content().chart();
  expectMarks(rightClickMenu(&chart, chart.rect().center()), "K-line");
  ASSERT_TRUE(frame().runCommand(cmd::kIntraday));
  IntradayWidget& intraday = content().intraday().charts();
  const Rect cell = intraday.view(0).model().cell();
  expectMarks(rightClickMenu(&intraday, QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2)), "intraday");
  ASSERT_TRUE(frame().runCommand(cmd::kShanghaiA));
  QuoteTableWidget& table = content().quoteTable();
  expectMarks(rightClickMenu(&table, table.rect().center()), "quote table");
}

// The technical stock-pool window is made, hidden, with the frame; the frame still starts
// on the intraday page.
TEST_F(FramePagesTest, TheTechnicalPoolWindowIsMadeWithTheFrame) {
  TechnicalPoolWindow* pools = nullptr;
  for (QObject* child : frame().children())
    if (auto* window = dynamic_cast<TechnicalPoolWindow*>(child)) pools = window;
  ASSERT_NE(pools, nullptr);
  EXPECT_FALSE(pools->isVisible());
  EXPECT_EQ(page(), kIntradayPage);
  EXPECT_FALSE(content().created(kKLinePage));
  ASSERT_TRUE(frame().runCommand(cmd::kTechnicalPool));
  EXPECT_TRUE(pools->isVisible());
}

// A new message refills the pop-up window still shown; the window has the program's icon.
TEST_F(FramePagesTest, PopUpMessagesReuseOneWindowWithTheProgramIcon) {
  auto popups = [this] {
    std::vector<MessagePopup*> found;
    for (QObject* child : frame().children())
      if (auto* popup = dynamic_cast<MessagePopup*>(child)) found.push_back(popup);
    return found;
  };
  PopMessage message;
  message.title = "第一条";
  message.link = "http://127.0.0.1/a";
  frame().showMessage(message);
  ASSERT_EQ(popups().size(), 1u);
  MessagePopup* first = popups().front();
  EXPECT_FALSE(first->windowIcon().isNull());
  message.title = "第二条";
  frame().showMessage(message);
  QApplication::processEvents();
  ASSERT_EQ(popups().size(), 1u);
  EXPECT_EQ(popups().front(), first);
  EXPECT_EQ(first->items()[0].text, QString::fromUtf8("第二条"));
}

}  // namespace
}  // namespace ostrel
