#include "market/CachePool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "FakeDataSource.h"
#include "TempDataRoot.h"
#include "market/MarketTime.h"
#include "net/RequestCodes.h"

namespace ostrel {
namespace {

using testing::FakeDataSource;
using testing::makePayload;

ByteBuffer oneDay(int day) {
  return makePayload<WireBar>(0, 0, {WireBar{static_cast<std::int32_t>(marketMidnight(2024, 3, day)), 10000, 11000,
                                             9000, 10500, 100, 1000}});
}

class CachePoolTest : public ::testing::Test {
 protected:
  testing::TempDataRoot root_{"pool"};
  FakeDataSource source_;
};

StockId stock(int n) { return 0x600000 + n; }

TEST_F(CachePoolTest, TenthCacheRetiresTheLeastRecentlyUsedOnceNotBusy) {
  CachePool pool(&source_, nullptr, root_.tree());
  // Stock 1 gets bars that only live in memory until its cache is discarded.
  StockCache* first = pool.select(stock(1));
  ASSERT_NE(first, nullptr);
  ByteBuffer bars = oneDay(4);
  first->daily().feed(stock(1), &bars);

  for (int n = 2; n <= 10; ++n) ASSERT_NE(pool.select(stock(n)), nullptr);
  // Going back to stock 2 reuses its cache and refreshes its use.
  StockCache* second = pool.select(stock(2));
  EXPECT_TRUE(second->daily().changed());
  ASSERT_NE(pool.select(stock(11)), nullptr);
  EXPECT_EQ(pool.activeCount(), 10u);  // stocks 1 .. 10

  // A pending download keeps the retired cache alive.
  ASSERT_TRUE(first->daily().request(false));
  pool.runRound();
  EXPECT_FALSE(pool.isActive(stock(1)));
  EXPECT_EQ(pool.retiredCount(), 1u);
  EXPECT_FALSE(std::filesystem::exists(root_.tree().dayFile(stock(1))));

  source_.answerNext(nullptr);
  pool.runRound();
  EXPECT_EQ(pool.retiredCount(), 0u);
  ASSERT_TRUE(std::filesystem::exists(root_.tree().dayFile(stock(1))));
  EXPECT_EQ(std::filesystem::file_size(root_.tree().dayFile(stock(1))), sizeof(KBar)) << "saved when freed";

  // With 9 left nothing more is retired; stock 2 was used later than stock 3.
  pool.runRound();
  EXPECT_EQ(pool.activeCount(), 9u);
  ASSERT_NE(pool.select(stock(12)), nullptr);
  pool.runRound();
  EXPECT_FALSE(pool.isActive(stock(3)));
  EXPECT_TRUE(pool.isActive(stock(2)));
}

TEST_F(CachePoolTest, WishesAreIssuedByTheRound) {
  CachePool pool(&source_, nullptr, root_.tree());
  EXPECT_EQ(pool.select(0x600000), pool.select(0x600000));
  pool.requestData(kWantDaily | kWantMin5, false);
  pool.runRound();
  ASSERT_EQ(source_.queued.size(), 2u);
  EXPECT_EQ(source_.queued[0].code, REQ_DAY_BARS);
  EXPECT_EQ(source_.queued[1].code, REQ_MIN5_BARS);
  pool.runRound();
  EXPECT_EQ(source_.queued.size(), 2u) << "a wish is issued once";

  // Asking an empty cache for weekly bars wishes for daily bars alone.
  StockCache* cache = pool.select(0x600001);
  cache->setWanted(kWantMin5 | kWantTicks, true);
  cache->series(static_cast<int>(KPeriod::Week));
  EXPECT_EQ(cache->wanted(), kWantDaily);
  while (source_.unanswered() > 0) source_.answerNext(nullptr);
}

TEST_F(CachePoolTest, PoolThreadIssuesWithinARound) {
  CachePool pool(&source_, nullptr, root_.tree());
  pool.start();
  pool.select(0x600000);
  pool.requestData(kWantDaily, false);
  for (int i = 0; i < 3000 && source_.unanswered() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(source_.unanswered(), 1u);
  pool.stop();
  source_.answerNext(nullptr);
}

TEST_F(CachePoolTest, DownloadArrivingDuringDestructionIsNotFed) {
  auto cache = std::make_unique<StockCache>(0x600000, &source_, nullptr);
  ASSERT_TRUE(cache->daily().request(false));
  const DataSeries& daily = cache->daily();
  std::thread answer([&] {
    // The answer comes once the destruction has begun: the series takes nothing in any
    // more, and the destructor waits for the pending download.
    while (daily.acceptsData()) std::this_thread::yield();
    ByteBuffer bars = oneDay(5);
    source_.answerNext(&bars);
  });
  cache.reset();  // waits for the pending download, which is not taken in
  answer.join();
  EXPECT_EQ(source_.unanswered(), 0u);
  EXPECT_FALSE(std::filesystem::exists(root_.tree().dayFile(0x600000)));
}

TEST_F(CachePoolTest, AnswerAfterTheCacheIsGoneIsDropped) {
  auto cache = std::make_unique<StockCache>(0x600000, &source_, nullptr);
  ASSERT_TRUE(cache->min5().request(false));
  cache.reset();  // gives up waiting after 2 s
  ByteBuffer bars = oneDay(5);
  source_.answerNext(&bars);  // must not reach the destroyed series
  EXPECT_FALSE(std::filesystem::exists(root_.tree().min5File(0x600000)));
}

TEST_F(CachePoolTest, ShutdownSavesEveryCacheIncludingANewCurrentOne) {
  {
    CachePool pool(&source_, nullptr, root_.tree());
    ByteBuffer bars = oneDay(4);
    pool.select(0x600001)->daily().feed(0x600001, &bars);
    pool.select(0x600002)->daily().feed(0x600002, &bars);
  }
  EXPECT_TRUE(std::filesystem::exists(root_.tree().dayFile(0x600001)));
  EXPECT_TRUE(std::filesystem::exists(root_.tree().dayFile(0x600002)));
}

}  // namespace
}  // namespace ostrel
