/*
 * Fixture steps run in this order: generate the configured market, make the client folder, pick a
 * stock, then start a quote server over the market. Tests can call `startServer()` again to get a
 * fresh server over the same data.
 */
#include "support/DemoServerTest.h"

#include "market/CodeList.h"
#include "market/DataTree.h"
#include "server/formulas/FormulaHandler.h"
#include "server/handlers/DataHandlers.h"

namespace ostrel {

void DemoServerTest::SetUp() {
  market_ = std::make_unique<testing::DemoMarketFolder>(served_.name, served_.market);
  ASSERT_TRUE(market_->generated());
  root_ = market_->root();
  serverDir_ = market_->dir();
  clientDir_ = (root_ / "client").string();
  std::filesystem::create_directories(clientDir_);
  CodeList list(nullptr);
  ASSERT_TRUE(list.load(serverDir_ + "/codelist.dat"));
  // Takes the first id in the code list that is not an index and belongs to Shanghai; the loop
  // stops once `stock_` is set.
  for (int i = 0; i < list.count() && stock_ == 0; ++i) {
    const StockId id = list.idAt(i);
    if (!list.isIndex(id) && marketOf(id) == Market::SH) stock_ = id;
  }
  ASSERT_NE(stock_, 0u);
  startServer();
}

void DemoServerTest::TearDown() {
  // The server goes before the market folder it serves from is removed.
  server_.reset();
  market_.reset();
}

void DemoServerTest::startServer() {
  // The running server is destroyed before its replacement is built.
  server_.reset();
  server_ = std::make_unique<QuoteServer>();
  installDataHandlers(*server_, DataTree(serverDir_), served_.clock);
  if (served_.formulas) installFormulaService(*server_, OSTREL_SOURCE_DIR "/data/formulas", "");
  ASSERT_TRUE(server_->start(0));
}

}  // namespace ostrel
