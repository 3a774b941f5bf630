// The analysis windows offscreen against the reference server's web side: the ranking
// window over the computed rankings of a demo market, the diagnosis dialog and the stock
// pool windows, the latter two also against a small fixture service that records what was
// asked and answers with chosen bodies.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>

#include "app/AnalysisWindows.h"
#include "app/DiagnosisDialog.h"
#include "app/RankingWindow.h"
#include "app/StockPoolWindows.h"
#include "formula/FormulaLibrary.h"
#include "market/MarketTime.h"
#include "net/HttpClient.h"
#include "server/analysis/MarketSnapshot.h"
#include "server/handlers/LiveQuoteRows.h"
#include "server/marketweb/MarketEndpoints.h"
#include "support/DemoMarketFolder.h"
#include "support/LoopbackWeb.h"
#include "support/QtTestApp.h"
#include "support/Utf16Document.h"

namespace ostrel {
namespace {

// A fixed time used for both the demo data and the server's clock, so every run computes the same
// rankings.
const std::int64_t kNow = testing::afterDemoClose();
// Upper bound for every wait on a reply, in milliseconds.
constexpr int kReplyMs = 30000;
// Numbers of formulas in the library loaded by SetUp; the pool windows report these ids to the
// sink when they put a formula on the chart.
constexpr int kZjmmId = 1001;
constexpr int kDxjlId = 1007;

// Keeps every notifyFrame code and value in call order and drops the third argument; each browse
// list replaces the one before.
struct RecordingSink : FrameSink {
  void notifyFrame(int code, std::uint32_t value, std::uint32_t) override { told.emplace_back(code, value); }
  void setBrowseList(std::vector<StockId> ids) override { browse = std::move(ids); }
  std::vector<std::pair<int, std::uint32_t>> told;
  std::vector<StockId> browse;
};

// Downloads a URL straight from the server so that a window can be compared with what is served; a
// failed download fails the test but still returns the body, possibly empty.
std::string fetch(const std::string& url) {
  HttpClient client;
  ByteBuffer body;
  EXPECT_TRUE(client.httpDownload(url, body)) << url;
  return std::string(reinterpret_cast<const char*>(body.data()), body.size());
}

// The text of one column in each top-level row, top to bottom.
std::vector<std::string> columnOf(QTreeWidget* list, int column) {
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(column).toStdString());
  return out;
}

// The centre of a row in viewport coordinates, where a mouse click hits that row.
QPoint rowPoint(QTreeWidget* list, int row) { return list->visualItemRect(list->topLevelItem(row)).center(); }

// The centre of a header section in the header viewport: its left edge plus half its width across,
// half the header's height down.
QPoint headerPoint(QTreeWidget* list, int column) {
  QHeaderView* header = list->header();
  return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
}

// The demo market and its computed answers, shared by the suite.
class AnalysisWindowsTest : public ::testing::Test {
 protected:
  // The demo market is generated once for the whole suite; if generation fails, the assertion ends
  // setup.
  static void SetUpTestSuite() {
    market_ = std::make_unique<testing::DemoMarketFolder>("analysis-windows", DemoOptions{130, 1, kNow});
    ASSERT_TRUE(market_->generated());
    dir_ = market_->dir();
  }
  static void TearDownTestSuite() { market_.reset(); }

  // Each test gets its own loopback server over the shared data folder with the fixed clock, a
  // 1000 x 700 parent frame and a three-formula library.
  void SetUp() override {
    ensureTestApp();
    WebRegistry registry;
    installMarketEndpoints(registry, DataTree(dir_), fixedClock(kNow), OSTREL_SOURCE_DIR "/data/formulas");
    server_ = testing::LoopbackWeb::serve(std::move(registry));
    ASSERT_TRUE(server_);
    base_ = server_->base();
    frame_ = std::make_unique<QWidget>();
    frame_->resize(1000, 700);
    // The three formulas share one body; the tests only check which number a window sends.
    ASSERT_TRUE(formulas_.reload(testing::utf16Document(
        u"<tech><id>"
        u"<formula NO=\"1001\" name=\"ZJMM\"><content val=\"A:C;\"/></formula>"
        u"<formula NO=\"1003\" name=\"CDW\"><content val=\"A:C;\"/></formula>"
        u"<formula NO=\"1007\" name=\"DXJL\"><content val=\"A:C;\"/></formula>"
        u"</id></tech>")));
  }

  // The context every window reads: base URL, the user name sent as u=demo in pool requests, the
  // recording sink and the formulas. Tests pass another base to aim at a dead or fixture server.
  AnalysisContext context(const std::string& base) {
    AnalysisContext c;
    c.webBase = base;
    c.userName = "demo";
    c.sink = &sink_;
    c.formulas = &formulas_;
    return c;
  }

  // The A shares of the served quote table by change percent, largest first.
  static std::vector<std::pair<float, StockId>> changes() {
    // Reads the quote table file directly, independent of the server's ranking code. Only A shares
    // with a positive last price, volume and previous close count. The change is (last -
    // previousClose) / previousClose * 100 in double, e.g. 10.00 to 11.00 gives 10.
    auto table = readQuoteTableFile(DataTree(dir_).quoteTablePath());
    EXPECT_TRUE(table);
    std::vector<std::pair<float, StockId>> out;
    for (const QuoteTableRow& row : table->rows)
      if (isAShare(row.id) && row.last > 0 && row.volume > 0 && row.previousClose > 0)
        out.emplace_back(static_cast<float>((static_cast<double>(row.last) - row.previousClose) / row.previousClose * 100.0),
                         row.id);
    // Equal changes are ordered by ascending id, so the expected order is fully determined.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    return out;
  }

  static std::unique_ptr<testing::DemoMarketFolder> market_;
  static std::string dir_;
  std::unique_ptr<testing::LoopbackWeb> server_;
  std::string base_;
  std::unique_ptr<QWidget> frame_;  // after the application exists
  RecordingSink sink_;
  FormulaLibrary formulas_;
};
std::unique_ptr<testing::DemoMarketFolder> AnalysisWindowsTest::market_;
std::string AnalysisWindowsTest::dir_;

TEST_F(AnalysisWindowsTest, GainersAreTheLargestChangesAndTheMarketButtonsSortsAndDoubleClickAct) {
  // Command 4047 opens the gainers ranking.
  auto* window = static_cast<RankingWindow*>(openRankingWindow(frame_.get(), 4047, context(base_)));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("统计信息"));
  EXPECT_EQ(window->titleLabel()->text(), QString::fromUtf8("涨幅前50名"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->replied(); }, kReplyMs));
  QTreeWidget* list = window->list();
  EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("序号"));

  const auto expected = changes();
  // The first 50 expected entries must exist for the row by row comparison.
  ASSERT_GE(expected.size(), 50u);
  ASSERT_EQ(list->topLevelItemCount(), 50);
  // Shown from the top with the leader selected.
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  EXPECT_TRUE(list->topLevelItem(0)->isSelected());
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);
  for (int i = 0; i < 50; ++i) {
    // Column 0 numbers rows from 1, column 1 holds the code and column 5 the change with two
    // decimals.
    EXPECT_EQ(list->topLevelItem(i)->text(0).toStdString(), std::to_string(i + 1));
    EXPECT_EQ(list->topLevelItem(i)->text(1).toStdString(), codeText(expected[i].second)) << i;
    char change[32];
    std::snprintf(change, sizeof change, "%.02f", expected[i].first);
    EXPECT_EQ(list->topLevelItem(i)->text(5).toStdString(), change) << i;
  }
  // The leader's change cell must carry these colours.
  EXPECT_EQ(list->topLevelItem(0)->background(5).color(), QColor(128, 0, 128));
  EXPECT_EQ(list->topLevelItem(0)->foreground(5).color(), QColor(255, 255, 255));

  // 沪市A股: the Shanghai rows only, still by change, numbered from 1.
  QTest::mouseClick(window->filterButton(MarketFilter::Shanghai), Qt::LeftButton);
  // The expected Shanghai list keeps the expected order but takes only Shanghai ids already among
  // the 50 shown rows. The filter works on those rows rather than a new top 50.
  std::vector<std::string> shanghai;
  for (const auto& [change, id] : expected)
    if (marketOf(id) == Market::SH && shanghai.size() < 50 &&
        std::any_of(expected.begin(), expected.begin() + 50, [id = id](auto& e) { return e.second == id; }))
      shanghai.push_back(codeText(id));
  EXPECT_EQ(columnOf(list, 1), shanghai);
  ASSERT_GT(list->topLevelItemCount(), 0);
  // The last number equals the row count, so numbering restarts at 1 with no gaps.
  EXPECT_EQ(columnOf(list, 0).back(), std::to_string(shanghai.size()));

  // A click on the code header sorts by code; the numbers follow the new order.
  QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, headerPoint(list, 1));
  auto codes = columnOf(list, 1);
  // Codes are compared as strings, and after sorting the first row is still numbered 1.
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_EQ(columnOf(list, 0).front(), "1");

  // A double click shows the row's stock, with the rows in their shown order to page through.
  emit list->itemDoubleClicked(list->topLevelItem(1), 1);
  ASSERT_FALSE(sink_.told.empty());
  EXPECT_EQ(sink_.told.back(), std::make_pair(notification::kShowStock, *makeStockId(Market::SH, codes[1])));
  std::vector<std::string> browsed;
  for (StockId id : sink_.browse) browsed.push_back(codeText(id));
  EXPECT_EQ(browsed, codes);

  // 跌幅前50名 replaces the window: the falling half, the largest fall first.
  QPointer<RankingWindow> first(window);
  window = static_cast<RankingWindow*>(openRankingWindow(frame_.get(), 4048, context(base_)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->replied() && first.isNull(); }, kReplyMs));
  EXPECT_EQ(window->list()->headerItem()->text(5), QString::fromUtf8("跌幅"));
  ASSERT_EQ(window->list()->topLevelItemCount(), 50);
  // The losers list is the expected list read from its end: row i holds expected[size - 1 - i].
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(window->list()->topLevelItem(i)->text(1).toStdString(), codeText(expected[expected.size() - 1 - i].second)) << i;

  // The control ranking: text lines, the market buttons out of use.
  window = static_cast<RankingWindow*>(openRankingWindow(frame_.get(), 4181, context(base_)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->replied(); }, kReplyMs));
  EXPECT_EQ(window->list()->headerItem()->text(0), QString::fromUtf8("排名"));
  EXPECT_EQ(window->list()->topLevelItemCount(), 50);
  EXPECT_FALSE(window->filterButton(MarketFilter::Shanghai)->isEnabled());
  // Command 4057 opens no ranking window.
  EXPECT_EQ(openRankingWindow(frame_.get(), 4057, context(base_)), nullptr);
}

TEST_F(AnalysisWindowsTest, AFailedRankingFetchLeavesTheListEmpty) {
  std::string deadBase;
  {
    // The server is destroyed when this block ends, leaving a base whose port no longer answers.
    auto dead = testing::LoopbackWeb::serve({});
    ASSERT_TRUE(dead);
    deadBase = dead->base();
  }  // a port nobody listens on any more
  auto* window = static_cast<RankingWindow*>(openRankingWindow(frame_.get(), 4051, context(deadBase)));
  // The window still reaches its replied state after the failed fetch, with no rows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->replied(); }, kReplyMs));
  EXPECT_EQ(window->list()->topLevelItemCount(), 0);
}

TEST_F(AnalysisWindowsTest, DiagnosisShowsTheServedVerdictAfterTheProgressAndRefusesIndexes) {
  // The stock with the largest change serves as a stock that can be diagnosed.
  const StockId stock = changes().front().second;
  AnalysisContext c = context(base_);
  c.currentStock = stock;
  c.currentCode = codeText(stock);
  c.currentName = "名称";
  DiagnosisDialog dialog(*diagnosisKind(4014), c, frame_.get());
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("短线诊断"));
  EXPECT_EQ(dialog.codeLabel()->text().toStdString(), codeText(stock));
  QTest::mouseClick(dialog.diagnoseButton(), Qt::LeftButton);
  // While the request runs the dialog is busy, the close button is disabled and a placeholder text
  // is shown.
  EXPECT_TRUE(dialog.busy());
  EXPECT_FALSE(dialog.closeButton()->isEnabled());
  EXPECT_EQ(dialog.resultArea()->toPlainText(), QString::fromUtf8("正在计算..."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, kReplyMs));
  // The finished dialog must show exactly the body the server serves for type=2 and this code.
  const std::string verdict = fetch(base_ + "ostrel/live/stock_trend.php?type=2&code=" + codeText(stock));
  ASSERT_FALSE(verdict.empty());
  EXPECT_EQ(dialog.resultArea()->toPlainText().toStdString(), verdict);
  EXPECT_TRUE(dialog.diagnoseButton()->isEnabled() && dialog.closeButton()->isEnabled());
  // Afterwards the progress bar is hidden but left at 100.
  EXPECT_TRUE(dialog.progressBar()->isHidden());
  EXPECT_EQ(dialog.progressBar()->value(), 100);

  // An index: the refusal at once, no request.
  c.currentStock = *parseStockCode("SH1A0001");
  DiagnosisDialog index(*diagnosisKind(4017), c, frame_.get());
  QTest::mouseClick(index.diagnoseButton(), Qt::LeftButton);
  EXPECT_FALSE(index.busy());
  EXPECT_EQ(index.resultArea()->toPlainText(), QString::fromUtf8("不能对指数进行诊断!"));
}

// A service answering with chosen bodies and recording the pools and codes asked for.
class FixtureServiceTest : public AnalysisWindowsTest {
 protected:
  // A second server on top of the base fixture. Its trend handler answers 600404 with not found,
  // 600001 with one byte and every other code with an empty body. Its pool handler records each
  // id:user pair and always sends the same three lines.
  void SetUp() override {
    AnalysisWindowsTest::SetUp();
    WebRegistry registry;
    registry.add("ostrel/live/stock_trend.php", [](const WebRequest& r) {
      const std::string code = r.param("code");
      if (code == "600404") return WebReply::notFound();
      return WebReply::text(code == "600001" ? "x" : "");
    });
    registry.add("ostrel/stockpool/pool_for_tech.php", [this](const WebRequest& r) {
      // The mutex guards asked_ between the handler and asked().
      std::lock_guard lock(mutex_);
      asked_.push_back(r.param("id") + ":" + r.param("u"));
      // Line 2 has three fields; line 3 has an empty code.
      return WebReply::text("6291456\t600000\t浦发银行\t2026-12-10\n1\t2\t3\n6291457\t\t空代码\t2026-12-09\n");
    });
    fixture_ = testing::LoopbackWeb::serve(std::move(registry));
    ASSERT_TRUE(fixture_);
    fixtureBase_ = fixture_->base();
  }
  // Returns a copy taken under the lock.
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

  std::mutex mutex_;
  std::vector<std::string> asked_;
  std::string fixtureBase_;
  std::unique_ptr<testing::LoopbackWeb> fixture_;  // stopped before what its handlers record into
};

TEST_F(FixtureServiceTest, OneByteAndEmptyOrFailedDiagnosisReplies) {
  // A one-byte reply is shown as it stands, while both the empty reply and the not-found reply
  // show the same default text.
  const struct {
    const char* code;
    const char* shown;
  } cases[] = {{"600001", "x"}, {"600002", "该股趋势不明，请谨慎操作！"}, {"600404", "该股趋势不明，请谨慎操作！"}};
  for (const auto& c : cases) {
    AnalysisContext context = this->context(fixtureBase_);
    context.currentStock = *parseStockCode(c.code);
    DiagnosisDialog dialog(*diagnosisKind(4015), context, frame_.get());
    // diagnose() is called directly here instead of clicking the button.
    dialog.diagnose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, kReplyMs)) << c.code;
    EXPECT_EQ(dialog.resultArea()->toPlainText(), QString::fromUtf8(c.shown)) << c.code;
    EXPECT_EQ(dialog.progressBar()->value(), 100);
  }
}

TEST_F(FixtureServiceTest, PoolTabsFetchTheirPoolOncePutTheirFormulaOnTheChartAndPickRows) {
  // The frame's other windows are no pool window, and a new ranking window closes only
  // the ranking window before it.
  openRankingWindow(frame_.get(), 4047, context(fixtureBase_));
  auto* window = static_cast<TechnicalPoolWindow*>(createTechnicalPoolWindow(frame_.get(), context(fixtureBase_)));
  QPointer<QWidget> pool(window);
  openRankingWindow(frame_.get(), 4048, context(fixtureBase_));
  // Lets the event loop run, so a pending close or deletion of the pool window would show in pool.
  QTest::qWait(50);
  ASSERT_FALSE(pool.isNull());
  // Created hidden, with the first tab selected: pool 1 fetched, ZJMM on the main chart.
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("最新做多股票池"));
  // So far exactly one notification: the first tab's formula, ZJMM. The ranking windows sent
  // nothing.
  ASSERT_EQ(sink_.told, (std::vector<std::pair<int, std::uint32_t>>{{notification::kSelectFormula, kZjmmId}}));
  // Creating the pool window again returns the existing one.
  EXPECT_EQ(createTechnicalPoolWindow(frame_.get(), context(fixtureBase_)), window);

  // 短线精灵 (through its tab) asks for pool 7 and puts DXJL on the chart.
  window->tabBar()->setCurrentIndex(6);
  EXPECT_EQ(window->currentCommand(), 5415);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("短线精灵指标选股池"));
  EXPECT_EQ(sink_.told.back(), std::make_pair(notification::kSelectFormula, static_cast<std::uint32_t>(kDxjlId)));
  PoolPage* page = window->page(5415);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->replied(); }, kReplyMs));
  // One fetch per pool shown so far: pool 1 for the first tab, pool 7 for this one.
  EXPECT_EQ(asked(), (std::vector<std::string>{"1:demo", "7:demo"}));
  // Column 0 reads 1 and 3: the first and third lines of the body are listed, and the three-field
  // line is not.
  EXPECT_EQ(columnOf(page->list(), 0), (std::vector<std::string>{"1", "3"}));
  // Only the row with a stock gets the signal text in column 4.
  EXPECT_EQ(page->list()->topLevelItem(0)->text(4), QString::fromUtf8("短线精灵指标发出买入信号"));
  EXPECT_EQ(page->list()->topLevelItem(1)->text(4), QString());

  // 4179 shows it 560 x 420 in the middle of the content panel.
  frame_->show();
  const QRect panel(200, 100, 800, 600);
  showTechnicalPoolWindow(frame_.get(), panel, context(fixtureBase_));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(560, 420));
  EXPECT_EQ(window->geometry().center(), QRect(frame_->mapToGlobal(panel.topLeft()), panel.size()).center());

  // A click on a row shows its stock; on the row without a code nothing happens.
  const std::size_t told = sink_.told.size();
  QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, rowPoint(page->list(), 1));
  EXPECT_EQ(sink_.told.size(), told);
  QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, rowPoint(page->list(), 0));
  EXPECT_EQ(sink_.told.back(), std::make_pair(notification::kShowStock, 6291456u));
  EXPECT_EQ(sink_.browse, std::vector<StockId>{6291456u});  // the pool's rows with a stock

  // Back to a page already made: no new fetch; a command without a page changes nothing.
  EXPECT_TRUE(selectTechnicalPoolTab(frame_.get(), 5410, panel, context(fixtureBase_)));
  EXPECT_TRUE(selectTechnicalPoolTab(frame_.get(), 5450, panel, context(fixtureBase_)));
  EXPECT_FALSE(selectTechnicalPoolTab(frame_.get(), 5501, panel, context(fixtureBase_)));
  EXPECT_EQ(window->currentCommand(), 5410);
  EXPECT_EQ(asked().size(), 2u);
  EXPECT_TRUE(window->page(5415)->isHidden());
}

TEST_F(AnalysisWindowsTest, PoolWindowsListTheServedPools) {
  // Takes the second tab-separated field of each line: "a\tb\tc\nd\te" gives {"b", "e"}. A
  // trailing newline adds no empty entry, because the loop stops at the body's end.
  auto lines = [](const std::string& body) {
    std::vector<std::string> codes;
    for (std::size_t at = 0; at < body.size();) {
      const std::size_t end = body.find('\n', at);
      const std::string line = body.substr(at, end - at);
      const std::size_t tab = line.find('\t');
      codes.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
      at = end == std::string::npos ? body.size() : end + 1;
    }
    return codes;
  };
  auto* window = static_cast<TechnicalPoolWindow*>(createTechnicalPoolWindow(frame_.get(), context(base_)));
  // Tab command 5412 must list the codes the server serves for pool id 3.
  window->selectTab(5412);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->page(5412)->replied(); }, kReplyMs));
  EXPECT_EQ(columnOf(window->page(5412)->list(), 1), lines(fetch(base_ + "ostrel/stockpool/pool_for_tech.php?id=3&u=demo")));

  auto* longPool = static_cast<LongShortPoolWindow*>(openLongShortPoolWindow(frame_.get(), LongShortPool::Long, context(base_)));
  EXPECT_EQ(longPool->windowTitle(), QString::fromUtf8("最新做多股票池"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return longPool->page()->replied(); }, kReplyMs));
  const std::string body = fetch(base_ + "ostrel/stockpool/pool_for_duo.php?u=demo");
  // The long pool must list the served codes, or nothing when the body is 10 bytes or shorter.
  EXPECT_EQ(columnOf(longPool->page()->list(), 0), body.size() > 10 ? lines(body) : std::vector<std::string>{});
  // Reopening the long pool returns the same window; the short pool is a separate window.
  EXPECT_EQ(openLongShortPoolWindow(frame_.get(), LongShortPool::Long, context(base_)), longPool);
  QWidget* shortPool = openLongShortPoolWindow(frame_.get(), LongShortPool::Short, context(base_));
  EXPECT_NE(shortPool, longPool);

  // A ranking list makes the long and short pools step aside.
  ASSERT_TRUE(longPool->isVisible() && shortPool->isVisible());
  // Opening a ranking window hides both pools.
  openRankingWindow(frame_.get(), 4047, context(base_));
  EXPECT_FALSE(longPool->isVisible());
  EXPECT_FALSE(shortPool->isVisible());
}

}  // namespace
}  // namespace ostrel
