// The K-line view's bars over the data store: adjustment applied to the view copy's base
// series, the traded bars given back, derived periods built from the adjusted base.
#include <gtest/gtest.h>

#include <cmath>

#include "DemoServer.h"
#include "market/DataPaths.h"
#include "market/MarketDataStore.h"
#include "market/MarketTime.h"
#include "views/StoreKLineProvider.h"

namespace ostrel {
namespace {

class StoreKLineProviderTest : public DemoServerTest {
 protected:
  void SetUp() override {
    DemoServerTest::SetUp();
    if (HasFatalFailure()) return;
    // The generated market is in the client's own layout: read it as a client would.
    setDataRoot(serverDir_);
    store_ = std::make_unique<MarketDataStore>(nullptr);
    ASSERT_TRUE(store_->codeList().load(codeListPath()));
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
  const std::vector<KBar> traded = provider.bars(6, AdjustMode::None);
  ASSERT_GT(traded.size(), 200u);
  const std::vector<ExRightsRecord> events = provider.exRights();

  const std::vector<KBar> backward = provider.bars(6, AdjustMode::Backward);
  const std::vector<KBar> forward = provider.bars(6, AdjustMode::Forward);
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
  const std::vector<KBar> weeks = provider.bars(7, AdjustMode::Forward);
  ASSERT_FALSE(weeks.empty());
  EXPECT_EQ(weeks.back().close, traded.back().close);
  const std::vector<KBar> weeksBackward = provider.bars(7, AdjustMode::Backward);
  EXPECT_GT(weeksBackward.back().close, weeks.back().close);

  // 2 -> 3 -> 1 gives back exactly the traded bars, for the day and for the week.
  EXPECT_TRUE(sameBars(provider.bars(6, AdjustMode::None), traded));
  EXPECT_EQ(provider.bars(7, AdjustMode::None).back().close, traded.back().close);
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
  const std::vector<KBar> traded = provider.bars(6, AdjustMode::None);
  EXPECT_TRUE(sameBars(provider.bars(6, AdjustMode::Backward), traded));
  EXPECT_EQ(provider.currentId(), plain);
  EXPECT_FALSE(provider.stockName().empty());
}

}  // namespace
}  // namespace ostrel
