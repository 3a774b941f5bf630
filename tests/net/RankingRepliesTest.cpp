// The ranking window's rows from the web replies, the pool lines and the diagnosis text.
#include <gtest/gtest.h>

#include <cstring>

#include "net/RankingReplies.h"

namespace ostrel {
namespace {

// The two market-letter values a record carries; the expectations below show
// MarketFilter::Shanghai keeping the kSH records and MarketFilter::Shenzhen the kSZ ones.
constexpr std::uint16_t kSH = 0x4853, kSZ = 0x5A53;

// Copies a value's bytes in host byte order to an offset; the vector must already reach at +
// sizeof(T), since memcpy checks no bounds.
template <class T>
void put(std::vector<std::uint8_t>& r, std::size_t at, T v) {
  std::memcpy(r.data() + at, &v, sizeof v);
}

// Builds a zero-filled record with the id at offset 0, the market letters at 4, the code from 6
// and the name from 16; the zero fill ends each string as long as it stops short of the next
// field.
std::vector<std::uint8_t> head(std::size_t size, std::uint32_t id, std::uint16_t letters, const char* code,
                               const char* name) {
  std::vector<std::uint8_t> r(size, 0);
  put(r, 0, id);
  put(r, 4, letters);
  std::memcpy(r.data() + 6, code, std::strlen(code));
  std::memcpy(r.data() + 16, name, std::strlen(name));
  return r;
}

// A type 3 record: change percent and direction.
std::vector<std::uint8_t> gainer(std::uint32_t id, std::uint16_t letters, const char* code, float change, short dir) {
  // The fixed price 10.5 at 48 and volume 123456 at 52 give the "10.50" and "123456" cells checked
  // below; the change at 56 and the int16 direction at 60 are what the lists sort and split on.
  auto r = head(62, id, letters, code, "N");
  put(r, 48, 10.5f);
  put(r, 52, 123456.0f);
  put(r, 56, change);
  put(r, 60, static_cast<std::int16_t>(dir));
  return r;
}

std::vector<std::string> codes(const std::vector<RankingRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.cells[0] + ":" + row.cells[1]);
  return out;
}

// The integer formatter the fill uses for the volume cell: the value is truncated toward zero, so
// 123456.0 becomes "123456".
std::string plain(double v) { return std::to_string(static_cast<long long>(v)); }

TEST(RankingRepliesTest, ChangeListsFilterByMarketSortAndNumber) {
  std::vector<std::uint8_t> body;
  for (const auto& r : {gainer(0x600001, kSH, "600001", 5, 1), gainer(0x1000002, kSZ, "000002", 7, 1),
                        gainer(0x600003, kSH, "600003", 2, 1), gainer(0x600004, kSH, "600004", -3, -1),
                        gainer(0x1000005, kSZ, "000005", -9, -1)})
    body.insert(body.end(), r.begin(), r.end());
  body.push_back(0);  // a short tail is no record
  const auto records = decodeRankingRecords(3, body);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1].name, "N");

  // Both pointers are dereferenced at once, so 4047 and 4048 must each name a list.
  const RankingList& gainers = *rankingList(4047);
  const RankingList& losers = *rankingList(4048);
  // Direction 1 records by change, largest first: 7 (000002), 5 (600001), 2 (600003); the two
  // falls are left out.
  EXPECT_EQ(codes(fillRankingList(gainers, records, MarketFilter::Both, plain)),
            (std::vector<std::string>{"1:000002", "2:600001", "3:600003"}));
  // 沪市A股 after 涨幅前50名: Shanghai rows only, still by change, numbered from 1.
  EXPECT_EQ(codes(fillRankingList(gainers, records, MarketFilter::Shanghai, plain)),
            (std::vector<std::string>{"1:600001", "2:600003"}));
  // Direction -1 records only in 跌幅前50名, the largest fall first.
  EXPECT_EQ(codes(fillRankingList(losers, records, MarketFilter::Both, plain)),
            (std::vector<std::string>{"1:000005", "2:600004"}));
  EXPECT_EQ(codes(fillRankingList(losers, records, MarketFilter::Shenzhen, plain)),
            (std::vector<std::string>{"1:000005"}));
  // Cells run number, code, name, price with two decimals, volume through the formatter and change
  // with two decimals; row.id is the record's id, not the row number.
  const auto row = fillRankingList(gainers, records, MarketFilter::Both, plain).front();
  EXPECT_EQ(row.id, 0x1000002u);
  EXPECT_EQ(row.cells, (std::vector<std::string>{"1", "000002", "N", "10.50", "123456", "7.00"}));
  EXPECT_EQ(gainers.columns.size(), row.cells.size());
}

TEST(RankingRepliesTest, ConsecutiveDaysSortDescendingInBothListsAndShowThousandths) {
  std::vector<std::uint8_t> body;
  // Mirrors the 60-byte type 1 layout written below: days as uint16 at 48, price in thousandths as
  // uint32 at 50, change in thousandths as int32 at 54 and direction at 58.
  const struct {
    std::uint32_t id;
    std::uint16_t days;
    std::int32_t change;
    short dir;
  } runs[] = {{0x600001, 2, 1500, -1}, {0x600002, 5, -2250, -1}, {0x600003, 3, 10, 1}};
  for (const auto& run : runs) {
    auto r = head(60, run.id, kSH, "600000", "N");
    put(r, 48, run.days);
    put<std::uint32_t>(r, 50, 12340);
    put(r, 54, run.change);
    put(r, 58, static_cast<std::int16_t>(run.dir));
    body.insert(body.end(), r.begin(), r.end());
  }
  const auto rows = fillRankingList(*rankingList(4046), decodeRankingRecords(1, body),
                                    MarketFilter::Both, plain);
  ASSERT_EQ(rows.size(), 2u);
  // Only the two direction -1 runs become rows, ordered by days, 5 before 2; 12340 thousandths
  // show as 12.34 and -2250 as -2.25.
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"1", "600000", "N", "5", "12.34", "-2.25"}));
  EXPECT_EQ(rows[1].cells[3], "2");
}

TEST(RankingRepliesTest, ListsAndAddresses) {
  const struct {
    int command;
    const char* address;
    std::size_t size;
  } lists[] = {{4045, "b/Ostrel/live/live.php?type=1", 60}, {4048, "b/Ostrel/live/live.php?type=3", 62},
               {4050, "b/Ostrel/live/live.php?type=5", 54}, {4052, "b/Ostrel/live/live.php?type=7", 58},
               {4054, "b/Ostrel/live/live.php?type=9", 58}, {4056, "b/Ostrel/live/live.php?type=11", 58},
               {4181, "b/Ostrel/kp/kpd_top.php?type=1", 0}, {4182, "b/Ostrel/kp/kpd_add.php?type=1", 0}};
  // Each command maps to a live.php or kp address under the given base, carrying its request type;
  // the two kp lists have a request type whose record size is 0.
  for (const auto& list : lists) {
    const RankingList* ranking = rankingList(list.command);
    ASSERT_TRUE(ranking) << list.command;
    EXPECT_EQ(rankingAddress("b/", *ranking), list.address);
    EXPECT_EQ(rankingRecordSize(ranking->requestType), list.size);
  }
  EXPECT_EQ(rankingList(4057), nullptr);
  EXPECT_STREQ(rankingList(4181)->columns[0].title, "排名");
}

TEST(RankingRepliesTest, ControlLinesNeedSixFieldsAndKnownDegrees) {
  const std::string text =
      "1,600000,浦发银行,83.20,4,x\n"
      "2,600001,五个字段,70.00,3\n"  // five fields: no row, but it counts
      "3,600002,程度五,65.10,5,x\n"
      "4,000001,平安银行,40.00,1,x";
  // Lines split on commas and need six fields; a row keeps the first four fields and replaces the
  // fifth, the degree, with its text, so 4 gives 完全控盘, 1 gives 不控盘 and the unknown 5 an empty cell
  // while the row stays.
  const auto rows = fillControlList(text);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"1", "600000", "浦发银行", "83.20", "完全控盘"}));
  EXPECT_EQ(rows[1].cells[0], "3");
  EXPECT_EQ(rows[1].cells[4], "");
  EXPECT_EQ(rows[2].cells[4], "不控盘");
}

TEST(RankingRepliesTest, PoolLinesKeepTheirLineNumbers) {
  const auto tech = parseTechPoolReply("6291456\t600000\tA\t2026-12-10\n"
                                       "1\t600001\tthree\n"
                                       "x\t600002\tB\t2026-12-09\n"
                                       "4294967295\t600003\tC\t2026-12-08\n"
                                       "99999999999\t600004\tD\t2026-12-08\n");
  ASSERT_EQ(tech.size(), 2u);
  EXPECT_EQ(tech[0].lineNumber, 1);
  EXPECT_EQ(tech[0].id, 0x600000u);
  EXPECT_EQ(tech[0].date, "2026-12-10");
  EXPECT_EQ(tech[1].lineNumber, 3);
  EXPECT_EQ(tech[1].id, 0u) << "not a number";

  // A reply of ten bytes or less gives nothing; this one is seven bytes even though it has four
  // fields.
  EXPECT_TRUE(parseLongShortPoolReply("1\t2\t3\t4").empty()) << "ten bytes or less";
  const auto pool = parseLongShortPoolReply("x\t600000\tA\t2026-12-10\n99999999999\t600004\tD\td\n");
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0].id, 0u);
}

TEST(RankingRepliesTest, DiagnosisShowsAnyBodyElseTheFixedText) {
  // The fixed text replaces an empty body and any failed request, whose body is ignored.
  EXPECT_EQ(diagnosisResult(true, "x"), "x");
  EXPECT_EQ(diagnosisResult(true, ""), kUnclearTrendText);
  EXPECT_EQ(diagnosisResult(false, "ignored"), kUnclearTrendText);
}

}  // namespace
}  // namespace ostrel
