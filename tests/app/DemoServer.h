/*
 * Each test gets a demo market generated into a temporary directory named after the process and
 * the test, served on loopback by a QuoteServer, with an empty client directory beside it. SetUp
 * generates the market, takes the first Shanghai stock from the code list that is not an index as
 * stock_, and starts the server with its handlers on a clock fixed at now_. TearDown stops the
 * server before deleting the tree. Subclasses call SetUp first and return on HasFatalFailure,
 * since a failed assertion leaves server_ or stock_ unusable.
 */
#pragma once
// A generated demo market served on loopback by the reference server, with an empty
// client data directory beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "market/CodeList.h"
#include "market/MarketTime.h"
#include "server/quote/QuoteServer.h"
#include "server/demo/DemoMarket.h"
#include "server/formulas/FormulaHandler.h"
#include "server/handlers/DataHandlers.h"

namespace ostrel {

class DemoServerTest : public ::testing::Test {
 protected:
  // After the close of the generated day, so the whole session is served.
  const std::int64_t now_ = marketMidnight(2026, 12, 11) + 16 * 3600;

  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("ostrel-app-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run of the same test left under that name.
    std::filesystem::remove_all(root_);
    serverDir_ = (root_ / "server").string();
    clientDir_ = (root_ / "client").string();
    std::filesystem::create_directories(serverDir_);
    std::filesystem::create_directories(clientDir_);
    std::string error;
    ASSERT_TRUE(generateDemoMarket(DataTree(serverDir_), DemoOptions{12, 7, now_}, &error)) << error;
    CodeList list(nullptr);
    ASSERT_TRUE(list.load(DataTree(serverDir_).codeListPath()));
    // The loop ends at the first match because stock_ is then non-zero; with no such stock it
    // stays 0 and the assertion below fails.
    for (int i = 0; i < list.count() && stock_ == 0; ++i) {
      const StockId id = list.idAt(i);
      if (!list.isIndex(id) && marketOf(id) == Market::SH) stock_ = id;
    }
    ASSERT_NE(stock_, 0u);
    server_ = std::make_unique<QuoteServer>();
    // With the clock fixed at now_, the answers do not depend on the wall clock.
    installDataHandlers(*server_, DataTree(serverDir_), fixedClock(now_));
    installFormulaService(*server_, OSTREL_SOURCE_DIR "/data/formulas", "");
    ASSERT_TRUE(server_->start(0));
  }
  void TearDown() override {
    // The server is stopped before the files it serves are removed.
    server_.reset();
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  std::string serverDir_, clientDir_;
  StockId stock_ = 0;
  std::unique_ptr<QuoteServer> server_;
};

}  // namespace ostrel
