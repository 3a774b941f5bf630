// ostrel-cli quote over a demo market synchronised from the reference server on loopback,
// and ostrel-cli find over a code list written here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "market/DataFile.h"
#include "market/QuoteTable.h"
#include "platform/LittleEndian.h"
#include "platform/TextCodec.h"
#include "support/DemoServerTest.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

testing::CommandRun runCli(const std::string& arguments) {
  // stderr is merged into output, so failure messages appear in the assertion text and are part of
  // every compared output.
  return testing::runCommand(std::string(OSTREL_CLI_PATH) + " " + arguments + " 2>&1");
}

// Splits on commas with getline, so a trailing empty field is dropped.
std::vector<std::vector<std::string>> csvLines(const std::string& output) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream fieldsIn(line);
    for (std::string field; std::getline(fieldsIn, field, ',');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// A market generated for the real today, served by the real clock.
class QuoteCommandTest : public DemoServerTest {
 protected:
  // The system clock is used, so the demo market is generated for the real today and the server
  // answers with live time.
  QuoteCommandTest() : DemoServerTest({.name = "cli-quote", .market = {30, 3, 0}, .clock = systemClock()}) {}
  std::string port() const { return std::to_string(server_->port()); }
};

TEST_F(QuoteCommandTest, PrintsTheCategoryRowsAsTheTableShowsThem) {
  const auto sync = runCli("sync --data-dir " + clientDir_ + " --port " + port());
  ASSERT_EQ(sync.exitCode, 0) << sync.output;
  // Nothing stored yet: only the download fills the table.
  const auto empty = runCli("quote --data-dir " + clientDir_ + " --category 6");
  ASSERT_EQ(empty.exitCode, 0) << empty.output;
  EXPECT_EQ(empty.output, "代码,名称,涨幅％,现价,涨跌,振幅％,昨收,今开,最高,最低,总量,总金额\n");

  // With --port the rows are downloaded first, stored in reportprice.dat and sorted by change,
  // largest first.
  const auto ranked = runCli("quote --data-dir " + clientDir_ + " --category 6 --sort 涨幅％ --port " + port());
  ASSERT_EQ(ranked.exitCode, 0) << ranked.output;
  const auto lines = csvLines(ranked.output);
  ASSERT_GT(lines.size(), 10u) << ranked.output;
  QuoteTable stored;
  ASSERT_TRUE(stored.load(clientDir_ + "/reportprice.dat"));
  double previous = 1e9;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 12u) << i;
    const StockId id = *parseStockCode(lines[i][0]);
    // 沪深A股: Shanghai 60, Shenzhen but for 39 (indices) and 20 (B shares).
    const std::string& code = lines[i][0];
    // Shanghai codes must start with 60. Shenzhen codes must not start with 39 or 20.
    EXPECT_TRUE(marketOf(id) == Market::SH ? code.starts_with("60") : !code.starts_with("39") && !code.starts_with("20"))
        << code;
    const auto row = stored.rowOf(id);
    ASSERT_TRUE(row) << lines[i][0];
    char previousClose[32];
    // The previous close column prints the stored value with two decimals.
    std::snprintf(previousClose, sizeof previousClose, "%.2f", row->previousClose);
    EXPECT_EQ(lines[i][6], previousClose);
    // "-" marks a row with no change. Such rows are skipped in the order check and do not reset
    // previous.
    if (lines[i][2] == "-") continue;
    EXPECT_LE(std::stod(lines[i][2]), previous) << lines[i][0];
    previous = std::stod(lines[i][2]);
  }
  // From the stored snapshot, ascending, the same rows in the reverse order of their values.
  const auto ascending = runCli("quote --data-dir " + clientDir_ + " --category 6 --sort 3 --ascending");
  // Only the row count is checked against the ranked run.
  EXPECT_EQ(csvLines(ascending.output).size(), lines.size());
  // "涨幅" without ％ names no column, so the command exits with 2.
  EXPECT_EQ(runCli("quote --data-dir " + clientDir_ + " --sort 涨幅").exitCode, 2);
}

TEST(FindCommand, ListsTheWizardsMatchesInOrder) {
  const fs::path dir = fs::temp_directory_path() / ("ostrel-cli-find-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // An 8-byte zero header, then per stock a 4-byte little-endian id and a name of exactly 10 GBK
  // bytes, padded with NULs.
  std::vector<std::uint8_t> file(8, 0);
  for (auto [id, name] : {std::pair<StockId, const char*>{0x1A0001, "上证指数"}, {0x601988, "中国银行"}, {0x1002001, "工银华"}}) {
    appendLE<std::uint32_t>(file, id);
    std::string gbk = utf8ToGbk(name);
    gbk.resize(10, '\0');
    file.insert(file.end(), gbk.begin(), gbk.end());
  }
  ASSERT_TRUE(writeWholeFile((dir / "codelist.dat").string(), file.data(), file.size()));
  // Letters are matched against the initials of each name and printed in upper case before it.
  const auto found = runCli("find --data-dir " + dir.string() + " ZGYH");
  EXPECT_EQ(found.exitCode, 0);
  EXPECT_EQ(found.output, "ZGYH 中国银行\tstock\t0x601988\n");
  // Lower-case input matches too. Both hits are listed, the shorter GYH first.
  EXPECT_EQ(runCli("find --data-dir " + dir.string() + " gyh").output,
            "GYH 工银华\tstock\t0x1002001\nZGYH 中国银行\tstock\t0x601988\n");
  // A number can also match a command entry that does not come from the code list.
  EXPECT_EQ(runCli("find --data-dir " + dir.string() + " 96").output, "96 日线\tcommand\t96\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ostrel
