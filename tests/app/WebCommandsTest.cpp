// The web-page commands' addresses and the web-page dialog, offscreen with Qt WebEngine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <QWebEngineView>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/QtTestApp.h"
#include "app/WebCommands.h"
#include "app/WebPageDialog.h"

namespace ostrel {
namespace {

WebCommandContext context() {
  WebCommandContext c;
  c.webBase = "http://h:8080/";
  c.userName = "张三&x";
  c.stockId = 0x1000002;  // SZ 000002
  return c;
}

TEST(WebCommandsTest, DialogPagesCarryTheirQueryTitleAndSize) {
  struct Case {
    int command;
    const char* url;
    const char* title;
    int width;
  };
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
    if (c.width) EXPECT_EQ(page->height, 500);
  }
  for (int command = 4137; command <= 4148; ++command) {
    if (command == 4142) EXPECT_FALSE(webCommandPage(command, context())) << command;  // 删除: not a page
    else EXPECT_TRUE(webCommandPage(command, context())) << command;
  }
  for (int command : {4000, 4142, 4181, 32776, 0}) EXPECT_FALSE(webCommandPage(command, context())) << command;
  EXPECT_FALSE(runWebCommand(nullptr, 4000, context()));
}

// The service's own pages carry the user name; the outside chat page and a stored address
// on another site do not.
TEST(WebCommandsTest, BrowserPagesAreRunIniSettingsWithDefaultsUnderTheBase) {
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

  const std::string ini = (std::filesystem::temp_directory_path() / ("ostrel-webpages-" + std::to_string(getpid()) + ".ini")).string();
  std::ofstream(ini) << "[WebPages]\n4036=https://chat.example/room\n4034=my/help.php\n"
                         "4019=https://news.example/list\n4020=http://h:8080/ostrel/news/today.php\n";
  auto c = context();
  c.runIniPath = ini;
  EXPECT_EQ(webCommandPage(4036, c)->url, "https://chat.example/room");
  EXPECT_EQ(webCommandPage(4034, c)->url, "http://h:8080/my/help.php?u=%E5%BC%A0%E4%B8%89%26x");
  EXPECT_EQ(webCommandPage(4019, c)->url, "https://news.example/list");
  EXPECT_EQ(webCommandPage(4020, c)->url, "http://h:8080/ostrel/news/today.php?u=%E5%BC%A0%E4%B8%89%26x");
  EXPECT_EQ(webCommandPage(4035, c)->url, "http://h:8080/ostrel/help/contact.php?u=%E5%BC%A0%E4%B8%89%26x");
  std::filesystem::remove(ini);
}

TEST(WebPageDialogTest, ShowsTheWaitingPageFirstThenLoadsTheAddress) {
  prepareWebEngine();
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
  ensureTestApp();
  const std::string file = (std::filesystem::temp_directory_path() / ("ostrel-page-" + std::to_string(getpid()) + ".html")).string();
  std::ofstream(file) << "<html><head><meta charset=\"utf-8\"><title>目标页</title></head><body>ok</body></html>";
  WebPageDialog dialog(QStringLiteral("测试"), QUrl::fromLocalFile(QString::fromStdString(file)), QSize(800, 500));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("测试"));
  EXPECT_EQ(dialog.size(), QSize(800, 500));
  EXPECT_TRUE(dialog.isModal());
  bool loaded = false, ok = false;
  dialog.setOnLoaded([&](bool success) {
    loaded = true;
    ok = success;
  });
  dialog.show();
  EXPECT_FALSE(dialog.navigationStarted());  // the waiting page comes first
  for (int i = 0; i < 600 && !loaded; ++i) QTest::qWait(50);
  ASSERT_TRUE(loaded) << dialog.errorText().toStdString();
  EXPECT_TRUE(dialog.navigationStarted());
  if (dialog.errorText().isEmpty()) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(dialog.view()->title(), QStringLiteral("目标页"));
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace ostrel
