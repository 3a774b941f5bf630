// The client's market database against the reference server over loopback: an empty data
// directory fills from downloads, the files come out byte for byte as served, and later
// downloads merge into them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/LoopbackServer.h"
#include "TempDataRoot.h"
#include "market/CachePool.h"
#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/MarketTime.h"
#include "market/QuoteTable.h"
#include "net/QuoteService.h"
#include "platform/SessionValues.h"
#include "server/handlers/DataHandlers.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// kStock is 000001 on SZ. The server stores its daily file as sz000001.day and its five-minute
// file under the id in decimal, 16777217.
constexpr StockId kStock = 0x1000001;

std::int32_t at(int y, int mo, int d, int h = 0, int mi = 0) {
  return static_cast<std::int32_t>(marketMidnight(y, mo, d) + h * 3600 + mi * 60);
}

// With header set, the first 8 bytes hold the begin and end stamps as native-order uint32s, the
// way the code-list and quote-table files start. The records follow as raw bytes.
template <class T>
std::vector<std::uint8_t> bytesOf(const std::vector<T>& records, std::uint32_t begin = 0, std::uint32_t end = 0,
                                  bool header = false) {
  std::vector<std::uint8_t> out;
  if (header) {
    out.resize(8);
    std::memcpy(out.data(), &begin, 4);
    std::memcpy(out.data() + 4, &end, 4);
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(records.data());
  out.insert(out.end(), p, p + records.size() * sizeof(T));
  return out;
}

void put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(writeWholeFile(path.string(), bytes.data(), bytes.size()));
}

// An unreadable file gives an empty vector, which then fails the byte comparison.
std::vector<std::uint8_t> fileBytes(const std::string& path) { return readWholeFile(path).value_or(std::vector<std::uint8_t>{}); }

// Prices in whole thousandths, so that they survive the wire form exactly.
KBar bar(std::int32_t time, int i) {
  // Prices step by 37 thousandths. The offsets of 0.5, 0.25 and 0.125 are exact in binary too.
  const float price = static_cast<float>(10000 + 37 * i) / 1000.0f;
  return KBar{time, price, price + 0.5f, price - 0.25f, price + 0.125f, static_cast<float>(1000 + i),
              static_cast<float>(20000 + i)};
}

bool waitUntilIdle(const DataSeries& series) {
  // Polls every 10 ms for up to 3000 rounds, about 30 seconds, then reports whether the request
  // finished.
  for (int i = 0; i < 3000 && series.isPending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !series.isPending();
}

class ServerRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server's files live beside the client's temporary root and are wiped first, so files
    // left by an earlier failed run cannot leak in.
    serverDir_ = client_.path().string() + "-server";
    fs::remove_all(serverDir_);
    fs::create_directories(serverDir_);
    installDataHandlers(loopback_.server(), DataTree(serverDir_.string()));
    ASSERT_TRUE(loopback_.started());
    service_ = std::make_unique<QuoteService>(testing::LoopbackServer::host(), loopback_.port(), 2);
    // Pinning the service clock to 2024-06-03 10:00 market time makes the 10:00 bar in the bar
    // test count as today's.
    setServiceNow(at(2024, 6, 3, 10, 0));
  }
  void TearDown() override {
    // The service is released before its server's directory is removed.
    service_.reset();
    fs::remove_all(serverDir_);
    setServiceNow(0);
  }

  testing::TempDataRoot client_{"roundtrip"};
  fs::path serverDir_;
  testing::LoopbackServer loopback_;
  std::unique_ptr<QuoteService> service_;
};

TEST_F(ServerRoundTripTest, CodeListAndQuoteTableFillAnEmptyDirectory) {
  std::vector<CodeListEntry> entries;
  for (auto [id, name] : {std::pair<StockId, const char*>{0x1A0001, "SZZS"}, {0x600000, "ABCDEFGHIJ"}, {kStock, "PAYH"}}) {
    CodeListEntry e{};
    e.id = id;
    std::memcpy(e.name, name, std::min(std::strlen(name), sizeof e.name));
    entries.push_back(e);
  }
  // The code-list header carries 1000 and 2000, and the stored end, 2000, is what a later update
  // asks from.
  const auto codeFile = bytesOf(entries, 1000, 2000, true);
  put(serverDir_ / "codelist.dat", codeFile);
  std::vector<QuoteTableRow> rows;
  for (StockId id : {0x1A0001u, 0x600000u, kStock}) rows.push_back(QuoteTableRow{at(2024, 6, 3, 9, 45), id, 12.345f, 1e6f, 2e7f, 12.0f, 12.1f, 12.5f, 11.875f});
  const auto tableFile = bytesOf(rows, 3000, 4000, true);
  put(serverDir_ / "reportprice.dat", tableFile);

  {
    CodeList list;
    ASSERT_TRUE(list.loadAndUpdate(client_.tree().codeListPath(), *service_));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.nameOf(0x600000), "ABCDEFGHIJ");
    EXPECT_EQ(list.dataEnd(), 2000u);

    QuoteTable table;
    table.setSource(service_.get());
    // The client directory starts empty, so loading fails and the table has to be downloaded.
    // request returns at once, and the wait blocks until the rows arrive.
    EXPECT_FALSE(table.load(client_.tree().quoteTablePath()));
    ASSERT_TRUE(table.request());
    ASSERT_TRUE(waitUntilIdle(table));
    EXPECT_EQ(table.count(), 3);
    ASSERT_TRUE(table.save(client_.tree().quoteTablePath()));
  }
  EXPECT_EQ(fileBytes(client_.tree().codeListPath()), codeFile);
  EXPECT_EQ(fileBytes(client_.tree().quoteTablePath()), tableFile);
  // Eight header bytes plus 36 bytes per row, one for each of the nine four-byte fields.
  EXPECT_EQ(fileBytes(client_.tree().quoteTablePath()).size(), 8u + 36 * 3);

  // Asking again from the stored end: nothing new, the list stays as loaded.
  CodeList again;
  ASSERT_TRUE(again.loadAndUpdate(client_.tree().codeListPath(), *service_));
  EXPECT_EQ(again.count(), 3);
  // Nothing new came back, so the list has no unsaved changes.
  EXPECT_FALSE(again.dirty());
}

TEST_F(ServerRoundTripTest, BarsDownloadSaveReloadAndMerge) {
  std::vector<KBar> days;
  // Forty consecutive days from 2024-03-01, each at market midnight.
  for (int i = 0; i < 40; ++i) days.push_back(bar(at(2024, 3, 1) + i * 86400, i));
  std::vector<KBar> served = days;
  served.push_back(bar(at(2024, 6, 3, 10, 0), 99));  // today's bar as of 10:00, not at midnight
  put(serverDir_ / "day" / "sz000001.day", bytesOf(served));
  std::vector<KBar> fives;
  for (int i = 0; i < 48; ++i) {
    // The first 24 bars run from 09:35 to 11:30 and the other 24 from 13:05 to 15:00, five minutes
    // apart.
    const int minute = (i < 24 ? 9 * 60 + 35 : 13 * 60 + 5 - 24 * 5) + i * 5;  // 09:35-11:30, 13:05-15:00
    fives.push_back(bar(at(2024, 5, 31, minute / 60, minute % 60), i));
  }
  put(serverDir_ / "min5" / "16777217.mn5", bytesOf(fives));

  {
    CachePool pool(service_.get(), nullptr, client_.tree());
    StockCache* cache = pool.select(kStock);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->daily().count(), 0);
    // requestData only marks what is wanted; runRound sends the requests, which finish
    // asynchronously.
    pool.requestData(kWantDaily | kWantMin5, false);
    pool.runRound();
    ASSERT_TRUE(waitUntilIdle(cache->daily()));
    ASSERT_TRUE(waitUntilIdle(cache->min5()));
    EXPECT_EQ(cache->daily().count(), 41) << "the bar of today stays in memory";
    EXPECT_EQ(cache->min5().count(), 48);
    // The 48 five-minute bars cover four trading hours, giving four hourly bars.
    EXPECT_EQ(cache->series(static_cast<int>(KPeriod::Min60)).count(), 4);
  }
  EXPECT_EQ(fileBytes(client_.tree().dayFile(kStock)), bytesOf(days)) << "the daily file holds the midnight bars only";
  EXPECT_EQ(fileBytes(client_.tree().min5File(kStock)), bytesOf(fives));

  // The server revises the last stored day and adds one; the next download asks from the
  // last bar held and merges.
  days.back().close = 77.0f;
  days.push_back(bar(days.back().time + 86400, 40));
  put(serverDir_ / "day" / "sz000001.day", bytesOf(days));
  {
    CachePool pool(service_.get(), nullptr, client_.tree());
    StockCache* cache = pool.select(kStock);
    // Only the 40 midnight bars were saved, so today's bar is gone after reloading.
    EXPECT_EQ(cache->daily().count(), 40) << "reloaded from the file";
    EXPECT_EQ(cache->min5().count(), 48);
    pool.requestData(kWantDaily, false);
    pool.runRound();
    ASSERT_TRUE(waitUntilIdle(cache->daily()));
    // The revised last day replaces the stored one and the new day is appended, giving 41 bars,
    // with bar 39 carrying the revised close of 77.
    EXPECT_EQ(cache->daily().count(), 41);
    EXPECT_FLOAT_EQ(cache->daily().bars()[39].close, 77.0f);
  }
  EXPECT_EQ(fileBytes(client_.tree().dayFile(kStock)), bytesOf(days));
}

TEST_F(ServerRoundTripTest, NothingNewLeavesTheStoredBars) {
  std::vector<KBar> days = {bar(at(2024, 5, 30), 1), bar(at(2024, 5, 31), 2)};
  put(serverDir_ / "day" / "sz000001.day", bytesOf(days));
  put(fs::path(client_.tree().dayFile(kStock)), bytesOf(days));
  CachePool pool(service_.get(), nullptr, client_.tree());
  StockCache* cache = pool.select(kStock);
  ASSERT_EQ(cache->daily().count(), 2);
  pool.requestData(kWantDaily, false);
  pool.runRound();
  ASSERT_TRUE(waitUntilIdle(cache->daily()));
  // The server has nothing beyond the client's last bar, so the count and the dirty flag stay
  // unchanged.
  EXPECT_EQ(cache->daily().count(), 2);
  EXPECT_FALSE(cache->daily().dirty());
  // Earlier bars than any the server has: nothing new as well.
  pool.requestData(kWantDaily, true);
  pool.runRound();
  ASSERT_TRUE(waitUntilIdle(cache->daily()));
  EXPECT_EQ(cache->daily().count(), 2);
}

}  // namespace
}  // namespace ostrel
