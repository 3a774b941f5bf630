// ostrel-cli ranking and screen against the reference server's computed answers over a
// generated market served on loopback: the gainers the window would show are the largest
// changes of the served quote table, and every stock of the 抄底王 pool shows the CDW
// signal when ostrel-cli formula runs CDW on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "formula/FormulaCipher.h"
#include "formula/FormulaSetSource.h"
#include "market/DataFile.h"
#include "net/HttpClient.h"
#include "server/analysis/MarketSnapshot.h"
#include "server/handlers/LiveQuoteRows.h"
#include "server/marketweb/MarketEndpoints.h"
#include "support/DemoMarketFolder.h"
#include "support/LoopbackWeb.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

// Shared by the generated market, the server clock and the formula file, so every part answers as
// of the same time.
const std::int64_t kNow = testing::afterDemoClose();
const std::string kFormulaDir = OSTREL_SOURCE_DIR "/data/formulas";

using Table = std::vector<std::vector<std::string>>;

// getline drops a trailing empty field: "a," gives {"a"}. Callers therefore check a row's size
// before reading a column.
Table parseCsv(const std::string& text, char separator = ',') {
  Table rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string f; std::getline(parts, f, separator);) fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

class MarketWebLoopback : public ::testing::Test {
 protected:
  // The market and formula.dat are created once for the whole suite. Only the server is rebuilt
  // for each test.
  static void SetUpTestSuite() {
    market_ = std::make_unique<testing::DemoMarketFolder>("market-web", DemoOptions{160, 1, kNow});
    ASSERT_TRUE(market_->generated());
    dir_ = market_->dir();
    // The stored formula set, as a synchronised client holds it.
    std::string error;
    auto set = loadFormulaSet(kFormulaDir, &error);
    ASSERT_TRUE(set) << error;
    std::vector<std::uint8_t> file(8, 0);
    file[4] = 1;
    const auto document = encipherFormulaSet(*set, formulaKey());
    file.insert(file.end(), document.begin(), document.end());
    ASSERT_TRUE(writeWholeFile(dir_ + "/formula.dat", file.data(), file.size()));
  }
  static void TearDownTestSuite() { market_.reset(); }

  void SetUp() override {
    WebRegistry registry;
    // The endpoints serve this folder with the fixed clock, and formulas from the source tree.
    installMarketEndpoints(registry, DataTree(dir_), fixedClock(kNow), kFormulaDir);
    server_ = testing::LoopbackWeb::serve(std::move(registry));
    ASSERT_TRUE(server_);
    base_ = server_->base();
  }

  testing::CommandRun cli(const std::string& arguments) {
    // stderr is discarded, so output holds only the table on stdout.
    return testing::runCommand(std::string(OSTREL_CLI_PATH) + " " + arguments + " 2>/dev/null");
  }

  static std::unique_ptr<testing::DemoMarketFolder> market_;
  static std::string dir_;
  std::unique_ptr<testing::LoopbackWeb> server_;
  std::string base_;
};
std::unique_ptr<testing::DemoMarketFolder> MarketWebLoopback::market_;
std::string MarketWebLoopback::dir_;

TEST_F(MarketWebLoopback, GainersAreTheFiftyLargestChangesOfTheServedQuoteTable) {
  auto table = readQuoteTableFile(dir_ + "/reportprice.dat");
  ASSERT_TRUE(table);
  std::vector<std::pair<double, StockId>> changes;
  // Keeps A shares that traded and have a positive previous close. Change is in percent: a
  // previous close of 10 and a last price of 10.5 give 5.
  for (const QuoteTableRow& row : table->rows)
    if (isAShare(row.id) && row.last > 0 && row.volume > 0 && row.previousClose > 0)
      changes.emplace_back((static_cast<double>(row.last) - row.previousClose) / row.previousClose * 100.0, row.id);
  // Sorts by change, largest first. Equal changes go by lower id, so the order is fixed and can be
  // compared row by row.
  std::sort(changes.begin(), changes.end(),
            [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });

  const auto run = cli("ranking --web " + base_ + " --command 4047");
  ASSERT_EQ(run.exitCode, 0);
  const Table rows = parseCsv(run.output);
  // Header plus fifty ranked rows.
  ASSERT_EQ(rows.size(), 51u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"序号", "股票代码", "股票名称", "最新价格", "成交量", "涨幅"}));
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(rows[i + 1][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i + 1][1], codeText(changes[i].second)) << i;
    char change[32];
    // Rounded through float with %.02f, so the expected text rounds the same way as the served
    // table.
    std::snprintf(change, sizeof change, "%.02f", static_cast<float>(changes[i].first));
    EXPECT_EQ(rows[i + 1][5], change) << i;
  }

  // Limited to Shanghai, ranks still start at 1 and every code starts with 6.
  const Table shanghai = parseCsv(cli("ranking --web " + base_ + " --command 4047 --market sh").output);
  ASSERT_GT(shanghai.size(), 1u);
  for (std::size_t i = 1; i < shanghai.size(); ++i) {
    EXPECT_EQ(shanghai[i][0], std::to_string(i));
    EXPECT_EQ(shanghai[i][1].front(), '6') << shanghai[i][1];
  }
  const Table control = parseCsv(cli("ranking --web " + base_ + " --command 4181").output);
  ASSERT_EQ(control.size(), 51u);
  EXPECT_EQ(control[0][0], "排名");
}

TEST_F(MarketWebLoopback, EveryStockOfTheBottomPickerPoolShowsTheCdwSignal) {
  HttpClient client;
  ByteBuffer body;
  ASSERT_TRUE(client.httpDownload(base_ + "ostrel/stockpool/pool_for_tech.php?id=3&u=demo", body));
  // The pool is tab-separated with four fields per line: field 1 is the stock code and field 3 a
  // date with dashes.
  const Table lines = parseCsv(std::string(reinterpret_cast<const char*>(body.data()), body.size()), '\t');
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 4u);
    const auto run = cli("formula --data-dir " + dir_ + " --stock " + line[1] + " --name CDW");
    ASSERT_EQ(run.exitCode, 0) << line[1];
    const Table csv = parseCsv(run.output);
    ASSERT_GT(csv.size(), 1u);
    // CDW draws one unnamed line, so its column is #1.
    ASSERT_EQ(csv[0][1], "#1");
    std::string date = line[3];
    // Removing the dashes gives the eight-digit form of the CSV's date column.
    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    bool shown = false;
    for (const auto& row : csv)
      if (row[0] == date) shown = row.size() > 1 && !row[1].empty() && std::stod(row[1]) != 0;
    EXPECT_TRUE(shown) << line[1] << " on " << date;
  }

  // The local screen with the same formula and line lists them too, on the same dates (it
  // screens every stock, the pool only the A shares).
  const Table screened = parseCsv(cli("screen --data-dir " + dir_ + " --name CDW --within 5").output);
  for (const auto& line : lines) {
    std::string date = line[3];
    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    // A screen row holds the code in field 0 and the date in field 2.
    const bool listed = std::any_of(screened.begin(), screened.end(),
                                    [&](const auto& row) { return row[0] == line[1] && row[2] == date; });
    EXPECT_TRUE(listed) << line[1];
  }
}

}  // namespace
}  // namespace ostrel
