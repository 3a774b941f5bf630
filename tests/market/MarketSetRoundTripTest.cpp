// The client's market-wide sets, ticks and company texts against the reference server over
// loopback: what the server stores arrives byte for byte, an up-to-date client is told
// "nothing new", and a damaged server file fails the request without touching the
// client's own files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/LoopbackServer.h"
#include "TempDataRoot.h"
#include "market/BlockManager.h"
#include "market/DataFile.h"
#include "market/ExRightsManager.h"
#include "market/F10Series.h"
#include "market/FinanceFile.h"
#include "market/FinanceManager.h"
#include "market/MarketTime.h"
#include "market/TickSeries.h"
#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/TextCodec.h"
#include "server/handlers/DataHandlers.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The server keeps per-stock files under the id in decimal: 0x600000 is 6291456, the name used for
// the f10 and fenbi files below.
constexpr StockId kShanghai = 0x600000;
constexpr StockId kShenzhen = 0x1000001;
// Every stored set starts with this begin and end; a request whose begin is already kStoredEnd
// gets nothing new.
constexpr std::uint32_t kStoredBegin = 1000;
constexpr std::uint32_t kStoredEnd = 2000;

// Seconds of market-local time on one fixed trading day, so the server clock and each file's times
// agree.
std::int32_t at(int h, int mi, int s = 0) {
  return static_cast<std::int32_t>(marketMidnight(2024, 6, 3) + h * 3600 + mi * 60 + s);
}

// Appends the value's bytes in host memory layout, so the files written here hold the records as
// laid out in memory.
template <class T>
void add(Bytes& out, const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

// The eight-byte prefix of each set file: begin, then end, each a uint32.
Bytes withRange(std::uint32_t begin = kStoredBegin, std::uint32_t end = kStoredEnd) {
  Bytes out;
  add(out, begin);
  add(out, end);
  return out;
}

void put(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(writeWholeFile(path.string(), bytes.data(), bytes.size()));
}

Bytes fileBytes(const std::string& path) { return readWholeFile(path).value_or(Bytes{}); }

// Drops the last drop bytes to make a truncated file; drop must not exceed the size.
Bytes cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Polls every 10 ms, at most 3000 times, which is about thirty seconds; true once no request of
// the series is pending.
bool waitUntilIdle(const DataSeries& series) {
  for (int i = 0; i < 3000 && series.isPending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !series.isPending();
}

// pwr.dat: two stocks, the events in whole thousandths so that floats compare exactly.
Bytes exRightsFile() {
  // Layout: range prefix, stock count, then for each stock its id, its event count and that many
  // records.
  Bytes out = withRange();
  add<std::int32_t>(out, 2);
  add<StockId>(out, kShanghai);
  add<std::int32_t>(out, 2);
  add(out, ExRightsRecord{at(0, 0) - 400 * 86400, 0.5f, 0, 0, 0.125f});
  add(out, ExRightsRecord{at(0, 0) - 30 * 86400, 0, 0.25f, 4.5f, 0.375f});
  add<StockId>(out, kShenzhen);
  add<std::int32_t>(out, 1);
  add(out, ExRightsRecord{at(0, 0) - 90 * 86400, 1.0f, 0, 0, 0});
  return out;
}

// Layout: range prefix, magic, record size, then one record of that size per stock; the magic
// therefore starts at byte 8.
Bytes financeFile() {
  Bytes out = withRange();
  add<std::uint32_t>(out, FinanceFile::kMagic);
  add<std::uint32_t>(out, FinanceRecord::kSize);
  for (StockId id : {kShanghai, kShenzhen}) {
    FinanceRecord record = FinanceRecord::forStock(id, at(0, 0) - 60 * 86400);
    record.setFloat(FinanceRecord::kEarningsPerShare, id == kShanghai ? 0.75f : 1.25f);
    out.insert(out.end(), record.bytes.begin(), record.bytes.end());
  }
  return out;
}

// One heading, two blocks, three members (one of them in a block nobody defines).
Bytes blocksFile() {
  // Layout: range prefix, block count, each block as an id and a 40-byte zero-padded name, then
  // member count and (stock, block) pairs.
  Bytes out = withRange();
  add<std::int32_t>(out, 3);
  for (auto [id, name] : {std::pair<std::int32_t, const char*>{0x1000000, "HY"}, {0x1000001, "BANK"}, {0x1000002, "STEEL"}}) {
    add(out, id);
    char text[40] = {};
    std::memcpy(text, name, std::strlen(name));
    out.insert(out.end(), text, text + sizeof text);
  }
  add<std::int32_t>(out, 3);
  // The last pair names block 0x1000009, which no block entry defines; the client still keeps it
  // as a member.
  for (auto [stock, block] : {std::pair<StockId, std::int32_t>{kShanghai, 0x1000001}, {kShenzhen, 0x1000001}, {kShenzhen, 0x1000009}}) {
    add(out, stock);
    add(out, block);
  }
  return out;
}

Bytes companyTextFile() {
  Bytes out = withRange();
  // Converted to GBK; the two ☆-framed headings become the section names the F10 test expects.
  std::string text = utf8ToGbk("☆最新提示☆ 公司今日无重大事项。本段文字足够长，使正文超过一百个字节。 ☆公司概况☆ 注册于上海，主营银行业务。");
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Price is 10 plus i hundredths, volume 100(i+1), amount 1000(i+1): i = 2 gives 10.02, 300 and
// 3000.
TickRecord tick(std::int32_t time, int i) {
  const float price = static_cast<float>(10000 + 10 * i) / 1000.0f;
  return TickRecord{time, price, static_cast<float>(100 * (i + 1)), static_cast<float>(1000 * (i + 1)),
                    price - 0.01f, 5.0f, price, 7.0f};
}

QuoteSnapshot snapshotAt(std::int32_t time) {
  QuoteSnapshot s{};
  s.time = time;
  s.id = kShanghai;
  s.previousClose = 9.875f;
  s.open = s.high = s.low = s.last = 10.0f;
  s.volume = 300;
  s.amount = 3000;
  return s;
}

// A tick file is one snapshot followed by the ticks, with no range prefix; the snapshot takes the
// last tick's time, or 9:00 when there are none.
Bytes tickFile(const std::vector<TickRecord>& ticks) {
  Bytes out;
  add(out, snapshotAt(ticks.empty() ? at(9, 0) : ticks.back().time));
  for (const TickRecord& t : ticks) add(out, t);
  return out;
}

class MarketSetRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server's directory sits beside the client's temporary root and is cleared first so files
    // from an earlier run cannot be served.
    serverDir_ = client_.path().string() + "-server";
    fs::remove_all(serverDir_);
    fs::create_directories(serverDir_);
    // After the close: every file is served whole.
    installDataHandlers(loopback_.server(), DataTree(serverDir_.string()), fixedClock(at(16, 0)));
    ASSERT_TRUE(loopback_.started());
    service_ = std::make_unique<QuoteService>(testing::LoopbackServer::host(), loopback_.port(), 2);
    // The client's clock is set to the same 16:00 as the server's fixed clock, and TearDown sets
    // it back to zero.
    setServiceNow(at(16, 0));
  }
  void TearDown() override {
    service_.reset();
    fs::remove_all(serverDir_);
    setServiceNow(0);
  }

  fs::path server(const std::string& name) const { return serverDir_ / name; }

  testing::TempDataRoot client_{"sets"};
  fs::path serverDir_;
  testing::LoopbackServer loopback_;
  std::unique_ptr<QuoteService> service_;
};

TEST_F(MarketSetRoundTripTest, ExRightsArriveAsStockHeadersAndEvents) {
  const Bytes stored = exRightsFile();
  put(server("pwr.dat"), stored);
  {
    ExRightsManager manager;
    // No pwr.dat on the client yet, so loading fails and update starts from nothing.
    EXPECT_FALSE(manager.load(client_.tree().exRightsPath()));
    ASSERT_TRUE(manager.update(*service_));
    EXPECT_EQ(manager.stockCount(), 2u);
    std::vector<ExRightsRecord> events;
    ASSERT_TRUE(manager.eventsOf(kShenzhen, events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bonusShares, 1.0f);
    EXPECT_EQ(manager.dataEnd(), kStoredEnd);
  }
  EXPECT_EQ(fileBytes(client_.tree().exRightsPath()), stored) << "the client's pwr.dat comes out as the server's";

  ExRightsManager upToDate;
  ASSERT_TRUE(upToDate.load(client_.tree().exRightsPath()));
  // Holding the stored end, the update succeeds without changing anything.
  EXPECT_TRUE(upToDate.update(*service_));
  EXPECT_FALSE(upToDate.dirty()) << "nothing new for a client holding the stored end";

  // A block that promises more events than the file holds: the request fails and the
  // client's events stay as loaded.
  put(server("pwr.dat"), cut(stored, 10));
  ExRightsManager afterDamage;
  ASSERT_TRUE(afterDamage.load(client_.tree().exRightsPath()));
  // Update still succeeds while the direct request below fails, and the two stocks loaded from
  // disk remain.
  EXPECT_TRUE(afterDamage.update(*service_));
  EXPECT_EQ(afterDamage.stockCount(), 2u);
  EXPECT_FALSE(afterDamage.dirty());
  ByteBuffer payload;
  EXPECT_FALSE(service_->request(REQ_EX_RIGHTS, 0, 0, 0, payload));
}

TEST_F(MarketSetRoundTripTest, FinanceRecordsRoundTrip) {
  const Bytes stored = financeFile();
  put(server("finance.fin"), stored);
  {
    FinanceManager manager;
    // No finance file on the client yet.
    EXPECT_FALSE(manager.load(client_.tree().financePath()));
    ASSERT_TRUE(manager.update(*service_));
    ASSERT_EQ(manager.size(), 2u);
    ASSERT_TRUE(manager.recordOf(kShenzhen));
    EXPECT_EQ(manager.recordOf(kShenzhen)->floatAt(FinanceRecord::kEarningsPerShare), 1.25f);
    // Here the file is compared only after an explicit save.
    ASSERT_TRUE(manager.save());
  }
  EXPECT_EQ(fileBytes(client_.tree().financePath()), stored);

  FinanceManager upToDate;
  ASSERT_TRUE(upToDate.load(client_.tree().financePath()));
  EXPECT_TRUE(upToDate.update(*service_));
  EXPECT_FALSE(upToDate.dirty());

  // Two damaged copies: one byte short, and the first magic byte flipped. A manager with nothing
  // loaded must fail and stay empty on either.
  for (const Bytes& damaged : {cut(stored, 1), [&] {
         Bytes wrongMagic = stored;
         wrongMagic[8] ^= 0xFF;
         return wrongMagic;
       }()}) {
    put(server("finance.fin"), damaged);
    FinanceManager fresh;
    EXPECT_FALSE(fresh.update(*service_));
    EXPECT_EQ(fresh.size(), 0u);
  }
  // Neither failed update touched the client's saved file.
  EXPECT_EQ(fileBytes(client_.tree().financePath()), stored);
}

TEST_F(MarketSetRoundTripTest, BlocksAreStoredAsServed) {
  const Bytes stored = blocksFile();
  put(server("groups.blk"), stored);
  BlockManager manager;
  // The load result is not checked: there is no groups.blk on the client the first time.
  manager.load(client_.tree().blocksPath());
  ASSERT_TRUE(manager.update(*service_));
  EXPECT_EQ(fileBytes(client_.tree().blocksPath()), stored);
  ASSERT_EQ(manager.data()->blocks.size(), 3u);
  ASSERT_EQ(manager.data()->members.size(), 3u);
  EXPECT_EQ(manager.data()->members[2].block, 0x1000009);

  ByteBuffer payload;
  EXPECT_FALSE(service_->request(REQ_BLOCKS, 0, kStoredEnd, kStoredEnd + 100, payload)) << "nothing new";

  // A member count that the records do not fill: the request fails, groups.blk stays.
  Bytes damaged = stored;
  // The last eight bytes go, so the three promised members are no longer all present.
  damaged.resize(damaged.size() - 8);
  put(server("groups.blk"), damaged);
  BlockManager again;
  again.load(client_.tree().blocksPath());
  EXPECT_FALSE(again.update(*service_));
  EXPECT_EQ(fileBytes(client_.tree().blocksPath()), stored);
}

TEST_F(MarketSetRoundTripTest, CompanyTextArrivesInSections) {
  const Bytes stored = companyTextFile();
  put(server("f10/6291456.f10"), stored);
  F10Series series(kShanghai);
  series.setSource(service_.get());
  ASSERT_TRUE(series.request(false));
  ASSERT_TRUE(waitUntilIdle(series));
  // The text is the file after its eight-byte range prefix.
  EXPECT_EQ(series.text(), std::string(stored.begin() + 8, stored.end()));
  EXPECT_EQ(series.sectionNames(), (std::vector<std::string>{utf8ToGbk("最新提示"), utf8ToGbk("公司概况")}));

  ByteBuffer payload;
  EXPECT_FALSE(service_->request(REQ_F10, kShanghai, kStoredEnd, kStoredEnd + 100, payload)) << "nothing new";
  EXPECT_FALSE(service_->request(REQ_F10, kShenzhen, 0, kStoredEnd, payload)) << "no text for this stock";
  // Three bytes cannot even hold the range prefix.
  put(server("f10/6291456.f10"), Bytes{1, 2, 3});
  EXPECT_FALSE(service_->request(REQ_F10, kShanghai, 0, kStoredEnd, payload));
}

TEST_F(MarketSetRoundTripTest, TicksAfterTheLastOneHeldAreAddedOnce) {
  // An auction tick and two continuous ticks three seconds apart.
  std::vector<TickRecord> ticks = {tick(at(9, 25), 0), tick(at(9, 30, 3), 1), tick(at(9, 30, 6), 2)};
  put(server("fenbi/6291456.fbl"), tickFile(ticks));
  TickSeries series(kShanghai);
  series.setSource(service_.get());
  ASSERT_TRUE(series.request(false));
  ASSERT_TRUE(waitUntilIdle(series));
  ASSERT_EQ(series.ticks().size(), 3u);
  EXPECT_EQ(series.ticks()[1].last, ticks[1].last);
  EXPECT_EQ(series.ticks()[2].volume, ticks[2].volume);
  EXPECT_EQ(series.snapshot().previousClose, 9.875f);

  // Up to date: nothing new, nothing doubled.
  ASSERT_TRUE(series.request(false));
  ASSERT_TRUE(waitUntilIdle(series));
  EXPECT_EQ(series.ticks().size(), 3u);

  ticks.push_back(tick(at(9, 30, 9), 3));
  put(server("fenbi/6291456.fbl"), tickFile(ticks));
  ASSERT_TRUE(series.request(false));
  ASSERT_TRUE(waitUntilIdle(series));
  ASSERT_EQ(series.ticks().size(), 4u) << "the tick at the requested begin is not sent again";
  EXPECT_EQ(series.ticks()[3].time, at(9, 30, 9));

  // A tick file ending in a partial record is damaged: the client keeps its ticks.
  put(server("fenbi/6291456.fbl"), cut(tickFile(ticks), 5));
  ByteBuffer payload;
  // The request goes straight to the service; the series itself is not asked again, so its four
  // ticks are unchanged.
  EXPECT_FALSE(service_->request(REQ_TICKS, kShanghai, 0, at(16, 0), payload));
  EXPECT_EQ(series.ticks().size(), 4u);
}

TEST_F(MarketSetRoundTripTest, DayWithoutTicksIsTheSnapshotAlone) {
  put(server("fenbi/6291456.fbl"), tickFile({}));
  ByteBuffer payload;
  ASSERT_TRUE(service_->request(REQ_TICKS, kShanghai, 0, at(16, 0), payload));
  // 124 is the payload prefix plus one snapshot, with no tick records.
  EXPECT_EQ(payload.size(), 124u) << "prefix and snapshot: the client empties its list";
}

TEST_F(MarketSetRoundTripTest, StatusSummaryIsSevenHundredBytes) {
  Bytes summary = withRange();
  // Pads the eight-byte range prefix with 0x11 to the 700 bytes served verbatim.
  summary.resize(700, 0x11);
  put(server("indexstatus.dat"), summary);
  ByteBuffer payload;
  ASSERT_TRUE(service_->request(REQ_INDEX_STATUS, 0, 0, at(16, 0), payload));
  EXPECT_EQ(payload.bytes(), summary);

  // One byte short of 700 fails, and so does a missing file.
  put(server("indexstatus.dat"), cut(summary, 1));
  EXPECT_FALSE(service_->request(REQ_INDEX_STATUS, 0, 0, at(16, 0), payload));
  fs::remove(server("indexstatus.dat"));
  EXPECT_FALSE(service_->request(REQ_INDEX_STATUS, 0, 0, at(16, 0), payload));
}

}  // namespace
}  // namespace ostrel
