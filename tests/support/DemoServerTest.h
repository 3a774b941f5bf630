#pragma once
// A demo market served on loopback by the reference quote server (its data handlers and,
// unless a test leaves it out, the formula service), an empty client folder beside it and
// a Shanghai stock of the market to ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "market/StockId.h"
#include "server/demo/DemoMarket.h"
#include "server/handlers/ServerClock.h"
#include "server/quote/QuoteServer.h"
#include "support/DemoMarketFolder.h"

namespace ostrel {

class DemoServerTest : public ::testing::Test {
 protected:
  struct Served {
    std::string name = "app";
    DemoOptions market{12, 7, testing::afterDemoClose()};
    ServerClock clock = fixedClock(testing::afterDemoClose());
    bool formulas = true;
  };

  DemoServerTest() : DemoServerTest(Served{}) {}
  explicit DemoServerTest(Served served) : now_(served.market.now), served_(std::move(served)) {}

  void SetUp() override;
  void TearDown() override;
  // A quote server over the market on a free loopback port, in place of the one running.
  void startServer();

  // The market's today, 0 when it is the real one.
  const std::int64_t now_;
  std::filesystem::path root_;
  std::string serverDir_, clientDir_;
  StockId stock_ = 0;
  std::unique_ptr<QuoteServer> server_;

 private:
  Served served_;
  std::unique_ptr<testing::DemoMarketFolder> market_;
};

}  // namespace ostrel
