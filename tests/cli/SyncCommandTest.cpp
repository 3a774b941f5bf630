// ostrel-cli sync against the reference server on loopback.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/MarketTime.h"
#include "support/DemoServerTest.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using RunResult = testing::CommandRun;

// Runs the CLI binary at OSTREL_CLI_PATH with stderr merged into stdout, so `output` holds
// progress lines and error messages alike.
RunResult runCli(const std::string& arguments) {
  return testing::runCommand(std::string(OSTREL_CLI_PATH) + " " + arguments + " 2>&1");
}

// Reads the file whole, or gives "<absent>" when readWholeFile yields nothing, so before-and-after
// comparisons still work when a file was never written.
std::string contents(const std::string& path) {
  auto bytes = readWholeFile(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
}

// The server keeps the real clock; the client is told the market's today.
class SyncCommandTest : public DemoServerTest {
 protected:
  // The fixture's server runs on systemClock(), while each client run gets its own `--now`.
  SyncCommandTest() : DemoServerTest({.name = "cli-sync", .clock = systemClock()}) {}
  // Takes the port from the live server, or from `port_` once `server_` has been reset. An offline
  // run therefore still targets the port the server had.
  std::string syncArguments(const std::string& dir) {
    return "sync --data-dir " + dir + " --host 127.0.0.1 --port " + std::to_string(server_ ? server_->port() : port_) +
           " --now " + std::to_string(now_) + " --stocks SH" + codeText(stock_);
  }
  std::string client(const std::string& name) { return clientDir_ + "/" + name; }

  // Stays 0 until a test copies the server's port here just before destroying the server.
  std::uint16_t port_ = 0;
};

TEST_F(SyncCommandTest, FillsAnEmptyDirectoryThenFetchesOnlyWhatIsNew) {
  RunResult first = runCli(syncArguments(clientDir_));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(first.output.find("[ 40%] 加载股票代码列表..."), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("[100%] 加载除权数据......"), std::string::npos);
  for (const char* file : {"codelist.dat", "finance.fin", "pwr.dat", "groups.blk", "formula.dat"})
    EXPECT_TRUE(fs::exists(client(file))) << file << "\n" << first.output;
  const std::string code = codeText(stock_);
  // The daily file must hold more than 100 whole KBar records, not just a header.
  EXPECT_GT(fs::file_size(client("day/sh" + code + ".day")), 100u * sizeof(KBar));
  EXPECT_GT(fs::file_size(client("min5/" + std::to_string(stock_) + ".mn5")), 0u);

  // A second sync into the filled directory is expected to report zero new daily and five-minute
  // bars.
  RunResult second = runCli(syncArguments(clientDir_));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_NE(second.output.find("daily bars (+0)"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("five-minute bars (+0)"), std::string::npos) << second.output;

  // With the server gone the stored files stay as they were and the run fails.
  const std::string codeList = contents(client("codelist.dat"));
  const std::string bars = contents(client("day/sh" + code + ".day"));
  // The port must be saved before `reset()`, because afterwards `syncArguments` can only read
  // `port_`.
  port_ = server_->port();
  server_.reset();
  RunResult offline = runCli(syncArguments(clientDir_));
  EXPECT_NE(offline.exitCode, 0) << offline.output;
  EXPECT_EQ(contents(client("codelist.dat")), codeList);
  EXPECT_EQ(contents(client("day/sh" + code + ".day")), bars);
}

TEST_F(SyncCommandTest, NoServerAndNoCodeListFailsClearly) {
  port_ = server_->port();
  server_.reset();
  RunResult result = runCli(syncArguments(clientDir_));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("code list could not be loaded"), std::string::npos) << result.output;
  // A malformed `--stocks` value is expected to exit with 2, unlike the 1 of a sync that could not
  // load the code list.
  EXPECT_EQ(runCli("sync --data-dir " + clientDir_ + " --stocks 12345X").exitCode, 2);
}

TEST(DumpCommand, PrintsFilesAndReportsDamage) {
  // The process id in the name keeps parallel test processes out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("ostrel-cli-dump-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Eight zero bytes come before the single entry. The dump is expected to print code 0x600000
  // with name ABC as "SH600000 ABC".
  std::string list(8, '\0');
  CodeListEntry entry{0x600000, {'A', 'B', 'C'}};
  list.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  ASSERT_TRUE(writeWholeFile((dir / "codelist.dat").string(), list.data(), list.size()));
  RunResult good = runCli("dump " + (dir / "codelist.dat").string());
  EXPECT_EQ(good.exitCode, 0);
  EXPECT_NE(good.output.find("SH600000 ABC"), std::string::npos) << good.output;

  // The second bar's time of 50 comes before the first's 100, and the three bytes of "xyz" make no
  // whole KBar. Both faults must be reported with exit code 1, while a file name the dump does not
  // know gives 2.
  KBar bars[2] = {{100, 1, 2, 0.5f, 1.5f, 10, 10}, {50, 1, 2, 0.5f, 1.5f, 10, 10}};
  std::string day(reinterpret_cast<const char*>(bars), sizeof bars);
  day += "xyz";
  ASSERT_TRUE(writeWholeFile((dir / "sh600000.day").string(), day.data(), day.size()));
  RunResult damaged = runCli("dump " + (dir / "sh600000.day").string());
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.output.find("3 trailing bytes"), std::string::npos) << damaged.output;
  EXPECT_NE(damaged.output.find("out of order"), std::string::npos);
  EXPECT_EQ(runCli("dump " + (dir / "unknown.bin").string()).exitCode, 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ostrel
