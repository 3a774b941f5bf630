// The K-line view's bars over the data store: adjustment applied to the view copy's base
// series, the traded bars given back, derived periods built from the adjusted base.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "market/DataTree.h"
#include "market/MarketDataStore.h"
#include "market/MarketTime.h"
#include "support/DemoServerTest.h"
#include "support/RunCommand.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineView.h"
#include "views/kline/StoreKLineProvider.h"
#include "views/side/SidePanelStoreSource.h"
#include "gfx/RecordingCanvas.h"

namespace ostrel {
namespace {

class StoreKLineProviderTest : public DemoServerTest {
 protected:
  void SetUp() override {
    DemoServerTest::SetUp();
    if (HasFatalFailure()) return;
    // The generated market is in the client's own layout: read it as a client would.
    store_ = std::make_unique<MarketDataStore>(nullptr, DataTree(serverDir_));
    ASSERT_TRUE(store_->codeList().load(store_->tree().codeListPath()));
    ASSERT_TRUE(store_->loadExRights());
    for (int i = 0; i < store_->codeList().count() && stockWithEvents_ == 0; ++i) {
      std::vector<ExRightsRecord> events;
      StockId id = store_->codeList().idAt(i);
      if (store_->exRights().eventsOf(id, events) && !events.empty()) stockWithEvents_ = id;
    }
    ASSERT_NE(stockWithEvents_, 0u);
    ASSERT_TRUE(store_->selectId(stockWithEvents_));
  }
  void TearDown() override {
    store_.reset();
    DemoServerTest::TearDown();
  }
  std::unique_ptr<MarketDataStore> store_;
  StockId stockWithEvents_ = 0;
};

bool sameBars(const std::vector<KBar>& a, const std::vector<KBar>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].time != b[i].time || a[i].open != b[i].open || a[i].close != b[i].close || a[i].volume != b[i].volume)
      return false;
  return true;
}

TEST_F(StoreKLineProviderTest, AdjustmentRemovesExRightsJumpsAndSwitchingBackRestoresTradedBars) {
  StoreKLineProvider provider(*store_);
  const std::vector<KBar> traded = provider.bars(KPeriod::Day, AdjustMode::None);
  ASSERT_GT(traded.size(), 200u);
  const std::vector<ExRightsRecord> events = provider.exRights();

  const std::vector<KBar> backward = provider.bars(KPeriod::Day, AdjustMode::Backward);
  const std::vector<KBar> forward = provider.bars(KPeriod::Day, AdjustMode::Forward);
  ASSERT_EQ(backward.size(), traded.size());
  EXPECT_EQ(backward.front().close, traded.front().close);  // the earliest prices stay
  EXPECT_EQ(forward.back().close, traded.back().close);     // the latest prices stay
  int jumps = 0;
  for (const ExRightsRecord& event : events) {
    for (std::size_t j = 1; j < traded.size(); ++j) {
      if (dateKey(traded[j].time) < dateKey(event.date) || dateKey(traded[j - 1].time) >= dateKey(event.date)) continue;
      const float tradedGap = std::fabs(traded[j].open / traded[j - 1].close - 1);
      const float adjustedGap = std::fabs(backward[j].open / backward[j - 1].close - 1);
      EXPECT_LT(adjustedGap, tradedGap) << "event on bar " << j;
      ++jumps;
    }
  }
  EXPECT_GT(jumps, 0);

  // Weekly bars come from the adjusted days: the last week closes as traded under forward
  // adjustment and higher under backward adjustment.
  const std::vector<KBar> weeks = provider.bars(KPeriod::Week, AdjustMode::Forward);
  ASSERT_FALSE(weeks.empty());
  EXPECT_EQ(weeks.back().close, traded.back().close);
  const std::vector<KBar> weeksBackward = provider.bars(KPeriod::Week, AdjustMode::Backward);
  EXPECT_GT(weeksBackward.back().close, weeks.back().close);

  // 2 -> 3 -> 1 gives back exactly the traded bars, for the day and for the week.
  EXPECT_TRUE(sameBars(provider.bars(KPeriod::Day, AdjustMode::None), traded));
  EXPECT_EQ(provider.bars(KPeriod::Week, AdjustMode::None).back().close, traded.back().close);
}

TEST_F(StoreKLineProviderTest, StockWithoutEventsStaysAsTraded) {
  StockId plain = 0;
  for (int i = 0; i < store_->codeList().count() && plain == 0; ++i) {
    std::vector<ExRightsRecord> events;
    StockId id = store_->codeList().idAt(i);
    if (!store_->exRights().eventsOf(id, events)) plain = id;
  }
  if (plain == 0) GTEST_SKIP() << "every generated stock has events";
  ASSERT_TRUE(store_->selectId(plain));
  StoreKLineProvider provider(*store_);
  const std::vector<KBar> traded = provider.bars(KPeriod::Day, AdjustMode::None);
  EXPECT_TRUE(sameBars(provider.bars(KPeriod::Day, AdjustMode::Backward), traded));
  EXPECT_EQ(provider.currentId(), plain);
  EXPECT_FALSE(provider.stockName().empty());
}

// The last row of ostrel-cli formula's CSV, as numbers.
std::vector<double> lastCsvRow(const std::string& output) {
  std::istringstream lines(output);
  std::string line, last;
  while (std::getline(lines, line))
    if (!line.empty()) last = line;
  std::vector<double> values;
  std::istringstream fields(last);
  std::string field;
  std::getline(fields, field, ',');  // the date
  while (std::getline(fields, field, ',')) values.push_back(std::stod(field));
  return values;
}

// CAPITAL, ADVANCE and DECLINE as the chart's formulas get them from the adapter are the
// numbers ostrel-cli formula computes over the same data directory.
TEST_F(StoreKLineProviderTest, FinanceDateAndAdvanceDeclineMatchTheFormulaCommand) {
  ASSERT_TRUE(store_->loadFinance());
  ASSERT_TRUE(store_->loadQuoteTable());
  StockId shenzhen = 0;
  for (int i = 0; i < store_->codeList().count() && shenzhen == 0; ++i) {
    const StockId id = store_->codeList().idAt(i);
    if (marketOf(id) == Market::SZ && !isIndex(id)) shenzhen = id;
  }
  ASSERT_NE(shenzhen, 0u);
  StoreKLineProvider provider(*store_);
  for (StockId id : {stock_, shenzhen}) {
    ASSERT_TRUE(store_->selectId(id));
    const std::int32_t reportDate = provider.financeReportDate();
    const AdvanceDecline counts = provider.advanceDecline();
    const double capital = reportDate > 0 ? provider.circulatingShares() * 100.0 : 10000000.0;

    const testing::CommandRun run = testing::runCommand(
        std::string(OSTREL_CLI_PATH) + " formula --data-dir " + serverDir_ + " --stock " + marketLettersText(id) +
        codeText(id) + " --text 'C:CAPITAL;A:ADVANCE;D:DECLINE;'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<double> cli = lastCsvRow(run.output);
    ASSERT_EQ(cli.size(), 3u) << run.output;
    EXPECT_GT(reportDate, 0) << "every generated stock has a finance record";
    EXPECT_NEAR(cli[0], capital, std::max(1.0, capital * 1e-6)) << codeText(id);
    EXPECT_EQ(cli[1], counts.advance) << codeText(id);
    EXPECT_EQ(cli[2], counts.decline) << codeText(id);
    // The chart hands its formulas the same figures.
    KLineServices services;
    services.data = &provider;
    KLineView chart(services, nullptr);
    const FormulaData data = chart.model().formulaData();
    EXPECT_EQ(data.financeReportDate, reportDate) << codeText(id);
    EXPECT_EQ(data.advance, counts.advance) << codeText(id);
    EXPECT_EQ(data.decline, counts.decline) << codeText(id);
  }
  ChartSettings::destroy();
  ASSERT_TRUE(store_->selectId(stock_));
  EXPECT_GT(provider.advanceDecline().advance + provider.advanceDecline().decline, 0) << "a Shanghai stock counts";
  ASSERT_TRUE(store_->selectId(shenzhen));
  EXPECT_EQ(provider.advanceDecline().advance + provider.advanceDecline().decline, 0) << "a Shenzhen stock does not";
}

// Today's bar from the quote is in the store's view copy; the adapter hands it out with
// every period built from the days and keeps it under an adjustment.
TEST_F(StoreKLineProviderTest, TodaysBarFromTheQuoteComesFromTheStoresViewCopy) {
  StockCache* cache = store_->currentCache();
  ASSERT_NE(cache, nullptr);
  const std::vector<KBar> stored = cache->daily().bars();
  ASSERT_FALSE(stored.empty());
  const std::int64_t today = stored.back().time + 3 * 86400;  // a day after the stored ones
  ByteBuffer payload;
  payload.appendU32(0);
  payload.appendU32(static_cast<std::uint32_t>(today));
  WireQuoteSnapshot quote{};
  quote.time = static_cast<std::int32_t>(today + 10 * 3600);
  quote.id = stockWithEvents_;
  quote.previousClose = quote.open = priceToWire(stored.back().close);
  quote.high = quote.open + 500;
  quote.low = quote.open - 300;
  quote.last = quote.open + 200;
  quote.volume = 1234;
  appendRecord(payload.bytes(), quote);
  appendRecord(payload.bytes(), WireTickRecord{quote.time, quote.last, 1234, 5000, quote.last, 1, quote.last, 1});
  ASSERT_TRUE(cache->ticks().feed(stockWithEvents_, &payload));

  StockCache* view = store_->viewCopy(6);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->daily().count(), static_cast<int>(stored.size()) + 1);
  const KBar live = view->daily().bars().back();
  EXPECT_EQ(dateKey(live.time), dateKey(today));
  EXPECT_FLOAT_EQ(live.close, priceFromWire(quote.last));

  StoreKLineProvider provider(*store_);
  EXPECT_EQ(provider.bars(KPeriod::Day, AdjustMode::None).back().time, live.time);
  EXPECT_FLOAT_EQ(provider.bars(KPeriod::Day, AdjustMode::Forward).back().close, live.close) << "the latest prices stay";
  EXPECT_EQ(provider.bars(KPeriod::Week, AdjustMode::None).back().time, live.time);
}

// A stock without ticks of today (the store's clock is not the stored day's) shows its last
// quote-table row in the side column, with the date it is of, instead of zeros.
TEST_F(StoreKLineProviderTest, TheSideColumnShowsTheLastQuoteRowOfAStockWithoutTicksOfToday) {
  ASSERT_TRUE(store_->loadQuoteTable());
  const std::optional<QuoteTableRow> row = store_->quoteTable().rowOf(stockWithEvents_);
  ASSERT_TRUE(row);
  ASSERT_GT(row->last, 0);
  ASSERT_FALSE(store_->currentCache()->ticks().hasTicks());

  SidePanelStoreSource source(*store_);
  const SideData data = source.read(stockWithEvents_, KPeriod::Day);
  ASSERT_TRUE(data.quote.hasSnapshot);
  EXPECT_TRUE(data.quote.fromQuoteTable);
  EXPECT_FLOAT_EQ(data.quote.snapshot.last, row->last);
  EXPECT_FLOAT_EQ(data.quote.snapshot.previousClose, row->previousClose);
  EXPECT_FLOAT_EQ(data.quote.snapshot.high, row->high);

  RecordingCanvas canvas;
  drawSidePanelQuoteHeader(canvas, data.quote, 0, 60, 260, Color{255, 255, 255});
  const std::tm day = marketTime(row->time);
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d", day.tm_mon + 1, day.tm_mday);
  std::vector<std::string> texts;
  for (const CanvasCall& call : canvas.callsOf(CanvasCall::Kind::Text)) texts.push_back(call.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), date), texts.end()) << canvas.describe();
  char last[16];
  std::snprintf(last, sizeof last, "%.2f", static_cast<double>(row->last));
  EXPECT_NE(std::find(texts.begin(), texts.end(), last), texts.end());
}

}  // namespace
}  // namespace ostrel
