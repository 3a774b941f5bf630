#include "market/MarketDataStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "market/DataFile.h"
#include "market/DataTree.h"
#include "market/MarketTime.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr StockId A = 0x600000, B = 0x600004, C = 0x600009, D = 0x1000001;

// Serves a code list synchronously and answers queued daily-bar requests with one bar;
// every other queued request fails.
class FakeSource : public DataSource {
 public:
  bool request(std::uint16_t code, std::uint32_t, std::uint32_t, std::uint32_t, ByteBuffer& target) override {
    if (code != REQ_CODE_LIST) return false;
    target.clear();
    target.appendU32(1);
    target.appendU32(2);
    for (StockId id : {A, B, C, D}) {
      CodeListEntry entry{id, {'S', 't', 'o', 'c', 'k'}};
      target.append(&entry, sizeof entry);
    }
    return true;
  }
  bool queueRequest(std::uint32_t code, std::uint32_t id, std::uint32_t, std::uint32_t, CompletionCallback callback,
                    void* user) override {
    if (code != REQ_DAY_BARS) {
      callback(id, user, nullptr, false);
      return true;
    }
    ByteBuffer payload;
    payload.appendU32(0);
    payload.appendU32(static_cast<std::uint32_t>(serviceNow()));
    WireBar bar{1337011200,  // market-local midnight
                 10000, 11000, 9000, 10500, 100, 1000};
    payload.append(&bar, sizeof bar);
    callback(id, user, &payload, true);
    return true;
  }
};

class RecordingObserver : public StoreObserver {
 public:
  void quoteTableArrived(const QuoteTable&) override { ++quoteTables; }
  void dataArrived(SeriesKind kind, StockId id) override { arrivals.emplace_back(kind, id); }
  int quoteTables = 0;
  std::vector<std::pair<SeriesKind, StockId>> arrivals;
};

class MarketDataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-store-" + std::to_string(getpid()));
    fs::remove_all(root_);
    tree().ensureDirectories();
    setServiceNow(1337100000);
    store_ = std::make_unique<MarketDataStore>(&source_, tree());
    ASSERT_TRUE(store_->loadAndUpdateCodeList());
  }
  void TearDown() override {
    store_.reset();
    fs::remove_all(root_);
  }
  DataTree tree() const { return DataTree(root_.string()); }
  FakeSource source_;
  std::unique_ptr<MarketDataStore> store_;
  fs::path root_;
};

TEST_F(MarketDataStoreTest, NextAndPreviousWrapThroughTheCodeList) {
  ASSERT_TRUE(store_->selectId(D));
  EXPECT_TRUE(store_->next());
  EXPECT_EQ(store_->currentId(), A);
  EXPECT_TRUE(store_->previous());
  EXPECT_EQ(store_->currentId(), D);
  EXPECT_EQ(store_->history(), (std::vector<std::int64_t>{D, -1, -1}));

  store_->setBrowseList({C, A});
  store_->selectId(A);
  EXPECT_TRUE(store_->next());  // wraps within the browse list
  EXPECT_EQ(store_->currentId(), C);
  EXPECT_EQ(store_->history().back(), C);
}

TEST_F(MarketDataStoreTest, BackWalksTheHistory) {
  store_->selectId(A);
  store_->selectId(B);
  store_->selectId(A);
  ASSERT_TRUE(store_->back());
  EXPECT_EQ(store_->currentId(), B);
  EXPECT_EQ(store_->history(), (std::vector<std::int64_t>{A, B}));

  MarketDataStore other(&source_, tree());
  other.loadAndUpdateCodeList();
  other.selectId(A);
  other.next();
  other.next();
  ASSERT_TRUE(other.back());  // the two moves through the code list are skipped
  EXPECT_EQ(other.currentId(), A);
  EXPECT_EQ(other.history(), (std::vector<std::int64_t>{A, -1}));

  MarketDataStore fresh(&source_, tree());
  EXPECT_FALSE(fresh.back());
}

TEST_F(MarketDataStoreTest, SelectingTheCurrentStockKeepsItsCache) {
  store_->selectId(A);
  StockCache* cache = store_->currentCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->quoteObject().info.code, "600000");
  store_->selectId(A);
  EXPECT_EQ(store_->currentCache(), cache);
  EXPECT_EQ(store_->history().size(), 2u);
}

TEST_F(MarketDataStoreTest, DownloadsNotifyOnlyForTheCurrentStockAndAreSavedOnClose) {
  RecordingObserver observer;
  store_->setObserver(&observer);
  store_->selectId(B);
  store_->currentCache()->daily().request(false);  // fed at once by the fake source
  store_->selectId(A);
  store_->currentCache()->daily().request(false);
  ASSERT_EQ(observer.arrivals.size(), 2u);
  EXPECT_EQ(observer.arrivals[1], std::make_pair(SeriesKind::Day, A));

  StockCache* view = store_->viewCopy(6);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->daily().count(), 1);
  EXPECT_EQ(store_->viewCopy(6), view);  // same stock: the same copy

  store_->notify(SeriesKind::QuoteTable, 0);
  EXPECT_EQ(observer.quoteTables, 1);

  store_.reset();  // closing saves the code list and every cache's series
  EXPECT_TRUE(fs::exists(tree().codeListPath()));
  EXPECT_EQ(fs::file_size(tree().dayFile(A)), sizeof(KBar));
  EXPECT_EQ(fs::file_size(tree().dayFile(B)), sizeof(KBar));
}

// A tick download: the quote of the day and two trades.
ByteBuffer tickPayload(std::int32_t time, std::uint32_t last) {
  ByteBuffer payload;
  payload.appendU32(0);
  payload.appendU32(static_cast<std::uint32_t>(time));
  WireQuoteSnapshot quote{};
  quote.time = time;
  quote.id = A;
  quote.previousClose = 10500;
  quote.open = 10000;
  quote.high = 11500;
  quote.low = 9800;
  quote.last = last;
  quote.volume = 300;
  quote.amount = 3100;
  appendRecord(payload.bytes(), quote);
  appendRecord(payload.bytes(), WireTickRecord{time - 60, 10000, 100, 1000, 9990, 5, 10010, 5});
  appendRecord(payload.bytes(), WireTickRecord{time, last, 300, 3100, 9990, 5, 10010, 5});
  return payload;
}

// Today's bar from the quote belongs to the store's view copy itself, so any reader of the
// copy sees it, and a newer quote replaces it; the cache that gets saved never holds it.
TEST_F(MarketDataStoreTest, ViewCopyHoldsTodaysBarFromTheQuote) {
  store_->selectId(A);
  StockCache* cache = store_->currentCache();
  cache->daily().request(false);  // one stored day, 2012-05-15
  const std::int64_t today = marketMidnight(2012, 5, 16);
  const auto morning = static_cast<std::int32_t>(today + 10 * 3600);
  ByteBuffer first = tickPayload(morning, 10800);
  ASSERT_TRUE(cache->ticks().feed(A, &first));

  StockCache* view = store_->viewCopy(6);
  ASSERT_NE(view, nullptr);
  std::vector<KBar> days = view->daily().bars();
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days.back().time, today);
  EXPECT_FLOAT_EQ(days.back().open, 10.0f);
  EXPECT_FLOAT_EQ(days.back().low, 9.8f);
  EXPECT_FLOAT_EQ(days.back().close, 10.8f);
  EXPECT_FLOAT_EQ(days.back().volume, 300.0f);
  // Derived periods are built from the copy's days, today's included.
  EXPECT_FLOAT_EQ(view->series(7).bars().back().close, 10.8f);

  ByteBuffer later = tickPayload(morning + 600, 11200);
  ASSERT_TRUE(cache->ticks().feed(A, &later));
  ASSERT_TRUE(store_->refreshViewCopy(SeriesKind::Ticks));
  days = view->daily().bars();
  ASSERT_EQ(days.size(), 2u);
  EXPECT_FLOAT_EQ(days.back().close, 11.2f);
  EXPECT_FLOAT_EQ(view->series(7).bars().back().close, 11.2f);
  EXPECT_EQ(cache->daily().count(), 1);

  // Five-minute periods take today's bars from the ticks instead; back on the day, the
  // quote's bar is still there.
  view->setPeriod(1);
  EXPECT_FALSE(view->min5().bars().empty());
  view->setPeriod(6);
  EXPECT_FLOAT_EQ(view->daily().bars().back().close, 11.2f);
}

}  // namespace
}  // namespace ostrel
