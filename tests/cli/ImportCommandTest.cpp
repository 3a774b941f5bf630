// ostrel-cli import and export over real folders: the round trip of a demo market, the
// three exports users have, bad rows in a large file, a killed import, and a running
// server that serves what was imported into its folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "../market/MarketFiles.h"
#include "market/BarSeries.h"
#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "market/MarketTime.h"
#include "market/QuoteTable.h"
#include "server/demo/DemoMarket.h"
#include "server/formulas/FormulaHandler.h"
#include "server/handlers/DataHandlers.h"
#include "server/quote/QuoteServer.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using CliRun = testing::SplitRun;

// Everything after the binary path is passed as given. stdout and stderr come back separately.
CliRun runCli(const std::string& arguments) {
  return testing::runCommandSplit(std::string(OSTREL_CLI_PATH) + " " + arguments);
}

// Creates missing parent folders first. The ASSERT only returns from this helper, so the caller's
// test continues after a failed write but is already marked failed.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(writeWholeFile(path.string(), text.data(), text.size()));
}

// Bit 0x1000000 picks the sz or sh prefix, and the low 24 bits print as six hex digits. So
// 0x600000 gives day/sh600000.day and 0x1000001 gives day/sz000001.day.
std::string dayName(StockId id) {
  char name[32];
  std::snprintf(name, sizeof name, "day/%s%06X.day", id & 0x1000000 ? "sz" : "sh", id & 0xFFFFFF);
  return name;
}

// The folder's files, leaving out the staging folder a killed import leaves behind.
testing::MarketFiles folderFiles(const fs::path& root) {
  testing::MarketFiles files = testing::readMarketFiles(root);
  // Drops every entry whose relative path starts with the staging folder's name, including files
  // inside it.
  std::erase_if(files, [](const auto& entry) { return entry.first.starts_with(".import-staging"); });
  return files;
}

class ImportCommandTest : public ::testing::Test {
 protected:
  // After the close of the generated day, so the whole session is served.
  const std::int64_t now_ = marketMidnight(2026, 12, 11) + 16 * 3600;

  void SetUp() override {
    // The process id and the test name give each test its own folder, so tests in one binary never
    // share files.
    root_ = fs::temp_directory_path() / ("ostrel-cli-import-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // The server is stopped before its folder is removed, so it never serves from deleted files.
    server_.reset();
    fs::remove_all(root_);
  }

  // Generates the demo market under root_/demo at now_. EXPECT rather than ASSERT lets this helper
  // still return the folder.
  std::string demo() {
    const std::string dir = (root_ / "demo").string();
    std::string error;
    EXPECT_TRUE(generateDemoMarket(DataTree(dir), DemoOptions{12, 7, now_}, &error)) << error;
    return dir;
  }
  // Reads the stock ids in the order they appear in the folder's codelist.dat. If loading fails
  // the list is empty after the failed expectation.
  std::vector<StockId> stocksOf(const std::string& dir) {
    CodeList list(nullptr);
    EXPECT_TRUE(list.load(dir + "/codelist.dat"));
    std::vector<StockId> ids;
    for (int i = 0; i < list.count(); ++i) ids.push_back(list.idAt(i));
    return ids;
  }
  // Market letters plus the six-digit code. This string is used both as --stock and as the CSV
  // file name.
  std::string code(StockId id) { return marketLettersText(id) + codeText(id); }

  fs::path root_;
  std::unique_ptr<QuoteServer> server_;
};

TEST_F(ImportCommandTest, ExportThenImportGivesTheSameBarFiles) {
  const std::string source = demo();
  const fs::path csv = root_ / "csv";
  std::vector<std::string> files;
  for (StockId id : stocksOf(source)) {
    // The two periods whose files land in day/ and min5/.
    for (const char* period : {"6", "1"}) {
      const CliRun exported = runCli("export --data-dir " + source + " --stock " + code(id) + " --period " + period);
      ASSERT_EQ(exported.exitCode, 0) << exported.err;
      const fs::path file = csv / (code(id) + "-" + period + ".csv");
      writeText(file, exported.out);
      files.push_back(file.string());
    }
  }
  const std::string target = (root_ / "imported").string();
  std::string arguments = "import --data-dir " + target;
  for (const auto& file : files) arguments += " " + file;
  const CliRun imported = runCli(arguments);
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  // The summary must report no skipped rows, so every exported row was read back.
  EXPECT_NE(imported.out.find("skipped 0 rows"), std::string::npos) << imported.out;

  const testing::MarketFiles before = testing::readMarketFiles(source);
  const testing::MarketFiles after = testing::readMarketFiles(target);
  std::size_t compared = 0;
  for (const auto& [path, bytes] : before) {
    // Only bar files are compared. Other files the demo writes, such as the code list and quote
    // table, are not part of the round trip.
    if (!path.starts_with("day/") && !path.starts_with("min5/")) continue;
    ASSERT_TRUE(after.count(path)) << path;
    EXPECT_TRUE(after.at(path) == bytes) << path;
    ++compared;
  }
  // Each stock has one day file and one min5 file. The count therefore shows that every bar file
  // of the source was checked.
  EXPECT_EQ(compared, 2 * stocksOf(source).size());
}

// The same bars as akshare, baostock and tushare write them, each with its own units,
// dates and code forms.
TEST_F(ImportCommandTest, TheThreeExportsStoreTheSameBytes) {
  const std::string source = demo();
  StockId id = 0;
  // Takes the first stock in the code list that is not an index.
  for (StockId stock : stocksOf(source))
    if (id == 0 && !isIndex(stock)) id = stock;
  BarSeries series(SeriesKind::Day, id);
  ASSERT_TRUE(series.load(source + "/" + dayName(id), id));
  const std::vector<KBar> bars = series.bars();
  ASSERT_GT(bars.size(), 100u);
  const std::string six = codeText(id);
  // The same market bit as dayName decides the code form: bare six digits for akshare, sh.600000
  // style for baostock, 600000.SH style for tushare.
  const std::string lower = id & 0x1000000 ? "sz" : "sh";
  const std::string upper = id & 0x1000000 ? "SZ" : "SH";
  std::ostringstream akshare, baostock, tushare;
  akshare << "日期,股票代码,开盘,收盘,最高,最低,成交量,成交额,振幅,涨跌幅,涨跌额,换手率\n";
  baostock << "date,code,open,high,low,close,preclose,volume,amount,adjustflag,turn,tradestatus,pctChg,isST\n";
  tushare << "ts_code,trade_date,open,high,low,close,pre_close,change,pct_chg,vol,amount\n";
  for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {  // tushare and the others in any order
    const std::tm tm = marketTime(bar->time);
    char iso[32], compact[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::snprintf(compact, sizeof compact, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    char prices[128];
    std::snprintf(prices, sizeof prices, "%.3f,%.3f,%.3f,%.3f", bar->open, bar->high, bar->low, bar->close);
    char akPrices[128];
    // akshare orders its prices open, close, high, low, as its header says. The other two use
    // open, high, low, close.
    std::snprintf(akPrices, sizeof akPrices, "%.3f,%.3f,%.3f,%.3f", bar->open, bar->close, bar->high, bar->low);
    // lots and thousands are the stored volume and amount. baostock writes volume times 100,
    // akshare and baostock write amount times 1000, and tushare writes both unchanged. The
    // importer has to undo each scaling to get back the same bytes.
    const double lots = bar->volume, thousands = bar->amount;
    char line[512];
    // The constant columns after the bar values fill fields the importer does not compare here.
    std::snprintf(line, sizeof line, "%s,%s,%s,%.0f,%.2f,1.0,0.5,0.1,0.3\n", iso, six.c_str(), akPrices, lots,
                  thousands * 1000);
    akshare << line;
    std::snprintf(line, sizeof line, "%s,%s.%s,%s,1.0,%.0f,%.4f,3,0.3,1,0.5,0\n", iso, lower.c_str(), six.c_str(),
                  prices, lots * 100, thousands * 1000);
    baostock << line;
    std::snprintf(line, sizeof line, "%s.%s,%s,%s,1.0,0.1,0.5,%.2f,%.3f\n", six.c_str(), upper.c_str(), compact, prices,
                  lots, thousands);
    tushare << line;
  }
  std::map<std::string, std::vector<std::uint8_t>> stored;
  for (const auto& [name, text] : {std::pair{"akshare", akshare.str()}, std::pair{"baostock", baostock.str()},
                                   std::pair{"tushare", tushare.str()}}) {
    const fs::path file = root_ / "csv" / (std::string(name) + ".csv");
    writeText(file, text);
    const std::string target = (root_ / name).string();
    const CliRun run = runCli("import --data-dir " + target + " " + file.string());
    ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
    // A missing file becomes an empty vector, so the comparison below fails instead of
    // dereferencing nothing.
    stored[name] = readWholeFile(target + "/" + dayName(id)).value_or(std::vector<std::uint8_t>{});
  }
  const auto original = readWholeFile(source + "/" + dayName(id));
  EXPECT_TRUE(stored["akshare"] == *original);
  EXPECT_TRUE(stored["baostock"] == *original);
  EXPECT_TRUE(stored["tushare"] == *original);

  // Adjusted prices are refused and nothing is written.
  std::string adjusted = baostock.str();
  // ",3,0.3,1," is the adjustflag 3 followed by turn and tradestatus in baostock rows. Only its
  // first occurrence is changed, so one adjusted row is enough to refuse the whole file.
  const std::size_t flag = adjusted.find(",3,0.3,1,");
  adjusted.replace(flag, 3, ",2,");
  writeText(root_ / "csv" / "adjusted.csv", adjusted);
  const CliRun refused =
      runCli("import --data-dir " + (root_ / "adjusted").string() + " " + (root_ / "csv" / "adjusted.csv").string());
  // Exit code 1 for a refused file, not the 2 that bad rows give below.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("forward-adjusted prices (adjustflag 2): only traded prices can be stored"),
            std::string::npos)
      << refused.err;
  // The target folder is not even created.
  EXPECT_FALSE(fs::exists(root_ / "adjusted"));
}

// 300 stocks of 400 days each, one row broken half-way.
std::string largeFile(std::size_t* badLine) {
  std::string text = "code,date,open,high,low,close,volume,amount\n";
  std::size_t line = 1;
  for (int stock = 0; stock < 300; ++stock) {
    char code[16];
    // Codes 600000 to 600299. The dates run over 400 consecutive calendar days, weekends included.
    std::snprintf(code, sizeof code, "%06d", 600000 + stock);
    for (int d = 0; d < 400; ++d) {
      const std::int64_t t = marketMidnight(2020, 1, 1) + d * 86400LL;
      const std::tm tm = marketTime(t);
      char row[160];
      ++line;
      const bool bad = stock == 150 && d == 200;
      if (bad) *badLine = line;
      // The bad row has "ten" in the high column. Every other row has high 10.8, close 10.0 to
      // 10.7 following d % 8, volume 1000+d and amount 10000+d.
      std::snprintf(row, sizeof row, "%s,%04d-%02d-%02d,10,%s,9.5,10.%d,%d,%d\n", code, tm.tm_year + 1900,
                    tm.tm_mon + 1, tm.tm_mday, bad ? "ten" : "10.8", d % 8, 1000 + d, 10000 + d);
      text += row;
    }
  }
  return text;
}

TEST_F(ImportCommandTest, ABadRowInALargeFileIsNamedAndStrictWritesNothing) {
  const std::string folder = demo();
  std::size_t badLine = 0;
  const fs::path file = root_ / "large.csv";
  writeText(file, largeFile(&badLine));
  const testing::MarketFiles before = folderFiles(folder);

  // --strict stops at the first bad row with exit code 2 and a file:line message naming the value
  // and column.
  const CliRun strict = runCli("import --strict --data-dir " + folder + " " + file.string());
  EXPECT_EQ(strict.exitCode, 2);
  EXPECT_NE(strict.err.find(file.string() + ":" + std::to_string(badLine) + ": bad number \"ten\" in high"),
            std::string::npos)
      << strict.err;
  // Compared with readMarketFiles, not folderFiles, so a staging folder left behind would also
  // fail this.
  EXPECT_TRUE(testing::readMarketFiles(folder) == before) << "the folder is byte for byte as it was";

  // Without --strict the exit code is still 2, but the good rows are stored: 300*400 - 1 = 119999
  // bars.
  const CliRun lenient = runCli("import --data-dir " + folder + " " + file.string());
  EXPECT_EQ(lenient.exitCode, 2);
  EXPECT_NE(lenient.err.find(file.string() + ":" + std::to_string(badLine) + ": "), std::string::npos);
  EXPECT_NE(lenient.out.find("imported 119999 bars of 300 stocks"), std::string::npos) << lenient.out;
  EXPECT_NE(lenient.out.find("skipped 1 row"), std::string::npos) << lenient.out;
  // Stock 600150 is the one that lost a row, so it must still hold at least 399 of its 400 bars.
  BarSeries series(SeriesKind::Day, 0x600150);
  ASSERT_TRUE(series.load(folder + "/day/sh600150.day", 0x600150));
  EXPECT_GE(series.count(), 399);
}

// An import killed at any moment leaves every file with its old bytes or its new ones;
// the next import clears what the killed one left.
TEST_F(ImportCommandTest, AKilledImportLeavesEveryFileOldOrNew) {
  const std::string folder = demo();
  std::size_t badLine = 0;
  const fs::path file = root_ / "large.csv";
  writeText(file, largeFile(&badLine));
  const testing::MarketFiles before = folderFiles(folder);
  // A full import into a copy gives the new bytes of every file. It exits 2 because of the bad
  // row.
  const std::string copy = (root_ / "finished").string();
  fs::copy(folder, copy, fs::copy_options::recursive);
  ASSERT_EQ(runCli("import --data-dir " + copy + " " + file.string()).exitCode, 2);
  const testing::MarketFiles fresh = folderFiles(copy);

  const std::string pristine = (root_ / "pristine").string();
  fs::copy(folder, pristine, fs::copy_options::recursive);

  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    // Each round starts from the old folder: an import that finished before its kill
    // would otherwise be the base of the next, whose files are then neither old nor new.
    fs::remove_all(folder);
    fs::copy(pristine, folder, fs::copy_options::recursive);
    // The child sends stdout and stderr to /dev/null and becomes the CLI. _exit(127) only runs if
    // execl fails, and it skips the parent's exit handlers and test framework state.
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(OSTREL_CLI_PATH, OSTREL_CLI_PATH, "import", "--data-dir", folder.c_str(), file.c_str(), nullptr);
      _exit(127);
    }
    // A delay of 50 to 1500 ms from a seeded generator kills the import at different points while
    // keeping the points the same between runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1500)(random)));
    // SIGKILL cannot be caught, so the import gets no chance to clean up.
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child so each round starts with no process still writing to the folder.
    waitpid(child, &status, 0);
    // Lists each path whose bytes match neither the folder before the import nor the finished
    // import.
    const auto bad = testing::filesNeitherOldNorNew(before, folderFiles(folder), fresh);
    EXPECT_TRUE(bad.empty()) << "round " << round << ": " << (bad.empty() ? "" : bad.front());
  }
  // Exit code 2 again comes from the bad row in the file.
  ASSERT_EQ(runCli("import --data-dir " + folder + " " + file.string()).exitCode, 2);
  EXPECT_FALSE(fs::exists(folder + "/.import-staging"));
}

// A server serving a folder takes what is imported into it without a restart: a client
// synced before and after sees the new bars, names and quote rows.
TEST_F(ImportCommandTest, ARunningServerServesImportedBars) {
  const std::string served = (root_ / "served").string();
  const std::string client = (root_ / "client").string();
  const std::int64_t now = marketMidnight(2024, 2, 1) + 16 * 3600;
  // Rows for days firstDay onward of one month. Each close is base + d*0.01, so days 2 to 11 give
  // 10.02 to 10.11. The rows carry no code, so the two stocks differ only in their file names.
  auto bars = [](int firstDay, int days, double base) {
    std::string text = "日期,开盘,收盘,最高,最低,成交量,成交额\n";
    for (int d = firstDay; d < firstDay + days; ++d) {
      char row[128];
      const double close = base + d * 0.01;
      std::snprintf(row, sizeof row, "2024-01-%02d,%.2f,%.2f,%.2f,%.2f,%d,%d\n", d, base, close, close + 0.5,
                    base - 0.5, 1000 + d, 100000 + d);
      text += row;
    }
    return text;
  };
  writeText(root_ / "in" / "600000.csv", bars(2, 10, 10.0));
  // The names file sets the stock's name.
  writeText(root_ / "in" / "names.csv", "code,name\n600000,浦发银行\n");
  ASSERT_EQ(runCli("import --data-dir " + served + " " + (root_ / "in" / "600000.csv").string() + " " +
                   (root_ / "in" / "names.csv").string())
                .exitCode,
            0);

  server_ = std::make_unique<QuoteServer>();
  // The fixed clock makes the server answer as of now, after the close of the last imported day.
  installDataHandlers(*server_, DataTree(served), fixedClock(now));
  installFormulaService(*server_, OSTREL_SOURCE_DIR "/data/formulas", "");
  // Port 0 lets the system pick a free port, read back through port().
  ASSERT_TRUE(server_->start(0));
  // --now and --stocks make the client sync the same two stocks as of the same time on every run.
  const std::string sync = "sync --data-dir " + client + " --host 127.0.0.1 --port " + std::to_string(server_->port()) +
                           " --now " + std::to_string(now) + " --stocks SH600000,SZ000001";
  // Prints CLOSE from the client folder, skips the header and keeps what follows the first comma
  // of each row.
  auto closes = [&](const std::string& stock) {
    const CliRun run = runCli("formula --data-dir " + client + " --stock " + stock + " --text CLOSE");
    std::vector<std::string> values;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) values.push_back(line.substr(line.find(',') + 1));
    return values;
  };
  // The exit code is not checked here. The closes read from the client folder show whether the
  // sync worked.
  runCli(sync);
  EXPECT_EQ(closes("600000"), (std::vector<std::string>{"10.02", "10.03", "10.04", "10.05", "10.06", "10.07", "10.08",
                                                        "10.09", "10.1", "10.11"}));

  // Later days and a new stock while the server runs.
  writeText(root_ / "in" / "more" / "600000.csv", bars(12, 3, 10.0));
  writeText(root_ / "in" / "more" / "sz000001.csv", bars(2, 2, 8.0));
  ASSERT_EQ(runCli("import --data-dir " + served + " " + (root_ / "in" / "more" / "600000.csv").string() + " " +
                   (root_ / "in" / "more" / "sz000001.csv").string())
                .exitCode,
            0);
  const CliRun second = runCli(sync);
  // 13 bars are the 10 first imported plus the 3 new ones.
  EXPECT_NE(second.out.find("SH600000: 13 daily bars (+3)"), std::string::npos) << second.out << second.err;
  EXPECT_EQ(closes("600000").back(), "10.14");
  EXPECT_EQ(closes("000001"), (std::vector<std::string>{"8.02", "8.03"}));
  CodeList list(nullptr);
  ASSERT_TRUE(list.load(client + "/codelist.dat"));
  EXPECT_EQ(list.count(), 2);
  const CliRun quote =
      runCli("quote --data-dir " + client + " --host 127.0.0.1 --port " + std::to_string(server_->port()));
  ASSERT_EQ(quote.exitCode, 0) << quote.err;
  QuoteTable table;
  ASSERT_TRUE(table.load(client + "/reportprice.dat"));
  ASSERT_TRUE(table.rowOf(0x1000001));
  // last is the newest close, 8.03.
  EXPECT_FLOAT_EQ(table.rowOf(0x1000001)->last, 8.03f);
  // The previous close is the close of the bar before the newest one: day 13, 10.13.
  EXPECT_FLOAT_EQ(table.rowOf(0x600000)->previousClose, 10.13f);
}

}  // namespace
}  // namespace ostrel
