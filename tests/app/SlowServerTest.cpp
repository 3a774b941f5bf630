// The login window under a slow service: every reply of the web side and of the quote
// server comes 2 s late (a delaying proxy in front of each), and the UI thread still
// serves its events all along: the longest gap between the ticks of a UI timer stays far
// below the delay, so the window never waits on the network.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/LoginDialog.h"
#include "market/ClientDataTree.h"
#include "market/MarketDataStore.h"
#include "net/QuoteService.h"
#include "platform/SessionValues.h"
#include "support/DelayingProxy.h"
#include "support/DemoServerTest.h"
#include "support/LoopbackWeb.h"
#include "support/QtTestApp.h"
#include "support/UiLiveness.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kReplyDelay = 2000ms;
// Well below the delay, well above what a loaded machine adds to a 50 ms timer.
constexpr qint64 kLongestGapMs = 1000;

class SlowLoginTest : public DemoServerTest {
 protected:
  void SetUp() override {
    DemoServerTest::SetUp();
    if (HasFatalFailure()) return;
    ensureTestApp();
    setClientDataRoot(clientDir_);
    ASSERT_TRUE(clientDataTree().ensureDirectories());
    setServiceNow(0);
    WebSettings settings;
    settings.dataDir = serverDir_;
    settings.clock = fixedClock(now_);
    settings.latestVersion = kProgramVersion;
    settings.quoteServerAddress = "127.0.0.1";
    web_ = testing::LoopbackWeb::serveWebSide(settings);
    ASSERT_TRUE(web_);
    slowWeb_ = std::make_unique<testing::DelayingProxy>(web_->port(), kReplyDelay);
    slowQuotes_ = std::make_unique<testing::DelayingProxy>(server_->port(), kReplyDelay);
    ASSERT_TRUE(slowWeb_->start());
    ASSERT_TRUE(slowQuotes_->start());
  }
  void TearDown() override {
    slowWeb_.reset();
    slowQuotes_.reset();
    web_.reset();
    stopStartupThread(startup_);
    QuoteService::destroy();
    MarketDataStore::destroy();
    DemoServerTest::TearDown();
  }

  HttpClient http_{true};
  std::unique_ptr<StartupThread> startup_;
  std::unique_ptr<testing::LoopbackWeb> web_;
  std::unique_ptr<testing::DelayingProxy> slowWeb_, slowQuotes_;
};

TEST_F(SlowLoginTest, TheLoginWindowServesItsEventsWhileTheServiceIsSlow) {
  testing::UiLiveness live;
  LoginServices services;
  services.runIniPath = (root_ / "run.ini").string();
  services.keyFilePath = (root_ / "secret.key").string();
  services.webBase = "http://127.0.0.1:" + std::to_string(slowWeb_->port()) + "/";
  services.http = &http_;
  services.probe = [](const std::string&) { return 1; };
  services.ports = {slowQuotes_->port()};
  QStringList told;
  services.notify = [&told](const QString& text) { told << text; };
  // The dialog start asks the service twice (first-run notice, server list).
  LoginDialog dialog(services);
  EXPECT_GE(slowWeb_->replies(), 2);
  dialog.show();
  dialog.userEdit()->setText("demo");
  dialog.passwordEdit()->setText("demo");
  QTimer::singleShot(0, &dialog, [&] {
    dialog.loginButton()->click();
    // A second click while the request runs sends nothing more.
    dialog.loginButton()->click();
  });
  QTimer::singleShot(500, &dialog, [&] {
    EXPECT_TRUE(dialog.loggingIn());
    EXPECT_FALSE(dialog.loginButton()->isEnabled());
    EXPECT_EQ(dialog.longText(), QString::fromUtf8("正在登录，请稍候......"));
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted) << told.join("|").toStdString();
  startup_ = dialog.takeThread();
  EXPECT_TRUE(told.isEmpty()) << told.join("|").toStdString();
  EXPECT_GE(slowWeb_->replies(), 3);
  EXPECT_GT(slowQuotes_->replies(), 0);
  EXPECT_LT(live.longestGapMs(), kLongestGapMs) << live.ticks() << " ticks";
}

TEST_F(SlowLoginTest, ClosingTheLoginWindowDuringTheRequestEndsItWithoutASession) {
  LoginServices services;
  services.runIniPath = (root_ / "run.ini").string();
  services.keyFilePath = (root_ / "secret.key").string();
  services.webBase = "http://127.0.0.1:" + std::to_string(slowWeb_->port()) + "/";
  services.http = &http_;
  services.probe = [](const std::string&) { return 1; };
  services.ports = {slowQuotes_->port()};
  services.notify = [](const QString&) {};
  LoginDialog dialog(services);
  dialog.show();
  dialog.userEdit()->setText("demo");
  dialog.passwordEdit()->setText("demo");
  QTimer::singleShot(0, &dialog, [&] { dialog.loginButton()->click(); });
  QTimer::singleShot(300, &dialog, [&] { dialog.close(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_FALSE(dialog.synchronising());
  EXPECT_EQ(serviceNow(), 0);  // the answer that came after the close set nothing
}

}  // namespace
}  // namespace ostrel
