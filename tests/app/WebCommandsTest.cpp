// The web-page commands' addresses and the web-page dialog, offscreen with Qt WebEngine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <QWebEngineView>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/QtTestApp.h"
#include "app/OtherSiteLink.h"
#include "app/ServiceWebPage.h"
#include "app/WebCommands.h"
#include "app/WebPageDialog.h"
#include "server/web/WebServer.h"

namespace ostrel {
namespace {

// Builds the input every address check shares: a base ending in a slash, a user name with
// non-ASCII text and an '&' so that the encoding of the u= query can be seen, and a stock id that
// appears in the expected addresses.
WebCommandContext context() {
  WebCommandContext c;
  c.webBase = "http://h:8080/";
  c.userName = "张三&x";
  // Appears in the addresses both as the code text 000002 and, in the id= query, as its decimal
  // value 16777218.
  c.stockId = 0x1000002;  // SZ 000002
  return c;
}

TEST(WebCommandsTest, DialogPagesCarryTheirQueryTitleAndSize) {
  // One row per dialog command: a width of 0 means the page has no fixed size, and a height of 500
  // is checked only when the width is nonzero.
  struct Case {
    int command;
    const char* url;
    const char* title;
    int width;
  };
  // The user name enters each u= query percent-encoded, with its '&' written as %26, so it cannot
  // split the query into two parameters.
  const Case cases[] = {
      {4074, "http://h:8080/ostrel/cashflow/cashflow_in_out_5days.5.php?m=1&c=000002", "5日资金流入分析", 0},
      {4077, "http://h:8080/ostrel/cashflow/cashflow_in_out_30days.5.php?m=1&c=000002", "30日资金流入分析", 0},
      {4078, "http://h:8080/ostrel/report/report_cash_flow_in_top.php?u=%E5%BC%A0%E4%B8%89%26x", "资金净流入前50名", 0},
      {4141, "http://h:8080/ostrel/stockpool/pool_cash_super.php?u=%E5%BC%A0%E4%B8%89%26x", "经典股票池", 0},
      {4148, "http://h:8080/ostrel/report/report_buju.php?u=%E5%BC%A0%E4%B8%89%26x", "布局股票", 800},
      {4172, "http://h:8080/ostrel/cashflow/cashflow_tbl_20days.php?id=16777218", "20日资金流入分析", 0},
      {4180, "http://h:8080/ostrel/kp/index.php?u=%E5%BC%A0%E4%B8%89%26x&id=16777218", "主力控盘度", 0},
  };
  for (const Case& c : cases) {
    const auto page = webCommandPage(c.command, context());
    ASSERT_TRUE(page) << c.command;
    EXPECT_EQ(page->target, WebTarget::Dialog);
    EXPECT_EQ(page->url, c.url);
    EXPECT_EQ(page->title, c.title);
    EXPECT_EQ(page->width, c.width);
    if (c.width) {
      EXPECT_EQ(page->height, 500);
    }
  }
  // Every command from 4137 through 4148 gives a page, except 4142.
  for (int command = 4137; command <= 4148; ++command) {
    if (command == 4142) EXPECT_FALSE(webCommandPage(command, context())) << command;  // 删除: not a page
    else EXPECT_TRUE(webCommandPage(command, context())) << command;
  }
  // Unknown commands, 0 among them, give no page, and runWebCommand given nullptr and such a
  // command returns false.
  for (int command : {4000, 4142, 4181, 32776, 0}) EXPECT_FALSE(webCommandPage(command, context())) << command;
  EXPECT_FALSE(runWebCommand(nullptr, 4000, context()));
}

// The service's own pages carry the user name; the outside chat page and a stored address
// on another site do not.
TEST(WebCommandsTest, BrowserPagesAreRunIniSettingsWithDefaultsUnderTheBase) {
  // Every browser page lies under the base; the check on u= runs both ways: 4036 and 4183 must
  // have none, and every other command must have one.
  for (int command : {4018, 4019, 4026, 4160, 4167, 4034, 4035, 4036, 4183, 4159, 4170, 4174, 4178, 32775}) {
    const auto page = webCommandPage(command, context());
    ASSERT_TRUE(page) << command;
    EXPECT_EQ(page->target, WebTarget::Browser);
    EXPECT_EQ(page->url.rfind("http://h:8080/", 0), 0u) << page->url;
    const bool outside = command == 4036 || command == 4183;
    EXPECT_EQ(page->url.find("u=") == std::string::npos, outside) << page->url;
  }
  EXPECT_EQ(webCommandPage(4036, context())->url, "http://h:8080/ostrel/help/chat.php");
  EXPECT_EQ(webCommandPage(4018, context())->url, "http://h:8080/?u=%E5%BC%A0%E4%B8%89%26x");
  EXPECT_EQ(webCommandPage(4019, context())->url, "http://h:8080/ostrel/news/list.php?c=1&u=%E5%BC%A0%E4%B8%89%26x");

  // The process id in the file name keeps parallel runs from sharing one settings file.
  const std::string ini = (std::filesystem::temp_directory_path() / ("ostrel-webpages-" + std::to_string(getpid()) + ".ini")).string();
  // The [WebPages] entries replace the defaults: an absolute address on another site is used as
  // written, without the user name; a relative one is joined to the base and gets u=; an absolute
  // one under the base also gets u=.
  std::ofstream(ini) << "[WebPages]\n4036=https://chat.example/room\n4034=my/help.php\n"
                         "4019=https://news.example/list\n4020=http://h:8080/ostrel/news/today.php\n";
  auto c = context();
  c.runIniPath = ini;
  EXPECT_EQ(webCommandPage(4036, c)->url, "https://chat.example/room");
  EXPECT_EQ(webCommandPage(4034, c)->url, "http://h:8080/my/help.php?u=%E5%BC%A0%E4%B8%89%26x");
  EXPECT_EQ(webCommandPage(4019, c)->url, "https://news.example/list");
  EXPECT_EQ(webCommandPage(4020, c)->url, "http://h:8080/ostrel/news/today.php?u=%E5%BC%A0%E4%B8%89%26x");
  // 4035 has no entry in the file, so its default address under the base still applies.
  EXPECT_EQ(webCommandPage(4035, c)->url, "http://h:8080/ostrel/help/contact.php?u=%E5%BC%A0%E4%B8%89%26x");
  std::filesystem::remove(ini);
}

// Engine preparation and the Chromium flags come before the single QApplication is built; the 0
// passed to setenv keeps any value the environment already sets.
void startWebEngine() {
  prepareWebEngine();
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
  ensureTestApp();
}

// A service whose page.php has a title and a link to another site.
WebRegistry servicePages() {
  // page.php returns a page with its own title, so a loaded page can be told apart from the
  // waiting page, and it links to another site.
  WebRegistry registry;
  registry.add("page.php", [](const WebRequest&) {
    WebReply reply = WebReply::text("<html><head><meta charset=\"utf-8\"><title>目标页</title></head><body>"
                                    "<a href=\"http://other.invalid/x\">elsewhere</a></body></html>");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
  });
  return registry;
}

// Serves events for up to 600 waits of 50 ms each (30 s) and returns on timeout without failing,
// so each caller asserts its own condition afterwards.
template <class Done>
void waitFor(Done done) {
  for (int i = 0; i < 600 && !done(); ++i) QTest::qWait(50);
}

TEST(WebPageDialogTest, ShowsTheWaitingPageFirstThenLoadsTheAddress) {
  startWebEngine();
  WebServer service(servicePages());
  WebServerOptions options;
  options.port = 0;
  // Port 0 lets the server take any free port; port() reads it back to build the base.
  ASSERT_TRUE(service.start(options));
  const std::string base = "http://127.0.0.1:" + std::to_string(service.port()) + "/";
  WebPageDialog dialog(QStringLiteral("测试"), QUrl(QString::fromStdString(base + "page.php")), base, QSize(800, 500));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("测试"));
  EXPECT_EQ(dialog.size(), QSize(800, 500));
  EXPECT_TRUE(dialog.isModal());
  bool loaded = false, ok = false;
  dialog.setOnLoaded([&](bool success) {
    loaded = true;
    ok = success;
  });
  std::vector<QUrl> refused;
  dialog.page()->setOnRefused([&](const QUrl& url) { refused.push_back(url); });
  dialog.show();
  // Just after show the dialog still displays its waiting page, so no navigation has begun.
  EXPECT_FALSE(dialog.navigationStarted());  // the waiting page comes first
  waitFor([&] { return loaded; });
  ASSERT_TRUE(loaded) << dialog.errorText().toStdString();
  EXPECT_TRUE(dialog.navigationStarted());
  // An error text after loading means the engine could not run here, and the remaining checks are
  // skipped.
  if (!dialog.errorText().isEmpty()) return;  // the engine could not run here
  EXPECT_TRUE(ok);
  EXPECT_EQ(dialog.view()->title(), QStringLiteral("目标页"));
  EXPECT_TRUE(refused.empty());

  // The page itself cannot take the dialog to another site (the engine may report this as
  // a click, which asks about the system browser: the answer here is no).
  setOtherSiteHooks({[](const QString&) { return false; }, [](const QUrl&) {}});
  // A move made by script to another site goes to the page's refusal hook and the view stays on
  // page.php; the question hook answers no, so the open hook does nothing.
  dialog.view()->page()->runJavaScript(QStringLiteral("location.href = 'http://other.invalid/moved'"));
  waitFor([&] { return !refused.empty(); });
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], QUrl(QStringLiteral("http://other.invalid/moved")));
  EXPECT_EQ(dialog.view()->url(), QUrl(QString::fromStdString(base + "page.php")));
  setOtherSiteHooks({});
}

TEST(WebPageDialogTest, AnAddressOutsideTheServiceIsNotLoaded) {
  startWebEngine();
  // A file address, another host and a view-source address are each refused before any navigation,
  // and the error text names the refused address.
  for (const char* address : {"file:///etc/passwd", "http://other.invalid/", "view-source:http://127.0.0.1:1/"}) {
    WebPageDialog dialog(QStringLiteral("测试"), QUrl(QString::fromUtf8(address)), "http://127.0.0.1:1/");
    EXPECT_FALSE(dialog.navigationStarted()) << address;
    EXPECT_TRUE(dialog.errorText().contains(QString::fromUtf8(address))) << address;
  }
}

// The navigation filter as the engine calls it.
TEST(WebPageDialogTest, NavigationLeavesTheServiceOnlyForTheSystemBrowserAfterAYes) {
  startWebEngine();
  std::vector<QString> asked;
  std::vector<QUrl> opened;
  bool answer = false;
  // The question hook records each question and returns the current value of answer, which the
  // test changes later; the open hook records each address given to the system browser.
  setOtherSiteHooks({[&](const QString& question) {
                       asked.push_back(question);
                       return answer;
                     },
                     [&](const QUrl& url) { opened.push_back(url); }});
  ServiceWebPage page("http://svc.test:8080/", nullptr);
  using Type = QWebEnginePage::NavigationType;
  // Addresses on the service host are accepted for a click and for a redirect, here also over
  // https without the port.
  EXPECT_TRUE(page.acceptNavigationRequest(QUrl("http://svc.test:8080/ostrel/a.php"), Type::NavigationTypeLinkClicked, true));
  EXPECT_TRUE(page.acceptNavigationRequest(QUrl("https://svc.test/b"), Type::NavigationTypeRedirect, false));
  // Other schemes, a user-info address whose real host is other.test, and another host are refused
  // for every non-click type in the main frame, and also for a click outside the main frame.
  for (const char* bad : {"file:///etc/passwd", "view-source:http://svc.test:8080/", "data:text/html,x",
                          "javascript:alert(1)", "ftp://svc.test/", "http://svc.test@other.test/",
                          "http://other.test/a"}) {
    for (const Type type : {Type::NavigationTypeTyped, Type::NavigationTypeRedirect, Type::NavigationTypeOther}) {
      EXPECT_FALSE(page.acceptNavigationRequest(QUrl(QString::fromUtf8(bad)), type, true)) << bad;
    }
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl(QString::fromUtf8(bad)), Type::NavigationTypeLinkClicked, false)) << bad;
  }
  // Processing events lets any queued question run before the check that none was asked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(asked.empty());  // only a click on another site's link asks

  const QUrl other("http://other.test/page?x=1");
  // A main-frame click on another site's link is refused inside the dialog every time; it asks the
  // question, and only a yes passes the address to the open hook.
  EXPECT_FALSE(page.acceptNavigationRequest(other, Type::NavigationTypeLinkClicked, true));
  QCoreApplication::processEvents();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].contains(other.toString()));
  EXPECT_TRUE(opened.empty());  // the user said no
  answer = true;
  EXPECT_FALSE(page.acceptNavigationRequest(other, Type::NavigationTypeLinkClicked, true));
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, std::vector<QUrl>{other});
  // A file address is refused without a question even as a main-frame click, so the count stays at
  // two.
  EXPECT_FALSE(page.acceptNavigationRequest(QUrl("file:///etc/passwd"), Type::NavigationTypeLinkClicked, true));
  QCoreApplication::processEvents();
  EXPECT_EQ(asked.size(), 2u);
  // Resets the hooks so that later tests do not call these lambdas, which capture this test's
  // locals.
  setOtherSiteHooks({});
}

}  // namespace
}  // namespace ostrel
