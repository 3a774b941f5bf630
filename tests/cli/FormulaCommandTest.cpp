// ostrel-cli formula over a small data directory written by the test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "formula/FormulaCipher.h"
#include "formula/FormulaSetSource.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "market/MarketTime.h"
#include "market/Records.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using CliRun = testing::SplitRun;

// The arguments are appended to the command line unchanged, so callers put the formula text in
// quotes themselves. The result keeps the exit code, stdout and stderr apart (exitCode, out, err),
// so warnings can be checked separately from the table.
CliRun runFormulaCli(const std::string& arguments) {
  return testing::runCommandSplit(std::string(OSTREL_CLI_PATH) + " formula " + arguments);
}

using Table = std::vector<std::vector<std::string>>;

// Splits each line on every comma, with no quoting rules. Empty fields are kept, so an invalid
// value shows up as "". For example "a,,b" gives {"a", "", "b"}, and a line ending in a comma gets
// a trailing empty field.
Table parseCsv(const std::string& text) {
  Table rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each pass takes the text between start and the next comma, then moves start just past that
    // comma.
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    // The text after the last comma. It is empty when the line ends with a comma, which is how a
    // blank last column survives.
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// Each test gets a fresh data directory with empty day and min5 folders. The CLI reads bars from
// there through --data-dir.
class FormulaCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps concurrent test binaries apart. remove_all clears
    // anything an earlier run with the same id left behind.
    root_ = fs::temp_directory_path() / ("ostrel-cli-formula-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "day");
    fs::create_directories(root_ / "min5");
  }
  void TearDown() override { fs::remove_all(root_); }
  // Builds a new DataTree over root_ on each call, so file paths always come from the current
  // folder.
  DataTree tree() const { return DataTree(root_.string()); }

  // Daily bars of SH600000 from 2010-03-01 on, one per calendar day.
  void writeDaily(const std::vector<float>& closes) {
    // Every price comes from the close. A close of 10 gives open 9.9, high 10.2, low 9.7, volume
    // 1000 and amount 10000. Volume grows by one per bar so the bars are not all alike.
    std::vector<KBar> bars;
    for (std::size_t i = 0; i < closes.size(); ++i) {
      const float c = closes[i];
      // Each bar's time is market midnight plus i whole days, in seconds, narrowed to the 32-bit
      // time field of KBar.
      const auto time = static_cast<std::int32_t>(marketMidnight(2010, 3, 1) + static_cast<std::int64_t>(i) * 86400);
      bars.push_back(KBar{time, c * 0.99f, c * 1.02f, c * 0.97f, c, 1000.0f + static_cast<float>(i), c * 1000});
    }
    // Writes the bars' raw bytes, so the file has the in-memory layout of KBar. The ASSERT returns
    // from this void helper on failure, and the test then stops with a fatal failure.
    ASSERT_TRUE(writeWholeFile(tree().dayFile(kStock), bars.data(), bars.size() * sizeof(KBar)));
  }
  // The trailing space lets callers append more options directly. 600000 is the code whose hex id
  // is kStock.
  std::string base() const { return "--data-dir " + root_.string() + " --stock 600000 "; }

  // The six hex digits of this id read as the stock code 600000, the code base() passes.
  static constexpr StockId kStock = 0x600000;
  fs::path root_;
};

// M:= is an assignment and draws no column. AV is named. The two expressions without a name become
// #2 and #3, numbered by their place among the statements.
TEST_F(FormulaCommandTest, PrintsEveryDrawnLineWithDatesAndEmptyInvalidFields) {
  writeDaily({10, 11, 12, 13, 14.5f});
  // With N=3, MA(C,3) first has a value on the third bar: (10+11+12)/3 = 11. C>12 gives 0 there
  // because 12 is not greater than 12. STD(C,5) stays empty until the fifth bar.
  const CliRun run = runFormulaCli(base() + "--text \"M:=MA(C,N);AV:M;C>12;STD(C,5);\" --param N=3");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Table expected = {
      {"date", "AV", "#2", "#3"},
      {"20100301", "", "0", ""},
      {"20100302", "", "0", ""},
      {"20100303", "11", "0", ""},
      {"20100304", "12", "1", ""},
      // (12 + 13 + 14.5) / 3 and the sample deviation of 10, 11, 12, 13, 14.5 around 12.1.
      {"20100305", "13.166667", "1", "1.746425"},
  };
  // The whole table is compared, so an extra column, a missing row or a changed number format
  // fails here.
  EXPECT_EQ(parseCsv(run.out), expected);
}

// MA, STD and MACD against a plain double-precision computation of the textbook
// definitions over a random walk of 120 closes.
TEST_F(FormulaCommandTest, StandardIndicatorsAgreeWithAnIndependentComputation) {
  // A 32-bit linear congruential generator with a fixed seed makes the random walk identical on
  // every run.
  std::vector<float> closes;
  std::uint32_t seed = 12345;
  double price = 20;
  for (int i = 0; i < 120; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the multiply cannot overflow into undefined
    // behaviour.
    seed = seed * 1103515245u + 12345u;
    // (seed >> 16) % 2001 - 1000 lies in -1000..1000, so each step moves the price by at most ±4%
    // (1000 / 25000). The price is then rounded to cents.
    price *= 1 + (static_cast<double>((seed >> 16) % 2001) - 1000) / 25000.0;
    closes.push_back(static_cast<float>(std::round(price * 100) / 100));
  }
  writeDaily(closes);
  const CliRun run = runFormulaCli(base() + "--text \"MA10:MA(CLOSE,10);SD:STD(CLOSE,20);DIF:EMA(CLOSE,12)-EMA(CLOSE,26);"
                                            "DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;\"");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Table table = parseCsv(run.out);
  // One header row plus one row per close.
  ASSERT_EQ(table.size(), closes.size() + 1);
  ASSERT_EQ(table[0], (std::vector<std::string>{"date", "MA10", "SD", "DIF", "DEA", "MACD"}));

  const std::size_t n = closes.size();
  // The EMA weight is 2/(N+1): 2/13 for N=12, 2/27 for N=26 and 2/10 for DEA's N=9. Each series
  // starts at its own first value.
  std::vector<double> ema12(n), ema26(n), dif(n), dea(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double c = closes[i];
    ema12[i] = i == 0 ? c : ema12[i - 1] + 2.0 / 13 * (c - ema12[i - 1]);
    ema26[i] = i == 0 ? c : ema26[i - 1] + 2.0 / 27 * (c - ema26[i - 1]);
    dif[i] = ema12[i] - ema26[i];
    dea[i] = i == 0 ? dif[i] : dea[i - 1] + 2.0 / 10 * (dif[i] - dea[i - 1]);
  }
  // Row bar+1 skips the header. Column 1 is MA10, 2 is SD, 3 is DIF, 4 is DEA and 5 is MACD.
  auto field = [&](std::size_t bar, int column) { return std::stod(table[bar + 1][static_cast<std::size_t>(column)]); };
  for (std::size_t i = 0; i < n; ++i) {
    // A ten-bar average needs bars i-9..i, so indices 0 to 8 must be empty.
    if (i < 9) {
      EXPECT_EQ(table[i + 1][1], "") << i;
    } else {
      double mean = 0;
      for (std::size_t k = i - 9; k <= i; ++k) mean += closes[k];
      // The tolerance covers closes stored as float while the reference sums in double.
      EXPECT_NEAR(field(i, 1), mean / 10, 1e-4) << "MA10 at " << i;
    }
    // STD over 20 bars is first defined at index 19. It is the sample deviation, so squares are
    // divided by 19 (n-1), not 20.
    if (i < 19) {
      EXPECT_EQ(table[i + 1][2], "") << i;
    } else {
      double mean = 0, squares = 0;
      for (std::size_t k = i - 19; k <= i; ++k) mean += closes[k] / 20.0;
      for (std::size_t k = i - 19; k <= i; ++k) squares += (closes[k] - mean) * (closes[k] - mean);
      EXPECT_NEAR(field(i, 2), std::sqrt(squares / 19), 1e-4) << "STD at " << i;
    }
    // After the slow average has warmed up.
    if (i >= 35) {
      EXPECT_NEAR(field(i, 3), dif[i], 1e-4) << "DIF at " << i;
      EXPECT_NEAR(field(i, 4), dea[i], 1e-4) << "DEA at " << i;
      // MACD doubles DIF-DEA, so its allowed error is doubled too.
      EXPECT_NEAR(field(i, 5), 2 * (dif[i] - dea[i]), 2e-4) << "MACD at " << i;
    }
  }
}

TEST_F(FormulaCommandTest, NamedFormulaOfTheStoredSetWithAParameterChanged) {
  writeDaily({10, 11, 12, 13, 14, 15, 16, 17});
  std::string error;
  // The formula set comes from the source tree. It is stored the way a client holds it: an 8-byte
  // header, then the enciphered document.
  auto set = loadFormulaSet(OSTREL_SOURCE_DIR "/data/formulas", &error);
  ASSERT_TRUE(set) << error;
  std::vector<std::uint8_t> file(8, 0);
  file[4] = 1;  // begin 0, end 1
  // Enciphered with formulaKey(), the key the CLI uses to read formula.dat back.
  const auto document = encipherFormulaSet(*set, formulaKey());
  file.insert(file.end(), document.begin(), document.end());
  ASSERT_TRUE(writeWholeFile(tree().formulaPath(), file.data(), file.size()));

  // MA draws four averages; its first period, 5 by default, becomes 2.
  const CliRun named = runFormulaCli(base() + "--name MA --param M1=2");
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.err, "") << "a default formula draws no warning";
  const Table table = parseCsv(named.out);
  // Header plus one row for each of the 8 bars.
  ASSERT_EQ(table.size(), 9u);
  EXPECT_EQ(table[0], (std::vector<std::string>{"date", "MA1", "MA2", "MA3", "MA4"}));
  EXPECT_EQ(table[1], (std::vector<std::string>{"20100301", "", "", "", ""}));
  // With M1=2 the first average is defined from the second bar: (10+11)/2 = 10.5. On the last bar
  // it is (16+17)/2 = 16.5. The other three averages stay empty across all eight bars.
  EXPECT_EQ(table[2], (std::vector<std::string>{"20100302", "10.5", "", "", ""}));
  EXPECT_EQ(table[8], (std::vector<std::string>{"20100308", "16.5", "", "", ""}));

  // An unknown name fails, and the message must contain the name asked for.
  const CliRun missing = runFormulaCli(base() + "--name NO_SUCH_FORMULA");
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("NO_SUCH_FORMULA"), std::string::npos) << missing.err;
}

// A formula with pitfalls still runs as written and exits 0; stderr says what it computes.
TEST_F(FormulaCommandTest, WarningsGoToStandardErrorAndTheFormulaStillRuns) {
  writeDaily({10, 11, 12});
  // The unknown WMA passes C through, so X equals the close (12 on the third bar). The integer 1
  // turns 1+2.5 into the integer 3, as the last column shows.
  const CliRun run = runFormulaCli(base() + "--text \"X:WMA(C,10);Y:1+2.5;\"");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each warning names the source (TEXT) and the statement number, counting from 1.
  EXPECT_EQ(run.err,
            "warning: TEXT line 1: WMA is not a known function: the call passes its first argument through\n"
            "warning: TEXT line 2: the integer 1 left of + turns the real on its right into an integer "
            "(write 1.0 or put the real first)\n");
  const Table table = parseCsv(run.out);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[3], (std::vector<std::string>{"20100303", "12", "3"}));
}

TEST_F(FormulaCommandTest, FailuresExitNonZeroWithAClearMessage) {
  writeDaily({10, 11, 12});
  // Each case pairs extra arguments with a fragment the error message must contain: a call with a
  // missing argument, a parameter that is not a number, and a named formula with no formula.dat in
  // this folder.
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--text \"A:C;B:MA(C);\"", "Undefined"},
      {"--text \"A:C;\" --param N=abc", "NAME=NUMBER"},
      {"--name MA", "formula.dat"},  // no formula set stored
  };
  for (const auto& c : cases) {
    const CliRun run = runFormulaCli(base() + c.arguments);
    EXPECT_NE(run.exitCode, 0) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    // A failing run must print nothing on stdout, so no partial table reaches a pipe.
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  // Stock 600001 has no day file in this folder, and base() is not used because it would name
  // 600000.
  const CliRun noBars = runFormulaCli("--data-dir " + root_.string() + " --stock 600001 --text \"A:C;\"");
  EXPECT_NE(noBars.exitCode, 0);
  EXPECT_NE(noBars.err.find("no daily bars"), std::string::npos) << noBars.err;
}

TEST_F(FormulaCommandTest, MinutePeriodsCarryTheTimeOfDay) {
  writeDaily({10});
  const std::int64_t day = marketMidnight(2010, 3, 1);
  // The times are 9:35 and 9:40 as seconds past market midnight. Only the close differs between
  // the two bars.
  std::vector<KBar> bars = {KBar{static_cast<std::int32_t>(day + 9 * 3600 + 35 * 60), 10, 11, 9, 10.5f, 100, 1},
                            KBar{static_cast<std::int32_t>(day + 9 * 3600 + 40 * 60), 10, 11, 9, 10.25f, 100, 1}};
  ASSERT_TRUE(writeWholeFile(tree().min5File(kStock), bars.data(), bars.size() * sizeof(KBar)));
  // --period 1 reads the min5 file written above, not the daily one.
  const CliRun run = runFormulaCli(base() + "--period 1 --text \"X:C;\"");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // For minute periods the date column gains hour and minute digits, so the CSV ends in 0935 and
  // 0940.
  EXPECT_EQ(parseCsv(run.out), (Table{{"date", "X"}, {"201003010935", "10.5"}, {"201003010940", "10.25"}}));
}

}  // namespace
}  // namespace ostrel
