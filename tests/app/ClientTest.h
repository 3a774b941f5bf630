#pragma once
// The desktop client over the demo market on loopback: an empty client data directory as
// the data root, the start-up window run to its end, and the main frame over the store it
// leaves. Everything the client made is torn down in its own order after each test.
#include <QTest>

#include "app/ContentPanel.h"
#include "app/MainFrame.h"
#include "app/StartupDialog.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "market/UserStockList.h"
#include "market/ClientDataTree.h"
#include "net/QuoteService.h"
#include "platform/SessionValues.h"
#include "support/DemoServerTest.h"
#include "support/QtTestApp.h"
#include "views/common/ChartSettings.h"

namespace ostrel {

class ClientTest : public DemoServerTest {
 protected:
  using DemoServerTest::DemoServerTest;
  void SetUp() override {
    DemoServerTest::SetUp();
    if (HasFatalFailure()) return;
    ensureTestApp();
    setClientDataRoot(clientDir_);
    ASSERT_TRUE(clientDataTree().ensureDirectories());
    setQuoteServerHost("127.0.0.1");
    ChartSettings::destroy();
    UserStockList::destroy();  // read again from this test's data directory
  }
  void TearDown() override {
    if (window_) window_->stopJobs();
    window_.reset();
    stopStartupThread(startup_);
    QuoteService::destroy();
    MarketDataStore::destroy();
    ChartSettings::destroy();
    UserStockList::destroy();
    DemoServerTest::TearDown();
  }
  // Runs the start-up window to its end; lastText gets the last step's text.
  bool startUp(std::uint16_t port, QString* lastText = nullptr) {
    StartupDialog dialog({port});
    dialog.begin();
    dialog.exec();
    if (lastText) *lastText = dialog.longText();
    if (dialog.succeeded()) {
      EXPECT_EQ(dialog.progress(), 100);
    }
    startup_ = dialog.takeThread();
    return dialog.succeeded();
  }
  MainFrame& openWindow() {
    FrameServices services;
    services.chart.engine = &engine_;
    services.chart.library = formulaLibrary();
    services.chart.paneConfigPath = clientDataTree().paneLayoutPath();
    services.source = QuoteService::instance();
    services.quotes = QuoteService::instance();
    window_ = std::make_unique<MainFrame>(*MarketDataStore::instance(), services);
    window_->show();
    return *window_;
  }

  FormulaEngine engine_;
  std::unique_ptr<StartupThread> startup_;
  std::unique_ptr<MainFrame> window_;
};

}  // namespace ostrel
