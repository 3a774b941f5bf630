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
#include "server/quote/QuoteServer.h"
#include "server/demo/DemoMarket.h"
#include "server/formulas/FormulaHandler.h"
#include "server/handlers/DataHandlers.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using RunResult = testing::CommandRun;

RunResult runCli(const std::string& arguments) {
  return testing::runCommand(std::string(OSTREL_CLI_PATH) + " " + arguments + " 2>&1");
}

std::string contents(const std::string& path) {
  auto bytes = readWholeFile(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
}

class SyncCommandTest : public ::testing::Test {
 protected:
  // After the close of the generated day, so the whole session is served.
  const std::int64_t now_ = marketMidnight(2026, 12, 11) + 16 * 3600;

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-cli-sync-" + std::to_string(getpid()));
    fs::remove_all(root_);
    serverDir_ = (root_ / "server").string();
    clientDir_ = (root_ / "client").string();
    fs::create_directories(serverDir_);
    std::string error;
    ASSERT_TRUE(generateDemoMarket(DataTree(serverDir_), DemoOptions{12, 7, now_}, &error)) << error;
    CodeList list(nullptr);
    ASSERT_TRUE(list.load(serverDir_ + "/codelist.dat"));
    for (int i = 0; i < list.count() && stock_.empty(); ++i) {
      const StockId id = list.idAt(i);
      if (!list.isIndex(id) && marketOf(id) == Market::SH) stock_ = "SH" + codeText(id);
    }
    ASSERT_FALSE(stock_.empty());
    startServer();
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(root_);
  }
  void startServer() {
    server_ = std::make_unique<QuoteServer>();
    installDataHandlers(*server_, DataTree(serverDir_));
    installFormulaService(*server_, OSTREL_SOURCE_DIR "/data/formulas", "");
    ASSERT_TRUE(server_->start(0));
  }
  std::string syncArguments(const std::string& dir) {
    return "sync --data-dir " + dir + " --host 127.0.0.1 --port " + std::to_string(server_ ? server_->port() : port_) +
           " --now " + std::to_string(now_) + " --stocks " + stock_;
  }
  std::string client(const std::string& name) { return clientDir_ + "/" + name; }

  fs::path root_;
  std::string serverDir_, clientDir_, stock_;
  std::unique_ptr<QuoteServer> server_;
  std::uint16_t port_ = 0;
};

TEST_F(SyncCommandTest, FillsAnEmptyDirectoryThenFetchesOnlyWhatIsNew) {
  RunResult first = runCli(syncArguments(clientDir_));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(first.output.find("[ 40%] 加载股票代码列表..."), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("[100%] 加载除权数据......"), std::string::npos);
  for (const char* file : {"codelist.dat", "finance.fin", "pwr.dat", "groups.blk", "formula.dat"})
    EXPECT_TRUE(fs::exists(client(file))) << file << "\n" << first.output;
  const std::string code = stock_.substr(2);
  EXPECT_GT(fs::file_size(client("day/sh" + code + ".day")), 100u * sizeof(KBar));
  EXPECT_GT(fs::file_size(client("min5/" + std::to_string(*parseStockCode(stock_)) + ".mn5")), 0u);

  RunResult second = runCli(syncArguments(clientDir_));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_NE(second.output.find("daily bars (+0)"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("five-minute bars (+0)"), std::string::npos) << second.output;

  // With the server gone the stored files stay as they were and the run fails.
  const std::string codeList = contents(client("codelist.dat"));
  const std::string bars = contents(client("day/sh" + code + ".day"));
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
  EXPECT_EQ(runCli("sync --data-dir " + clientDir_ + " --stocks 12345X").exitCode, 2);
}

TEST(DumpCommand, PrintsFilesAndReportsDamage) {
  const fs::path dir = fs::temp_directory_path() / ("ostrel-cli-dump-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string list(8, '\0');
  CodeListEntry entry{0x600000, {'A', 'B', 'C'}};
  list.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  ASSERT_TRUE(writeWholeFile((dir / "codelist.dat").string(), list.data(), list.size()));
  RunResult good = runCli("dump " + (dir / "codelist.dat").string());
  EXPECT_EQ(good.exitCode, 0);
  EXPECT_NE(good.output.find("SH600000 ABC"), std::string::npos) << good.output;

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
