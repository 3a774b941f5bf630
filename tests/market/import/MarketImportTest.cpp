// Importing CSV files into a data folder: merging, the market-wide files, bad rows,
// --strict, --dry-run, and input larger than one batch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../MarketFiles.h"
#include "market/BarSeries.h"
#include "market/BlockManager.h"
#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/ExRightsManager.h"
#include "market/MarketTime.h"
#include "market/QuoteTable.h"
#include "market/import/MarketImport.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// 0x1000000 marks the sz side, as the day file names built in bars() show.
constexpr StockId kPufa = 0x600000;
constexpr StockId kPingan = 0x1000001;

std::int32_t day(int y, int m, int d) { return static_cast<std::int32_t>(marketMidnight(y, m, d)); }

class MarketImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own root, named by process id and test name. The data folder itself is
    // not created, so a test can check that a refused or checked import leaves none behind.
    root_ = fs::temp_directory_path() / ("ostrel-import-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "in");
    options_.dataDir = (root_ / "data").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string input(const std::string& name, const std::string& text) {
    const std::string path = (root_ / "in" / name).string();
    EXPECT_TRUE(writeWholeFile(path, text.data(), text.size()));
    return path;
  }
  // Runs one import over the files and collects every message with its kind; messages from the
  // previous run are dropped first.
  ImportResult run(const std::vector<std::string>& files) {
    messages_.clear();
    return importMarketFiles(files, options_, [this](ImportMessageKind kind, const std::string& text) {
      messages_.push_back({kind, text});
    });
  }
  std::vector<std::string> messagesOf(ImportMessageKind kind) const {
    std::vector<std::string> texts;
    for (const auto& [k, text] : messages_)
      if (k == kind) texts.push_back(text);
    return texts;
  }
  // Reads back a stored series. Day files are named sh or sz plus the low 24 bits as six hex
  // digits; five-minute files are named by the decimal id.
  std::vector<KBar> bars(SeriesKind kind, StockId id) {
    BarSeries series(kind, id);
    char name[32];
    if (kind == SeriesKind::Day)
      std::snprintf(name, sizeof name, "day/%s%06X.day", id & 0x1000000 ? "sz" : "sh", id & 0xFFFFFF);
    else
      std::snprintf(name, sizeof name, "min5/%u.mn5", id);
    series.load((fs::path(options_.dataDir) / name).string(), id);
    return series.bars();
  }
  std::string data(const std::string& file) const { return (fs::path(options_.dataDir) / file).string(); }

  fs::path root_;
  ImportOptions options_;
  std::vector<std::pair<ImportMessageKind, std::string>> messages_;
};

TEST_F(MarketImportTest, DailyBarsMergeByDateAndFillTheMarketWideFiles) {
  // A folder that already holds two bars of 600000, one of which the import replaces.
  fs::create_directories(fs::path(options_.dataDir) / "day");
  // The 2024-01-03 bar (close 9.3) is the one the import replaces; the 2024-01-02 bar (close 9.2)
  // stays.
  const KBar held[] = {{day(2024, 1, 2), 9, 9.5f, 8.5f, 9.2f, 100, 920},
                       {day(2024, 1, 3), 9, 9.5f, 8.5f, 9.3f, 100, 930}};
  ASSERT_TRUE(writeWholeFile(data("day/sh600000.day"), held, sizeof held));

  const std::string file = input("daily.csv",
                                 "code,date,open,high,low,close,volume,amount\n"
                                 "600000,2024-01-03,10,10.5,9.8,10.2,1234,12340000\n"
                                 "sh600000,2024-01-04,10.2,10.6,10.1,10.4,1000,10400000\n"
                                 "000001.SZ,2024-01-04,8,8.2,7.9,8.1,500.4,4050000\n");
  // The rows name 600000 twice, once with an sh prefix, and 000001.SZ once: two stocks, three
  // bars.
  const ImportResult result = run({file});
  ASSERT_EQ(result.outcome, ImportOutcome::Written);
  EXPECT_EQ(importSummary(result), "imported 3 bars of 2 stocks (2 new in the code list), skipped 0 rows");
  EXPECT_EQ(messagesOf(ImportMessageKind::Note),
            std::vector<std::string>{file + ": daily bars, plain layout (volume in lots, amount in yuan)"});

  const std::vector<KBar> pufa = bars(SeriesKind::Day, kPufa);
  ASSERT_EQ(pufa.size(), 3u);
  EXPECT_FLOAT_EQ(pufa[0].close, 9.2f);
  EXPECT_FLOAT_EQ(pufa[1].close, 10.2f);
  EXPECT_FLOAT_EQ(pufa[1].amount, 12340.0f) << "yuan into thousands";
  EXPECT_EQ(pufa[2].time, day(2024, 1, 4));
  EXPECT_FLOAT_EQ(bars(SeriesKind::Day, kPingan)[0].volume, 500.0f) << "whole lots, as a download carries them";

  CodeList list(nullptr);
  ASSERT_TRUE(list.load(data("codelist.dat")));
  // With no names known, each stock is listed under its code and gets one warning.
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.nameOf(kPufa), "600000");
  EXPECT_EQ(list.dataEnd(), 1u) << "a new file's end";
  EXPECT_EQ(messagesOf(ImportMessageKind::Warning).size(), 2u) << "no names known";

  QuoteTable table;
  ASSERT_TRUE(table.load(data("reportprice.dat")));
  const auto row = table.rowOf(kPufa);
  ASSERT_TRUE(row);
  // The quote row comes from the newest bar: last is the 2024-01-04 close of 10.4, and
  // previousClose is the 2024-01-03 close of 10.2.
  EXPECT_EQ(row->time, day(2024, 1, 4));
  EXPECT_FLOAT_EQ(row->last, 10.4f);
  EXPECT_FLOAT_EQ(row->previousClose, 10.2f);
  EXPECT_FLOAT_EQ(row->high, 10.6f);
  EXPECT_FLOAT_EQ(table.rowOf(kPingan)->previousClose, 8.0f) << "a single bar: its open";
  EXPECT_EQ(table.lastTime(), day(2024, 1, 4)) << "its end is not before its newest row";

  // A second import names the stocks and moves every end on.
  const std::string names = input("names.csv", "代码,名称\n600000,浦发银行\nsz000001,平安银行\n");
  ASSERT_EQ(run({names}).outcome, ImportOutcome::Written);
  CodeList named(nullptr);
  ASSERT_TRUE(named.load(data("codelist.dat")));
  EXPECT_EQ(gbkToUtf8(named.nameOf(kPufa)), "浦发银行");
  EXPECT_EQ(named.dataEnd(), 2u) << "one past the old end";
  // The staging folder used while writing is gone after a successful run.
  EXPECT_FALSE(fs::exists(data(".import-staging")));
}

TEST_F(MarketImportTest, BadRowsAreNamedAndSkippedOrRefuseEverythingWhenStrict) {
  const std::string file = input("600000.csv",
                                 "date,open,high,low,close,volume,amount\n"
                                 "2024-01-02,10,10.5,9.8,10.2,1234,12340000\n"
                                 "2024-01-03,10,9.5,9.8,10.2,1234,12340000\n"
                                 "2024-01-04,0,10.5,9.8,10.2,1234,12340000\n"
                                 "2024-01-05,10,10.5,9.8,10.2,-1,12340000\n"
                                 "2024-13-05,10,10.5,9.8,10.2,1,12340000\n"
                                 "2024-01-08,10,10.5,9.8,x,1,12340000\n"
                                 "2024-01-09,10,10.5\n"
                                 "2024-01-10,10,10.5,9.8,10.2,1234,12340000\n");
  const std::vector<std::string> expected = {
      file + ":3: high 9.5 is below low 9.8", file + ":4: open \"0\" is not above 0",
      file + ":5: negative volume \"-1\"",    file + ":6: bad date \"2024-13-05\"",
      file + ":7: bad number \"x\" in close", file + ":8: 3 fields, fewer than the header's columns need",
  };
  options_.strict = true;
  ImportResult result = run({file});
  // In strict mode one bad row refuses the whole import, yet every bad row is still reported.
  EXPECT_EQ(result.outcome, ImportOutcome::Refused);
  EXPECT_EQ(messagesOf(ImportMessageKind::BadRow), expected);
  EXPECT_FALSE(fs::exists(options_.dataDir)) << "a folder made for the import goes again";

  options_.strict = false;
  options_.dryRun = true;
  result = run({file});
  // A dry run checks and counts but writes nothing.
  EXPECT_EQ(result.outcome, ImportOutcome::Checked);
  EXPECT_EQ(importSummary(result), "would import 2 bars of 1 stock (1 new in the code list), skipped 6 rows");
  EXPECT_FALSE(fs::exists(options_.dataDir));

  options_.dryRun = false;
  result = run({file});
  EXPECT_EQ(result.outcome, ImportOutcome::Written);
  EXPECT_EQ(result.counts.skippedRows, 6u);
  EXPECT_EQ(messagesOf(ImportMessageKind::BadRow), expected);
  EXPECT_EQ(bars(SeriesKind::Day, kPufa).size(), 2u);
}

TEST_F(MarketImportTest, RepeatedDatesKeepTheLastRowWithAWarning) {
  const std::string first = input("a.csv",
                                  "code,date,open,high,low,close,volume,amount\n"
                                  "600000,2024-01-02,10,10.5,9.8,10.1,1,1000\n"
                                  "600000,2024-01-02,10,10.5,9.8,10.2,1,1000\n");
  const std::string second = input("b.csv",
                                   "code,date,open,high,low,close,volume,amount\n"
                                   "600000,2024-01-02,10,10.5,9.8,10.3,1,1000\n");
  const ImportResult result = run({first, second});
  ASSERT_EQ(result.outcome, ImportOutcome::Written);
  EXPECT_EQ(result.counts.bars, 1u);
  // Two repeats, one within a.csv and one between the files, leave a single bar.
  EXPECT_EQ(result.counts.repeatedRows, 2u);
  EXPECT_EQ(result.counts.skippedRows, 0u);
  const auto warnings = messagesOf(ImportMessageKind::Warning);
  ASSERT_GE(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], first + ":3: warning: SH600000 2024-01-02 also at " + first + ":2: the last row wins");
  EXPECT_EQ(warnings[1], second + ":2: warning: SH600000 2024-01-02 also at " + first + ":3: the last row wins");
  EXPECT_FLOAT_EQ(bars(SeriesKind::Day, kPufa).at(0).close, 10.3f);
}

// Input read in many small batches is stored exactly as input read in one: daily rows
// of two stocks interleaved by date, one-minute rows whose days cross batches.
TEST_F(MarketImportTest, SmallBatchesStoreTheSameBytesAsOne) {
  // 28 days of two stocks in the tushare layout, which reads the amount in thousands.
  std::string daily = "ts_code,trade_date,open,high,low,close,vol,amount\n";
  for (int d = 1; d <= 28; ++d) {
    char date[16];
    std::snprintf(date, sizeof date, "202402%02d", d);
    for (const char* code : {"600000.SH", "000001.SZ"})
      daily += std::string(code) + "," + date + ",10,11,9,10." + std::to_string(d % 5) + ",1000,10500.5\n";
  }
  std::string minutes = "code,datetime,open,high,low,close,volume,amount\n";
  // 61 one-minute rows a day, 09:30 through 10:30, on two days.
  for (int d = 5; d <= 6; ++d)
    for (int m = 0; m <= 60; ++m) {
      const int minuteOfDay = 9 * 60 + 30 + m;
      char line[128];
      std::snprintf(line, sizeof line, "sh600000,2024-03-%02d %02d:%02d,10,10.2,9.9,%d.0%d,10,10000\n", d,
                    minuteOfDay / 60, minuteOfDay % 60, 10, m % 10);
      minutes += line;
    }
  const std::vector<std::string> files = {input("daily.csv", daily), input("minutes.csv", minutes)};
  ASSERT_EQ(run(files).outcome, ImportOutcome::Written);
  const testing::MarketFiles whole = testing::readMarketFiles(options_.dataDir);
  fs::remove_all(options_.dataDir);
  // Seven rows a batch splits both files, and the days within them, across many batches; the
  // stored files must match the single-batch run byte for byte.
  options_.batchRows = 7;
  const ImportResult batched = run(files);
  ASSERT_EQ(batched.outcome, ImportOutcome::Written);
  EXPECT_EQ(batched.counts.repeatedRows, 0u);
  EXPECT_EQ(testing::readMarketFiles(options_.dataDir), whole);
  EXPECT_EQ(bars(SeriesKind::Min5, kPufa).size(), 2u * 12);  // 09:35 .. 10:30 each day
  EXPECT_FLOAT_EQ(bars(SeriesKind::Min5, kPufa)[0].volume, 60) << "09:30 .. 09:35, six one-minute bars";
}

TEST_F(MarketImportTest, ExRightsPerShareOrPer10MergeWithTheStoredEvents) {
  fs::create_directories(options_.dataDir);
  ExRightsManager held;
  held.load(data("pwr.dat"));
  // The stored events are built through merge: two 32-bit words, the stock's header, then its
  // records (cash 0.5 in 2020 and 0.6 in 2021).
  ByteBuffer payload;
  payload.appendU32(1);
  payload.appendU32(2);
  const ExRightsHeader header = exRightsHeaderOf(kPufa);
  payload.append(header.data(), header.size());
  const ExRightsRecord old[] = {{day(2020, 6, 1), 0, 0, 0, 0.5f}, {day(2021, 6, 1), 0, 0, 0, 0.6f}};
  payload.append(old, sizeof old);
  held.merge(&payload);
  ASSERT_TRUE(held.save(data("pwr.dat")));

  const std::string perShare = input("perShare.csv",
                                     "code,date,bonus,conversion,rights,rights_price,cash\n"
                                     "600000,2021-06-01,0.1,0.2,,,0.3\n"
                                     "600000,2022-06-01,0,0,0,0,0\n");
  const std::string per10 = input("per10.csv",
                                  "代码,除权除息日,送股(每10股),配股(每10股),配股价,派息(每10股)\n"
                                  "000001,2023-06-01,3,1,8.5,2\n"
                                  "000001,2024-06-01,,1,,\n");
  const ImportResult result = run({perShare, per10});
  ASSERT_EQ(result.outcome, ImportOutcome::Written);
  // The all-zero 2022 row adds no event and the rights row without a price is rejected. That
  // leaves 2021 for 600000 and 2023 for 000001.
  EXPECT_EQ(result.counts.events, 2u);
  EXPECT_EQ(messagesOf(ImportMessageKind::BadRow),
            std::vector<std::string>{per10 + ":3: a rights issue without its price"});
  ExRightsManager merged;
  ASSERT_TRUE(merged.load(data("pwr.dat")));
  std::vector<ExRightsRecord> pufa, pingan;
  ASSERT_TRUE(merged.eventsOf(kPufa, pufa));
  ASSERT_EQ(pufa.size(), 2u);
  // The imported 2021 row replaces the stored one, so 600000 keeps two events: 2020 untouched and
  // 2021 with the new values.
  EXPECT_FLOAT_EQ(pufa[0].cashDividend, 0.5f);
  EXPECT_FLOAT_EQ(pufa[1].bonusShares, 0.3f) << "bonus and conversion shares together";
  EXPECT_FLOAT_EQ(pufa[1].cashDividend, 0.3f);
  ASSERT_TRUE(merged.eventsOf(kPingan, pingan));
  ASSERT_EQ(pingan.size(), 1u);
  // Per-10 columns are divided by 10: 3 bonus, 1 rights and 2 cash become 0.3, 0.1 and 0.2, while
  // the price 8.5 stays as it is.
  EXPECT_FLOAT_EQ(pingan[0].bonusShares, 0.3f);
  EXPECT_FLOAT_EQ(pingan[0].rightsShares, 0.1f);
  EXPECT_FLOAT_EQ(pingan[0].rightsPrice, 8.5f);
  EXPECT_FLOAT_EQ(pingan[0].cashDividend, 0.2f);
  EXPECT_EQ(merged.dataEnd(), 3u);
}

TEST_F(MarketImportTest, BlocksJoinTheirHeadingsAndReplaceTheirMembers) {
  // The input is GBK text, and its category column names the heading block.
  const std::string gbk = utf8ToGbk("板块,代码,类别\n银行,600000,行业\n银行,000001,行业\n新能源,300750,\n");
  const std::string file = input("blocks.csv", gbk);
  ASSERT_EQ(run({file}).outcome, ImportOutcome::Written);
  ASSERT_EQ(run({input("again.csv", "板块,代码,类别\n银行,601988,行业\n")}).outcome, ImportOutcome::Written);
  BlockManager blocks;
  ASSERT_TRUE(blocks.load(data("groups.blk")));
  const auto set = blocks.data();
  std::map<std::string, std::int32_t> ids;
  for (const BlockRecord& record : set->blocks) ids[gbkToUtf8(record.name)] = record.id;
  ASSERT_EQ(ids.size(), 4u);
  // Categories become headings numbered from 0x1000000, with their blocks after them; blocks with
  // no category go under the heading 导入板块 at 0x2000000.
  EXPECT_EQ(ids["行业"], 0x1000000);
  EXPECT_EQ(ids["银行"], 0x1000001);
  EXPECT_EQ(ids["导入板块"], 0x2000000);
  EXPECT_EQ(ids["新能源"], 0x2000001);
  std::vector<std::pair<StockId, std::int32_t>> members;
  for (const BlockMember& member : set->members) members.emplace_back(member.stock, member.block);
  // The second file replaces 银行's members with 601988 alone, so 600000 and 000001 are gone.
  EXPECT_EQ(members, (std::vector<std::pair<StockId, std::int32_t>>{{0x1300750, 0x2000001}, {0x601988, 0x1000001}}));
}

TEST_F(MarketImportTest, FilesThatCannotBeTakenStopTheWholeImport) {
  const std::string good =
      input("600000.csv", "date,open,high,low,close,volume,amount\n2024-01-02,10,10.5,9.8,10.2,1,1\n");
  const std::string unknown = input("odd.csv", "when,price\n2024-01-02,10\n");
  // One unrecognised header fails the whole run, the good file included, and nothing is written.
  EXPECT_EQ(run({good, unknown}).outcome, ImportOutcome::Failed);
  ASSERT_EQ(messagesOf(ImportMessageKind::Failure).size(), 1u);
  EXPECT_EQ(messagesOf(ImportMessageKind::Failure)[0].rfind(unknown + ":1: unrecognised header; expected", 0), 0u);
  EXPECT_FALSE(fs::exists(options_.dataDir));

  const std::string adjusted = input("bs.csv",
                                     "date,code,open,high,low,close,volume,amount,adjustflag\n"
                                     "2024-01-02,sh.600000,10,10.5,9.8,10.2,100,1000,3\n"
                                     "2024-01-03,sh.600000,10,10.5,9.8,10.2,100,1000,2\n");
  EXPECT_EQ(run({good, adjusted}).outcome, ImportOutcome::Failed);
  EXPECT_EQ(messagesOf(ImportMessageKind::Failure),
            std::vector<std::string>{adjusted + ":3: forward-adjusted prices (adjustflag 2): only traded prices can be "
                                                "stored, the client adjusts them itself; fetch the data with "
                                                "adjustflag=\"3\""});
  const std::string noCode = input("daily.csv", "date,open,high,low,close,volume,amount\n");
  // There is neither a code column nor a code in the name daily.csv, and the run fails without
  // creating the folder.
  EXPECT_EQ(run({noCode}).outcome, ImportOutcome::Failed);
  EXPECT_FALSE(fs::exists(options_.dataDir));
}

}  // namespace
}  // namespace ostrel
