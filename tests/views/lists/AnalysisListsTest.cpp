// The ranking window's table beyond the reply parsers (column sorts, the stock of a row),
// the technical pool tabs and rows, the pick rule and the diagnosis refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "views/lists/RankingTable.h"
#include "views/lists/StockPoolLists.h"
#include "views/lists/TrendDiagnosisKinds.h"

namespace ostrel {
namespace {

// A type 7 record (volume list).
std::vector<std::uint8_t> volumeRecord(std::uint32_t id, std::uint16_t letters, const char* code, float volume, short dir) {
  std::vector<std::uint8_t> r(58, 0);
  std::memcpy(r.data(), &id, 4);
  std::memcpy(r.data() + 4, &letters, 2);
  std::memcpy(r.data() + 6, code, std::strlen(code));
  std::memcpy(r.data() + 16, "\xC6\xD6", 2);  // GBK "浦"
  const float price = 10;
  std::memcpy(r.data() + 48, &price, 4);
  std::memcpy(r.data() + 52, &volume, 4);
  std::memcpy(r.data() + 56, &dir, 2);
  return r;
}

std::vector<std::string> column(const RankingTable& table, int c) {
  std::vector<std::string> out;
  for (const RankingRow& row : table.rows()) out.push_back(row.cells[c]);
  return out;
}

TEST(RankingTableTest, ColumnClicksSortByValueAndRenumber) {
  std::vector<std::uint8_t> body;
  for (const auto& r : {volumeRecord(0x600001, kLettersSH, "600001", 9000, 1),
                        volumeRecord(0x1000002, kLettersSZ, "000002", 250000, 1),  // "25.00万"
                        volumeRecord(0x600003, kLettersSH, "600003", 30000, 1),    // "3.00万"
                        volumeRecord(0x600004, kLettersSH, "600004", 1, -1)})
    body.insert(body.end(), r.begin(), r.end());
  RankingTable table(*rankingList(4051));
  table.load(body.data(), body.size());
  // 万 counts as its factor: 25万 above 3万 above 9000.
  EXPECT_EQ(column(table, 1), (std::vector<std::string>{"000002", "600003", "600001"}));
  EXPECT_EQ(column(table, 4), (std::vector<std::string>{"25.00万", "3.00万", "9000"}));
  EXPECT_EQ(column(table, 2).front(), "浦");  // names shown as UTF-8

  table.sortByColumn(4);  // the sorted column flips
  EXPECT_EQ(column(table, 1), (std::vector<std::string>{"600001", "600003", "000002"}));
  EXPECT_EQ(column(table, 0), (std::vector<std::string>{"1", "2", "3"}));
  table.sortByColumn(1);  // codes from the smallest
  EXPECT_EQ(column(table, 1), (std::vector<std::string>{"000002", "600001", "600003"}));
  EXPECT_EQ(*table.stockAt(0), 0x1000002u);
  table.setFilter(MarketFilter::Shanghai);  // a market button restores the list's own order
  EXPECT_EQ(column(table, 1), (std::vector<std::string>{"600003", "600001"}));
  table.sortByColumn(0);
  EXPECT_EQ(column(table, 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(table.stockAt(2));

  // A failed fetch (empty body) leaves the list empty.
  table.load(nullptr, 0);
  EXPECT_TRUE(table.rows().empty());
}

TEST(RankingTableTest, ControlListsKeepRanksAndOpenTheCodeOfALine) {
  const std::string text =
      "1,600000,浦发银行,80.50,4,20261211\n"
      "2,000001,平安银行,90.25,5,20261211\n"
      "3,600519,茅台,70.00,1,20261211\n";
  RankingTable table(*rankingList(4181));
  table.load(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  table.setFilter(MarketFilter::Shanghai);  // no market filter on the text lists
  ASSERT_EQ(table.rows().size(), 3u);
  EXPECT_EQ(column(table, 4), (std::vector<std::string>{"完全控盘", "", "不控盘"}));
  table.sortByColumn(3);  // the index, from the largest; each row keeps its rank
  EXPECT_EQ(column(table, 0), (std::vector<std::string>{"2", "1", "3"}));
  EXPECT_EQ(*table.stockAt(0), *parseStockCode("000001"));
  table.sortByColumn(0);
  EXPECT_EQ(column(table, 0), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(StockPoolListsTest, TabsRequestTheirPoolAndNameTheirFormula) {
  const TechPoolTab* sprite = techPoolTab(5415);
  ASSERT_NE(sprite, nullptr);
  EXPECT_STREQ(sprite->tab, "短线精灵");
  EXPECT_STREQ(sprite->formula, "DXJL");
  EXPECT_EQ(techPoolAddress("http://h/", *sprite, "张 三"),
            "http://h/ostrel/stockpool/pool_for_tech.php?id=7&u=%E5%BC%A0%20%E4%B8%89");
  EXPECT_EQ(techPoolTab(5416)->poolId, 6);
  EXPECT_EQ(techPoolTab(5409), nullptr);
  // The tab bar's order puts 顶底先知 (5416) before 短线精灵 (5415).
  EXPECT_EQ(techPoolTabs()[5].command, 5416);
  EXPECT_EQ(longShortPoolAddress("http://h/", kShortPool, "demo"), "http://h/ostrel/stockpool/pool_for_kong.php?u=demo");
}

TEST(StockPoolListsTest, RowsKeepLineNumbersAndOnlyTheFirstLineGivesTheReason) {
  const TechPoolTab& tab = *techPoolTab(5412);
  // The second line has three fields: rows numbered 1 and 3.
  auto rows = techPoolRows(tab, "6291456\t600000\t浦发银行\t2026-12-10\n1\t2\t3\n6291457\t600001\t邯郸钢铁\t2026-12-09\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"1", "600000", "浦发银行", "2026-12-10", tab.reason}));
  EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"3", "600001", "邯郸钢铁", "2026-12-09", ""}));
  EXPECT_EQ(*pickedPoolStock(rows[0], kTechPoolCodeColumn), 6291456u);
  // A skipped first line takes the reason text with it.
  rows = techPoolRows(tab, "4294967295\t600000\tA\td\n5\t600001\tB\td\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].cells[4], "");
  // An empty code: the click shows nothing.
  rows = techPoolRows(tab, "5\t\tB\td\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(pickedPoolStock(rows[0], kTechPoolCodeColumn));

  const auto longRows = longShortPoolRows("6291456\t600000\t浦发银行\t2026-12-10\n");
  ASSERT_EQ(longRows.size(), 1u);
  EXPECT_EQ(longRows[0].cells, (std::vector<std::string>{"600000", "浦发银行", "2026-12-10"}));
  EXPECT_EQ(*pickedPoolStock(longRows[0], kLongShortPoolCodeColumn), 6291456u);
}

TEST(TrendDiagnosisKindsTest, KindsAddressesAndRefusals) {
  EXPECT_STREQ(diagnosisKind(4015)->title, "形态诊断");
  EXPECT_EQ(diagnosisKind(4014)->type, 2);
  EXPECT_EQ(diagnosisKind(4016), nullptr);
  EXPECT_EQ(diagnosisAddress("http://h/", *diagnosisKind(4017), 0x1000001),
            "http://h/ostrel/live/stock_trend.php?type=3&code=000001");
  EXPECT_EQ(diagnosisRefusal(*parseStockCode("SH1A0001")), std::optional<std::string>(kIndexRefusalText));
  EXPECT_EQ(diagnosisRefusal(*parseStockCode("SZ399001")), std::optional<std::string>(kIndexRefusalText));
  EXPECT_EQ(diagnosisRefusal(0), std::optional<std::string>(kUnclearTrendText));
  EXPECT_FALSE(diagnosisRefusal(*parseStockCode("SH600000")));
}

}  // namespace
}  // namespace ostrel
