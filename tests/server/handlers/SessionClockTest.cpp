// A generated market served under the server clock: at 10:00 of the generated day only
// the session so far exists (ticks, quote table, status summary, five-minute bars; no
// daily bar yet), after the close the whole day does.
#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "market/MarketTime.h"
#include "market/TickSeries.h"
#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "server/handlers/DataHandlers.h"
#include "server/handlers/LiveQuoteRows.h"
#include "market/SessionQuote.h"
#include "support/DemoMarketFolder.h"
#include "support/LoopbackServer.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Times on 2024-06-03, the generated day; at(16, 0) is after the close.
std::int64_t at(int h, int mi) { return marketMidnight(2024, 6, 3) + h * 3600 + mi * 60; }

// The market the suite generates, for every server over it.
std::unique_ptr<testing::DemoMarketFolder> suiteMarket;
// Every ClockedServer serves this one folder, made once in SetUpTestSuite.
fs::path marketDir() { return suiteMarket->dir(); }

// One server over the generated market with a clock the test sets.
class ClockedServer {
 public:
  explicit ClockedServer(std::int64_t now) : now_(now) {
    // The handlers read the clock through the lambda, so a later setClock changes what the next
    // request sees without reinstalling them.
    installDataHandlers(loopback_.server(), DataTree(marketDir().string()), [this] { return now_.load(); });
    service_ = std::make_unique<QuoteService>(testing::LoopbackServer::host(), loopback_.port(), 1);
  }
  void setClock(std::int64_t now) { now_.store(now); }
  std::optional<ByteBuffer> ask(std::uint16_t code, StockId id = 0, std::uint32_t begin = 0) {
    ByteBuffer payload;
    // The end is 23:00 of the day, past any tick. A failed request, such as one with nothing newer
    // than begin, gives nullopt.
    if (!service_->request(code, id, begin, static_cast<std::uint32_t>(at(23, 0)), payload)) return std::nullopt;
    return payload;
  }
  QuoteService& service() { return *service_; }

 private:
  // Declared before loopback_, so the clock outlives the server whose handlers read it, and
  // service_ is torn down first.
  std::atomic<std::int64_t> now_;
  testing::LoopbackServer loopback_;
  std::unique_ptr<QuoteService> service_;
};

// Reads consecutive records of one wire type, starting at offset from, until readRecord finds no
// whole record left, e.g. the table rows after an 8-byte head.
template <class Wire>
std::vector<Wire> recordsOf(const ByteBuffer& payload, std::size_t from) {
  std::vector<Wire> out;
  for (std::size_t offset = from;; offset += sizeof(Wire)) {
    const auto record = readRecord<Wire>(payload.data(), payload.size(), offset);
    if (!record) break;
    out.push_back(*record);
  }
  return out;
}

class SessionClockTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The demo market is generated with its clock at 16:00, so its stored files hold the whole
    // day, which the servers then cut to their own clock.
    suiteMarket = std::make_unique<testing::DemoMarketFolder>("session-clock", DemoOptions{20, 7, at(16, 0)});
    ASSERT_TRUE(suiteMarket->generated());
  }
  static void TearDownTestSuite() { suiteMarket.reset(); }

  // The first stock of the quote table and its stored day of ticks.
  static StockId firstStock() {
    // First non-index row of the stored quote table, or 0 when the table holds only indices.
    const auto table = readQuoteTableFile(DataTree(marketDir().string()).quoteTablePath());
    for (const QuoteTableRow& row : table->rows)
      if (!isIndex(row.id)) return row.id;
    return 0;
  }
  static int storedStockCount() {
    const auto table = readQuoteTableFile(DataTree(marketDir().string()).quoteTablePath());
    return static_cast<int>(std::count_if(table->rows.begin(), table->rows.end(),
                                          [](const QuoteTableRow& row) { return !isIndex(row.id); }));
  }
  static TickFile storedTicks(StockId id) {
    TickFile file;
    EXPECT_EQ(readTickFile(DataTree(marketDir().string()).tickFile(id), file), FileState::Read);
    return file;
  }
};

TEST_F(SessionClockTest, TicksAndQuoteTableStopAtTheClock) {
  const StockId id = firstStock();
  const TickFile stored = storedTicks(id);
  // The stored day of ticks gives the expected 10:00 answer: the count of ticks up to 10:00, the
  // last of them, and the highest price among ticks with volume, so quotes without a trade do not
  // raise the high.
  const auto upToTen = std::count_if(stored.ticks.begin(), stored.ticks.end(),
                                     [](const TickRecord& t) { return t.time <= at(10, 0); });
  ASSERT_GT(upToTen, 0);
  ASSERT_LT(static_cast<std::size_t>(upToTen), stored.ticks.size());
  const TickRecord& lastByTen = stored.ticks[static_cast<std::size_t>(upToTen - 1)];
  float highByTen = 0;
  for (long i = 0; i < upToTen; ++i)
    if (stored.ticks[static_cast<std::size_t>(i)].volume > 0) highByTen = std::max(highByTen, stored.ticks[static_cast<std::size_t>(i)].last);

  ClockedServer server(at(10, 0));
  auto ticks = server.ask(REQ_TICKS, id);
  ASSERT_TRUE(ticks);
  // A ticks reply is an 8-byte head, one snapshot, then the tick records.
  const QuoteSnapshot snapshot = toQuoteSnapshot(*readRecord<WireQuoteSnapshot>(ticks->data(), ticks->size(), 8));
  const auto sent = recordsOf<WireTickRecord>(*ticks, 8 + sizeof(WireQuoteSnapshot));
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(upToTen));
  EXPECT_EQ(sent.back().time, lastByTen.time);
  EXPECT_EQ(snapshot.time, lastByTen.time);
  EXPECT_FLOAT_EQ(snapshot.volume, lastByTen.volume);
  // Reply prices are rounded to thousandths, so the stored floats are rounded the same way before
  // comparing.
  EXPECT_FLOAT_EQ(snapshot.last, std::round(lastByTen.last * 1000.0f) / 1000.0f);
  EXPECT_FLOAT_EQ(snapshot.high, std::round(highByTen * 1000.0f) / 1000.0f);
  EXPECT_LT(snapshot.volume, stored.snapshot.volume);

  auto table = server.ask(REQ_QUOTE_TABLE);
  ASSERT_TRUE(table);
  // The 32-bit word at offset 4 of the head carries the reply's time.
  EXPECT_EQ(*table->u32At(4), static_cast<std::uint32_t>(at(10, 0))) << "the table is as of the clock";
  const auto rows = recordsOf<WireQuoteTableRow>(*table, 8);
  ASSERT_EQ(rows.size(), readQuoteTableFile(DataTree(marketDir().string()).quoteTablePath())->rows.size());
  for (const auto& row : rows) EXPECT_LE(row.time, at(10, 0));
  const auto row = std::find_if(rows.begin(), rows.end(), [id](const auto& r) { return r.id == id; });
  ASSERT_NE(row, rows.end());
  EXPECT_EQ(row->volume, static_cast<std::uint32_t>(lastByTen.volume));
  EXPECT_FALSE(server.ask(REQ_QUOTE_TABLE, 0, static_cast<std::uint32_t>(at(10, 0)))) << "nothing new until the clock moves";

  server.setClock(at(16, 0));
  ticks = server.ask(REQ_TICKS, id);
  ASSERT_TRUE(ticks);
  EXPECT_EQ(recordsOf<WireTickRecord>(*ticks, 8 + sizeof(WireQuoteSnapshot)).size(), stored.ticks.size());
  // The same begin that got nothing at 10:00 now gets the table, with the stock's closing volume.
  table = server.ask(REQ_QUOTE_TABLE, 0, static_cast<std::uint32_t>(at(10, 0)));
  ASSERT_TRUE(table) << "the rest of the day is new to a client that saw 10:00";
  const auto closing = recordsOf<WireQuoteTableRow>(*table, 8);
  const auto closingRow = std::find_if(closing.begin(), closing.end(), [id](const auto& r) { return r.id == id; });
  EXPECT_EQ(closingRow->volume, static_cast<std::uint32_t>(stored.snapshot.volume));
}

// A server that answered at 10:00 and then at 13:30 must give the same rows, byte for byte past
// the 8-byte head, as one started at 13:30.
TEST_F(SessionClockTest, QuoteTableBroughtForwardStepByStepEqualsAFreshOne) {
  ClockedServer stepping(at(10, 0));
  const auto atTen = stepping.ask(REQ_QUOTE_TABLE);
  ASSERT_TRUE(atTen);
  stepping.setClock(at(13, 30));
  const auto stepped = stepping.ask(REQ_QUOTE_TABLE);
  ClockedServer fresh(at(13, 30));
  const auto direct = fresh.ask(REQ_QUOTE_TABLE);
  ASSERT_TRUE(stepped && direct);
  EXPECT_EQ(recordsOf<WireQuoteTableRow>(*stepped, 8).size(), recordsOf<WireQuoteTableRow>(*direct, 8).size());
  EXPECT_EQ(std::vector<std::uint8_t>(stepped->bytes().begin() + 8, stepped->bytes().end()),
            std::vector<std::uint8_t>(direct->bytes().begin() + 8, direct->bytes().end()));
  // A clock set back starts over rather than keeping the later state.
  stepping.setClock(at(10, 0));
  // Set back to 10:00, the answer matches the first one in every byte, head included.
  const auto back = stepping.ask(REQ_QUOTE_TABLE);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bytes(), atTen->bytes());
}

TEST_F(SessionClockTest, BarsOfTheRunningDay) {
  const StockId id = firstStock();
  const std::uint32_t today = static_cast<std::uint32_t>(at(0, 0));
  ClockedServer server(at(10, 0));
  const auto days = server.ask(REQ_DAY_BARS, id);
  ASSERT_TRUE(days);
  // At 10:00 the newest daily bar is before today's midnight; a bar dated today appears only after
  // the close.
  EXPECT_LT(recordsOf<WireBar>(*days, 8).back().time, static_cast<std::int32_t>(today)) << "today's bar waits for the close";
  // begin is today's midnight, so only the running day's five-minute bars come back.
  const auto fives = server.ask(REQ_MIN5_BARS, id, today);
  ASSERT_TRUE(fives);
  const auto todays = recordsOf<WireBar>(*fives, 8);
  ASSERT_EQ(todays.size(), 6u) << "09:35 to 10:00";
  EXPECT_EQ(todays.back().time, at(10, 0));

  server.setClock(at(16, 0));
  EXPECT_EQ(recordsOf<WireBar>(*server.ask(REQ_DAY_BARS, id), 8).back().time, static_cast<std::int32_t>(today));
  // A full day is 48 bars: 24 in the morning to 11:30 and 24 in the afternoon to 15:00.
  EXPECT_EQ(recordsOf<WireBar>(*server.ask(REQ_MIN5_BARS, id, today), 8).size(), 48u);
}

TEST_F(SessionClockTest, StatusSummaryFollowsTheQuoteTable) {
  ClockedServer server(at(10, 0));
  const auto summary = server.ask(REQ_INDEX_STATUS);
  ASSERT_TRUE(summary);
  // A 700-byte summary holds its time at offset 4, then three 32-bit counts from offset 8 that
  // together cover every stored stock; the first two counts are not both zero.
  ASSERT_EQ(summary->size(), 700u);
  EXPECT_EQ(*summary->u32At(4), static_cast<std::uint32_t>(at(10, 0)));
  const auto counts = [&](std::size_t k) { return static_cast<std::int32_t>(*summary->u32At(8 + 4 * k)); };
  EXPECT_EQ(counts(0) + counts(1) + counts(2), storedStockCount());
  EXPECT_GT(counts(0) + counts(1), 0);

  const auto rows = recordsOf<WireQuoteTableRow>(*server.ask(REQ_QUOTE_TABLE), 8);
  const auto shanghai = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == 0x1A0001; });
  ASSERT_NE(shanghai, rows.end());
  float current;
  // The float 78 bytes into the record area, which starts at offset 20, is the first record's
  // current value. The table row carries its last in thousandths, hence the division.
  std::memcpy(&current, summary->data() + 20 + 78, 4);
  EXPECT_NEAR(current, shanghai->last / 1000.0f, 0.001f) << "the first record is the Shanghai index as of 10:00";
}

TEST_F(SessionClockTest, ClientTicksGrowWithTheClockWithoutRepeats) {
  const StockId id = firstStock();
  const TickFile stored = storedTicks(id);
  const auto upTo = [&](std::int64_t t) {
    return static_cast<std::size_t>(std::count_if(stored.ticks.begin(), stored.ticks.end(),
                                                  [t](const TickRecord& r) { return r.time <= t; }));
  };
  ClockedServer server(at(10, 0));
  // The client's own clock is set to match the server's before each fetch.
  setServiceNow(at(10, 0));
  TickSeries series(id);
  series.setSource(&server.service());
  const auto fetch = [&] {
    ASSERT_TRUE(series.request(false));
    // Waits up to 3000 × 10 ms for the pending request to finish.
    for (int i = 0; i < 3000 && series.isPending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  fetch();
  EXPECT_EQ(series.ticks().size(), upTo(at(10, 0)));
  server.setClock(at(11, 0));
  setServiceNow(at(11, 0));
  fetch();
  // The size equals the 11:00 count exactly, so the second fetch added the new ticks without
  // repeating any already held.
  EXPECT_EQ(series.ticks().size(), upTo(at(11, 0)));
  EXPECT_EQ(series.ticks().back().time, stored.ticks[upTo(at(11, 0)) - 1].time);
  // Resets the client clock so that it does not carry into later tests.
  setServiceNow(0);
}

}  // namespace
}  // namespace ostrel
