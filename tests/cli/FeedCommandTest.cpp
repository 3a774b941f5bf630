// ostrel-cli feed against a server's feed port on loopback: the demo market's own day
// replayed as snapshot rows into a server made from the same history serves what the
// demo server serves, and bad rows and a bad token are refused while the feed goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "market/MarketTime.h"
#include "market/QuoteTable.h"
#include "server/demo/DemoMarket.h"
#include "market/import/FeedRow.h"
#include "server/feed/FeedServer.h"
#include "server/handlers/DataHandlers.h"
#include "market/SessionQuote.h"
#include "server/quote/QuoteServer.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using CliRun = testing::SplitRun;

CliRun runCli(const std::string& arguments) {
  return testing::runCommandSplit(std::string(OSTREL_CLI_PATH) + " " + arguments);
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(writeWholeFile(path.string(), text.data(), text.size()));
}

std::string code(StockId id) { return marketLettersText(id) + codeText(id); }

std::string feedRow(const QuoteSnapshot& s) {
  std::string line;
  appendFeedRow(line, s);
  return line;
}

std::vector<KBar> barsOn(const std::string& path, std::int64_t day) {
  std::vector<KBar> bars = readRecordFile<KBar>(path).value_or(std::vector<KBar>{});
  std::erase_if(bars, [day](const KBar& bar) { return dateKey(bar.time) != dateKey(day); });
  return bars;
}

class FeedCommandTest : public ::testing::Test {
 protected:
  const std::int64_t day_ = marketMidnight(2026, 12, 11);

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-cli-feed-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    writeText(root_ / "token", "s3cret-feed-token\n");
    writeText(root_ / "wrong-token", "guess\n");
  }
  void TearDown() override {
    feed_.reset();
    servers_.clear();
    fs::remove_all(root_);
  }

  // A feed port on loopback over folder.
  std::string startFeed(const std::string& folder) {
    feed_ = std::make_unique<FeedServer>(DataTree(folder), "s3cret-feed-token");
    std::string error;
    EXPECT_TRUE(feed_->start(0, "127.0.0.1", error)) << error;
    return "127.0.0.1:" + std::to_string(feed_->port());
  }
  CliRun feed(const std::string& server, const fs::path& rows, const char* token = "token") {
    return runCli("feed --server " + server + " --token-file " + (root_ / token).string() + " " + rows.string());
  }
  // A quote server over folder whose clock reads clock_.
  int startQuoteServer(const std::string& folder) {
    auto server = std::make_unique<QuoteServer>();
    installDataHandlers(*server, DataTree(folder), [this] { return clock_.load(); });
    EXPECT_TRUE(server->start(0));
    servers_.push_back(std::move(server));
    return servers_.back()->port();
  }
  // What a client synced from the quote server at port holds of the stocks.
  void syncClient(const std::string& client, int port, const std::string& stocks) {
    const std::string at = " --data-dir " + client + " --host 127.0.0.1 --port " + std::to_string(port);
    const CliRun sync = runCli("sync" + at + " --now " + std::to_string(clock_.load()) + " --stocks " + stocks);
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    const CliRun quote = runCli("quote" + at);
    ASSERT_EQ(quote.exitCode, 0) << quote.err;
  }

  fs::path root_;
  std::atomic<std::int64_t> clock_{0};
  std::unique_ptr<FeedServer> feed_;
  std::vector<std::unique_ptr<QuoteServer>> servers_;
};

// The demo's day of a few stocks, sent as the snapshots a poller would have seen after
// each of its ticks, into a server holding only the days before: half the session first,
// compared while the session runs, then the rest, compared after the close.
TEST_F(FeedCommandTest, AFedDayServesWhatTheDemoServes) {
  const std::string demo = (root_ / "demo").string();
  std::string error;
  ASSERT_TRUE(generateDemoMarket(DataTree(demo), DemoOptions{12, 7, day_ + 16 * 3600}, &error)) << error;
  CodeList list(nullptr);
  ASSERT_TRUE(list.load(DataTree(demo).codeListPath()));
  std::vector<StockId> stocks;
  for (int i = 0; i < list.count() && stocks.size() < 3; ++i) {
    const StockId id = list.idAt(i);
    const bool shenzhen = (id & 0x1000000) != 0;
    if (codeText(id).starts_with(shenzhen ? "00" : "60")) stocks.push_back(id);  // no index
  }
  ASSERT_EQ(stocks.size(), 3u);

  // The history up to the day before, exported and imported into an empty folder.
  const std::string fed = (root_ / "fed").string();
  std::string imports;
  for (StockId id : stocks) {
    for (const char* period : {"6", "1"}) {
      const CliRun exported = runCli("export --data-dir " + demo + " --stock " + code(id) + " --period " + period);
      ASSERT_EQ(exported.exitCode, 0) << exported.err;
      std::istringstream lines(exported.out);
      std::string kept, line;
      while (std::getline(lines, line))
        if (line.find("2026-12-11") == std::string::npos) kept += line + "\n";
      const fs::path file = root_ / "csv" / (code(id) + "-" + period + ".csv");
      writeText(file, kept);
      imports += " " + file.string();
    }
  }
  const CliRun imported = runCli("import --data-dir " + fed + imports);
  ASSERT_EQ(imported.exitCode, 0) << imported.err;

  // The rows of the day: after each tick, the quote the demo server serves at that tick;
  // the stocks interleaved in time, as a poller sends them.
  const std::int64_t midSession = day_ + 10 * 3600 + 30 * 60;
  std::vector<QuoteSnapshot> rows;
  std::string stockList;
  for (StockId id : stocks) {
    TickFile file;
    ASSERT_EQ(readTickFile(DataTree(demo).tickFile(id), file), FileState::Read);
    ASSERT_FALSE(file.ticks.empty());
    SessionQuote quote(file.snapshot);
    std::string exported = feedCsvHeader();
    for (const TickRecord& tick : file.ticks) {
      quote.take(tick);
      const bool last = &tick == &file.ticks.back() && file.snapshot.time == tick.time;
      rows.push_back(last ? file.snapshot : quote.snapshot(tick.time));
      exported += feedRow(rows.back());
    }
    if (file.snapshot.time != file.ticks.back().time) {
      rows.push_back(file.snapshot);
      exported += feedRow(rows.back());
    }
    // export --ticks writes the same rows: a recorded day can be fed as it is here.
    const CliRun ticks = runCli("export --ticks --data-dir " + demo + " --stock " + code(id));
    ASSERT_EQ(ticks.exitCode, 0) << ticks.err;
    EXPECT_EQ(ticks.out, exported);
    stockList += (stockList.empty() ? "" : ",") + code(id);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const QuoteSnapshot& a, const QuoteSnapshot& b) { return a.time < b.time; });
  std::string morning = feedCsvHeader(), rest = feedCsvHeader();
  for (const QuoteSnapshot& row : rows) (row.time <= midSession ? morning : rest) += feedRow(row);
  rest += "close\n";
  writeText(root_ / "morning.csv", morning);
  writeText(root_ / "rest.csv", rest);

  const std::string feedPort = startFeed(fed);
  const int demoPort = startQuoteServer(demo), fedPort = startQuoteServer(fed);
  const auto compareClients = [&](const char* when, bool closed) {
    const std::string fromDemo = (root_ / (std::string("client-demo-") + when)).string();
    const std::string fromFeed = (root_ / (std::string("client-fed-") + when)).string();
    syncClient(fromDemo, demoPort, stockList);
    syncClient(fromFeed, fedPort, stockList);
    const DataTree a(fromDemo), b(fromFeed);
    QuoteTable demoTable, fedTable;
    ASSERT_TRUE(demoTable.load(a.quoteTablePath()));
    ASSERT_TRUE(fedTable.load(b.quoteTablePath()));
    for (StockId id : stocks) {
      SCOPED_TRACE(std::string(when) + " " + code(id));
      EXPECT_EQ(readWholeFile(a.tickFile(id)), readWholeFile(b.tickFile(id)));
      const auto demoRow = demoTable.rowOf(id), fedRow = fedTable.rowOf(id);
      ASSERT_TRUE(demoRow && fedRow);
      EXPECT_EQ(std::memcmp(&*demoRow, &*fedRow, sizeof(QuoteTableRow)), 0);
      const auto demoMin5 = barsOn(a.min5File(id), day_), fedMin5 = barsOn(b.min5File(id), day_);
      ASSERT_EQ(demoMin5.size(), fedMin5.size());
      // The demo draws its bars from a 3-second grid that carries the last price into a
      // bar before its first trade, so its bar opens at the price carried in and its high
      // and low include it; a snapshot stream's bar opens at its first trade. All else
      // is equal.
      for (std::size_t i = 0; i < demoMin5.size(); ++i) {
        SCOPED_TRACE(i);
        const KBar &expected = demoMin5[i], &got = fedMin5[i];
        EXPECT_EQ(expected.time, got.time);
        EXPECT_EQ(expected.close, got.close);
        EXPECT_EQ(expected.volume, got.volume);
        EXPECT_NEAR(expected.amount, got.amount, expected.amount * 1e-6);
        if (i == 0 || expected.open != demoMin5[i - 1].close) EXPECT_EQ(expected.open, got.open);
        EXPECT_EQ(expected.high, std::max(got.high, expected.open));
        EXPECT_EQ(expected.low, std::min(got.low, expected.open));
      }
      const auto demoDay = barsOn(a.dayFile(id), day_), fedDay = barsOn(b.dayFile(id), day_);
      ASSERT_EQ(demoDay.size(), closed ? 1u : 0u);
      ASSERT_EQ(fedDay.size(), demoDay.size());
      if (closed) EXPECT_EQ(std::memcmp(&demoDay[0], &fedDay[0], sizeof(KBar)), 0);
    }
  };

  clock_ = midSession;
  const CliRun first = feed(feedPort, root_ / "morning.csv");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  compareClients("morning", false);

  const CliRun second = feed(feedPort, root_ / "rest.csv");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  clock_ = day_ + 16 * 3600;
  compareClients("evening", true);
}

// Each bad row is named with its line and changes nothing; the rows around it are
// stored, a peer without the token is turned away, and the feed goes on.
TEST_F(FeedCommandTest, RefusesBadRowsAndGoesOn) {
  const std::string folder = (root_ / "served").string();
  writeText(root_ / "in" / "600000.csv",
            "date,open,high,low,close,volume,amount\n2026-12-09,10,10.5,9.5,10.2,1000,1020000\n"
            "2026-12-10,10.2,10.6,10,10.4,1200,1250000\n");
  ASSERT_EQ(runCli("import --data-dir " + folder + " " + (root_ / "in" / "600000.csv").string()).exitCode, 0);
  const std::string server = startFeed(folder);
  const std::string book = ",10.49,10.48,10.47,10.46,10.45,5,6,7,8,9,10.5,10.51,10.52,10.53,10.54,4,3,2,1,1\n";
  const std::string header = feedCsvHeader();
  writeText(root_ / "day.csv",
            header +                                                                   // line 1
                "600000,2026-12-11 09:30:03,10.5,10.4,10.5,10.4,10.4,100,1050000" + book +  // 2: taken
                "600000,2026-12-11 09:30:00,10.5,10.4,10.5,10.4,10.4,120,1260000" + book +  // 3: older
                "600000,2026-12-11 09:30:06,10.5,10.4,10.5,10.4,10.4,90,1270000" + book +   // 4: volume down
                "600000,2026-12-11 09:30:06,10.5,10.4,10.5,10.4,10.4,110,1000000" + book +  // 5: amount down
                "600000,2026-12-11 09:30:06,ten,10.4,10.5,10.4,10.4,110,1300000" + book +   // 6: malformed
                "600999,2026-12-11 09:30:06,10.5,10.4,10.5,10.4,10.4,110,1300000" + book +  // 7: unknown
                "600000,2026-12-11 25:30:06,10.5,10.4,10.5,10.4,10.4,110,1300000" + book +  // 8: bad time
                "600000,2026-12-11 09:30:09,10.6,10.4,10.6,10.4,10.4,150,1580000" + book);  // 9: taken
  const CliRun run = feed(server, root_ / "day.csv");
  EXPECT_EQ(run.exitCode, 2) << run.err;
  const std::string file = (root_ / "day.csv").string();
  for (const std::string expected :
       {file + ":3: older than the last snapshot", file + ":4: volume goes down from 100 to 90",
        file + ":5: amount goes down from 1050000 to 1000000", file + ":6: not a number in last: ten",
        file + ":7: unknown code SH600999", file + ":8: not a time"})
    EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 6) << run.err;

  const DataTree tree(folder);
  TickFile ticks;
  ASSERT_EQ(readTickFile(tree.tickFile(0x600000), ticks), FileState::Read);
  ASSERT_EQ(ticks.ticks.size(), 2u);
  EXPECT_FLOAT_EQ(ticks.ticks[1].volume, 150);
  EXPECT_FLOAT_EQ(ticks.ticks[1].amount, 1580);
  EXPECT_FLOAT_EQ(ticks.snapshot.bidPrice[4], 10.45f);
  const auto storedTicks = readWholeFile(tree.tickFile(0x600000));

  // A wrong token: refused and closed, nothing stored.
  writeText(root_ / "later.csv", header + "600000,2026-12-11 09:31:00,10.7,10.4,10.7,10.4,10.4,200,2120000" + book);
  const CliRun intruder = feed(server, root_ / "later.csv", "wrong-token");
  EXPECT_EQ(intruder.exitCode, 1);
  EXPECT_NE(intruder.err.find("refused the token"), std::string::npos) << intruder.err;
  EXPECT_EQ(readWholeFile(tree.tickFile(0x600000)), storedTicks);

  // Nothing listening: a connection failure.
  const CliRun nowhere = runCli("feed --server 127.0.0.1:1 --token-file " + (root_ / "token").string() + " " +
                                (root_ / "later.csv").string());
  EXPECT_EQ(nowhere.exitCode, 1);
  EXPECT_NE(nowhere.err.find("cannot connect to 127.0.0.1:1"), std::string::npos) << nowhere.err;

  // The feed goes on; closing the day writes its daily bar and five-minute bars.
  writeText(root_ / "close.csv", header + "600000,2026-12-11 09:31:00,10.7,10.4,10.7,10.4,10.4,200,2120000" + book +
                                     "close\n");
  const CliRun closing = feed(server, root_ / "close.csv");
  ASSERT_EQ(closing.exitCode, 0) << closing.err;
  const auto days = readRecordFile<KBar>(tree.dayFile(0x600000)).value_or(std::vector<KBar>{});
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[2].time, day_);
  EXPECT_FLOAT_EQ(days[2].close, 10.7f);
  EXPECT_FLOAT_EQ(days[2].volume, 200);
  EXPECT_FLOAT_EQ(days[2].amount, 2120);
  const auto min5 = barsOn(tree.min5File(0x600000), day_);
  // The day's 48 bars: the traded one, then the last price carried without volume.
  ASSERT_EQ(min5.size(), 48u);
  EXPECT_EQ(min5[0].time, day_ + 9 * 3600 + 35 * 60);
  EXPECT_FLOAT_EQ(min5[0].high, 10.7f);
  EXPECT_FLOAT_EQ(min5[0].volume, 200);
  EXPECT_EQ(min5[47].time, day_ + 15 * 3600);
  EXPECT_FLOAT_EQ(min5[47].close, 10.7f);
  EXPECT_FLOAT_EQ(min5[47].volume, 0);

  // After the close, a changed snapshot of the day is refused.
  writeText(root_ / "after.csv", header + "600000,2026-12-11 09:32:00,10.8,10.4,10.8,10.4,10.4,210,2230000" + book);
  const CliRun after = feed(server, root_ / "after.csv");
  EXPECT_EQ(after.exitCode, 2);
  EXPECT_NE(after.err.find(":2: the day of 600000 is closed"), std::string::npos) << after.err;
}

}  // namespace
}  // namespace ostrel
