#include "app/WebCommands.h"

#include <QDesktopServices>
#include <QUrl>
#include <array>
#include <cstdio>

#include "app/OtherSiteLink.h"
#include "app/WebPageDialog.h"
#include "net/HttpUrl.h"
#include "net/ServiceLink.h"
#include "net/WebPaths.h"
#include "platform/IniFile.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr const char* kWebPagesSection = "WebPages";
constexpr const char* kNewsTitle = "新闻速递";
constexpr int kWideDialogWidth = 800;
constexpr int kWideDialogHeight = 500;

struct DialogPage {
  int command;
  WebPage page;
  const char* title;
  int width = 0;
  int height = 0;
};

constexpr std::array kDialogPages = {
    DialogPage{4074, WebPage::CashFlow5Days, "5日资金流入分析"},
    DialogPage{4075, WebPage::CashFlow10Days, "10日资金流入分析"},
    DialogPage{4076, WebPage::CashFlow20Days, "20日资金流入分析"},
    DialogPage{4077, WebPage::CashFlow30Days, "30日资金流入分析"},
    DialogPage{4078, WebPage::CashFlowInTop, "资金净流入前50名"},
    DialogPage{4079, WebPage::CashFlowOutTop, "资金净流出前50名"},
    DialogPage{4080, WebPage::LatestNotices, "最新公告"},
    DialogPage{4137, WebPage::PoolWeek, "经典股票池"},
    DialogPage{4138, WebPage::PoolMonth, "波段股票池"},
    DialogPage{4139, WebPage::PoolWeekSuper, "经典股票池"},
    DialogPage{4140, WebPage::PoolMonthSuper, "智能股票池"},
    DialogPage{4141, WebPage::PoolCashSuper, "经典股票池"},
    DialogPage{4143, WebPage::TodaysNews, "今日要闻"},
    DialogPage{4144, WebPage::KeyNotices, "重点公告"},
    DialogPage{4145, WebPage::WorldMarkets, "外围市场"},
    DialogPage{4146, WebPage::MarketRumours, "市场传闻"},
    DialogPage{4147, WebPage::TradingStrategy, "操盘策略"},
    DialogPage{4148, WebPage::StocksToBuild, "布局股票", kWideDialogWidth, kWideDialogHeight},
    DialogPage{4172, WebPage::CashFlowTable, "20日资金流入分析"},
    DialogPage{4180, WebPage::ControlDegree, "主力控盘度"},
};

// The browser pages: run.ini keys of section WebPages (the command number) whose defaults
// lie under the base address. The user name is appended as "u".
struct BrowserPage {
  int command;
  WebPage page;
  int newsCategory = 0;  // the NewsList category
};

constexpr std::array kBrowserPages = {
    BrowserPage{4018, WebPage::SiteHome},
    BrowserPage{4019, WebPage::NewsList, 1},   // 大势研判
    BrowserPage{4020, WebPage::NewsList, 2},   // 今日牛股
    BrowserPage{4021, WebPage::NewsList, 3},   // 股市播报
    BrowserPage{4022, WebPage::NewsList, 4},   // 名家观点
    BrowserPage{4023, WebPage::NewsList, 5},   // 热点板块
    BrowserPage{4024, WebPage::NewsList, 6},   // 主力动向
    BrowserPage{4025, WebPage::NewsList, 7},   // 数据研究
    BrowserPage{4026, WebPage::NewsList, 8},   // 股票知识
    BrowserPage{4160, WebPage::NewsList, 9},   // 市场传闻
    BrowserPage{4161, WebPage::NewsList, 10},  // 私募内参
    BrowserPage{4162, WebPage::NewsList, 11},  // 指标公式
    BrowserPage{4163, WebPage::NewsList, 12},  // 高手经验
    BrowserPage{4164, WebPage::NewsList, 13},  // 股票书籍
    BrowserPage{4165, WebPage::NewsList, 14},  // 理财攻略
    BrowserPage{4166, WebPage::NewsList, 15},  // 收藏宝典
    BrowserPage{4167, WebPage::NewsList, 16},  // 致富经
    BrowserPage{4034, WebPage::HelpManual},
    BrowserPage{4035, WebPage::HelpContact},
    BrowserPage{4036, WebPage::HelpChat},
    BrowserPage{4183, WebPage::HelpChat},
    BrowserPage{4159, WebPage::Product},
    BrowserPage{4170, WebPage::ContestHome},
    BrowserPage{4174, WebPage::ContestRules},
    BrowserPage{4175, WebPage::ContestPrizes},
    BrowserPage{4176, WebPage::ContestLatest},
    BrowserPage{4177, WebPage::ContestWinners},
    BrowserPage{4178, WebPage::ContestCommunity},
    BrowserPage{32775, WebPage::SignUp},
};

std::string withQuery(std::string url, const std::string& query) {
  if (query.empty()) return url;
  url += url.find('?') == std::string::npos ? '?' : '&';
  return url + query;
}

// Each dialog page's query takes what it needs of the session's user and current stock.
std::string dialogAddress(const DialogPage& page, const WebCommandContext& context) {
  const StockId stock = context.stockId;
  return webAddress(context.webBase, page.page,
                    {{"user", percentEncode(context.userName)},
                     {"stock", std::to_string(stock)},
                     {"market", std::to_string(static_cast<int>(marketOf(stock)))},
                     {"code", codeText(stock)}});
}

// A stored page is a full address when it names its scheme, else a path under the base.
std::string browserAddress(const BrowserPage& page, const WebCommandContext& context) {
  std::string url = webAddress(context.webBase, page.page, {{"category", std::to_string(page.newsCategory)}});
  if (!context.runIniPath.empty()) {
    if (auto ini = IniFile::load(context.runIniPath)) {
      if (auto stored = ini->value(kWebPagesSection, std::to_string(page.command)); stored && !stored->empty()) {
        url = stored->find("://") != std::string::npos ? *stored : context.webBase + *stored;
      }
    }
  }
  return withQuery(url, "u=" + percentEncode(context.userName));
}

}  // namespace

std::optional<WebCommandPage> webCommandPage(int command, const WebCommandContext& context) {
  for (const DialogPage& page : kDialogPages) {
    if (page.command != command) continue;
    WebCommandPage out;
    out.target = WebTarget::Dialog;
    out.url = dialogAddress(page, context);
    out.title = page.title;
    out.width = page.width;
    out.height = page.height;
    return out;
  }
  for (const BrowserPage& page : kBrowserPages) {
    if (page.command != command) continue;
    WebCommandPage out;
    out.target = WebTarget::Browser;
    out.url = browserAddress(page, context);
    return out;
  }
  return std::nullopt;
}

bool runWebCommand(QWidget* parent, int command, const WebCommandContext& context) {
  const auto page = webCommandPage(command, context);
  if (!page) return false;
  const QUrl url(QString::fromStdString(page->url));
  if (page->target == WebTarget::Browser) {
    QDesktopServices::openUrl(url);
    return true;
  }
  const QSize size = page->width > 0 ? QSize(page->width, page->height)
                                     : QSize(kWebDialogDefaultWidth, kWebDialogDefaultHeight);
  WebPageDialog dialog(QString::fromStdString(page->title), url, context.webBase, size, parent);
  dialog.exec();
  return true;
}

void showNewsPage(QWidget* parent, const std::string& url) {
  if (url.empty()) return;
  const std::string base = webBaseUrl();
  const ServiceLink link = resolveServiceLink(base, url);
  switch (link.target) {
    case LinkTarget::ServicePage: {
      WebPageDialog dialog(QString::fromUtf8(kNewsTitle), QUrl(QString::fromStdString(link.url)), base,
                           QSize(kWebDialogDefaultWidth, kWebDialogDefaultHeight), parent);
      dialog.exec();
      break;
    }
    case LinkTarget::OtherSite:
      openOtherSite(parent, QUrl(QString::fromStdString(link.url)));
      break;
    case LinkTarget::Refused:
      trace("news link refused\n");
      break;
  }
}

}  // namespace ostrel
