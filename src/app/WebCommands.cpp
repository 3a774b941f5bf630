/*
 * Turns a menu command number into a web page and opens it. webCommandPage searches the dialog
 * table first and then the browser table, and the first entry whose command matches wins. Dialog
 * pages get the session's user and current stock as query values. Browser pages take their address
 * from run.ini when it holds one, else from the built-in default with its news category, and only
 * pages of the service under the base address get the user name appended. runWebCommand opens the
 * result in the modal dialog or the system browser, and showNewsPage sends a news link to the
 * dialog, the browser or nowhere, depending on how the link resolves.
 */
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
#include "platform/CommandNumbers.h"
#include "platform/IniFile.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

// The run.ini section whose keys are command numbers written as decimal text and whose values
// override a browser page's default address.
constexpr const char* kWebPagesSection = "WebPages";
constexpr const char* kNewsTitle = "新闻速递";
constexpr int kWideDialogWidth = 800;
constexpr int kWideDialogHeight = 500;

// A width of 0 makes runWebCommand use the dialog's default size of 720 by 520; only an entry that
// sets a positive width and height gets its own size.
struct DialogPage {
  int command;
  WebPage page;
  const char* title;
  int width = 0;
  int height = 0;
};

// Several commands share a title, which does no harm, because only the command is matched. A
// command listed here and in kBrowserPages as well would always open as a dialog, since this table
// is searched first.
constexpr std::array kDialogPages = {
    DialogPage{cmd::kCashFlow5Days, WebPage::CashFlow5Days, "5日资金流入分析"},
    DialogPage{cmd::kCashFlow10Days, WebPage::CashFlow10Days, "10日资金流入分析"},
    DialogPage{cmd::kCashFlow20Days, WebPage::CashFlow20Days, "20日资金流入分析"},
    DialogPage{cmd::kCashFlow30Days, WebPage::CashFlow30Days, "30日资金流入分析"},
    DialogPage{cmd::kCashInflowTop, WebPage::CashFlowInTop, "资金净流入前50名"},
    DialogPage{cmd::kCashOutflowTop, WebPage::CashFlowOutTop, "资金净流出前50名"},
    DialogPage{cmd::kLatestNotices, WebPage::LatestNotices, "最新公告"},
    DialogPage{cmd::kClassicPool, WebPage::PoolWeek, "经典股票池"},
    DialogPage{cmd::kSwingPool, WebPage::PoolMonth, "波段股票池"},
    DialogPage{cmd::kClassicPoolSuper, WebPage::PoolWeekSuper, "经典股票池"},
    DialogPage{cmd::kSmartPool, WebPage::PoolMonthSuper, "智能股票池"},
    DialogPage{cmd::kCashPool, WebPage::PoolCashSuper, "经典股票池"},
    DialogPage{cmd::kTodaysNews, WebPage::TodaysNews, "今日要闻"},
    DialogPage{cmd::kKeyNotices, WebPage::KeyNotices, "重点公告"},
    DialogPage{cmd::kOverseasMarkets, WebPage::WorldMarkets, "外围市场"},
    DialogPage{cmd::kMarketRumours, WebPage::MarketRumours, "市场传闻"},
    DialogPage{cmd::kStrategy, WebPage::TradingStrategy, "操盘策略"},
    DialogPage{cmd::kLayoutStocks, WebPage::StocksToBuild, "布局股票", kWideDialogWidth, kWideDialogHeight},
    DialogPage{cmd::kCashFlowTable, WebPage::CashFlowTable, "20日资金流入分析"},
    DialogPage{cmd::kControlDegree, WebPage::ControlDegree, "主力控盘度"},
};

// The browser pages: run.ini keys of section WebPages (the command number) whose defaults
// lie under the base address. The service's own pages get the user name as "u"; an
// outside page (the customer chat) and a stored address elsewhere do not.
enum class Owner { Service, Outside };
// The category is passed to webAddress for every browser page; pages other than the news lists
// keep it at 0.
struct BrowserPage {
  int command;
  WebPage page;
  int newsCategory = 0;  // the NewsList category
  Owner owner = Owner::Service;
};

// News command kFirstNewsList + k maps to category k + 1, and knowledge command
// kFirstKnowledgeList + k to category k + 9, so the eight of each cover categories 1 to 16. Both
// chat commands open the same outside page and so never carry the user name.
constexpr std::array kBrowserPages = {
    BrowserPage{cmd::kWebSite, WebPage::SiteHome},
    BrowserPage{cmd::kFirstNewsList + 0, WebPage::NewsList, 1},   // 大势研判
    BrowserPage{cmd::kFirstNewsList + 1, WebPage::NewsList, 2},   // 今日牛股
    BrowserPage{cmd::kFirstNewsList + 2, WebPage::NewsList, 3},   // 股市播报
    BrowserPage{cmd::kFirstNewsList + 3, WebPage::NewsList, 4},   // 名家观点
    BrowserPage{cmd::kFirstNewsList + 4, WebPage::NewsList, 5},   // 热点板块
    BrowserPage{cmd::kFirstNewsList + 5, WebPage::NewsList, 6},   // 主力动向
    BrowserPage{cmd::kFirstNewsList + 6, WebPage::NewsList, 7},   // 数据研究
    BrowserPage{cmd::kFirstNewsList + 7, WebPage::NewsList, 8},   // 股票知识
    BrowserPage{cmd::kFirstKnowledgeList + 0, WebPage::NewsList, 9},   // 市场传闻
    BrowserPage{cmd::kFirstKnowledgeList + 1, WebPage::NewsList, 10},  // 私募内参
    BrowserPage{cmd::kFirstKnowledgeList + 2, WebPage::NewsList, 11},  // 指标公式
    BrowserPage{cmd::kFirstKnowledgeList + 3, WebPage::NewsList, 12},  // 高手经验
    BrowserPage{cmd::kFirstKnowledgeList + 4, WebPage::NewsList, 13},  // 股票书籍
    BrowserPage{cmd::kFirstKnowledgeList + 5, WebPage::NewsList, 14},  // 理财攻略
    BrowserPage{cmd::kFirstKnowledgeList + 6, WebPage::NewsList, 15},  // 收藏宝典
    BrowserPage{cmd::kFirstKnowledgeList + 7, WebPage::NewsList, 16},  // 致富经
    BrowserPage{cmd::kManual, WebPage::HelpManual},
    BrowserPage{cmd::kContact, WebPage::HelpContact},
    BrowserPage{cmd::kChat, WebPage::HelpChat, 0, Owner::Outside},
    BrowserPage{cmd::kChatButton, WebPage::HelpChat, 0, Owner::Outside},
    BrowserPage{cmd::kProduct, WebPage::Product},
    BrowserPage{cmd::kContest, WebPage::ContestHome},
    BrowserPage{cmd::kFirstContestPage + 0, WebPage::ContestRules},
    BrowserPage{cmd::kFirstContestPage + 1, WebPage::ContestPrizes},
    BrowserPage{cmd::kFirstContestPage + 2, WebPage::ContestLatest},
    BrowserPage{cmd::kFirstContestPage + 3, WebPage::ContestWinners},
    BrowserPage{cmd::kFirstContestPage + 4, WebPage::ContestCommunity},
    BrowserPage{cmd::kSignUp, WebPage::SignUp},
};

std::string withQuery(std::string url, const std::string& query) {
  if (query.empty()) return url;
  url += url.find('?') == std::string::npos ? '?' : '&';
  return url + query;
}

// Each dialog page's query takes what it needs of the session's user and current stock.
std::string dialogAddress(const DialogPage& page, const WebCommandContext& context) {
  // The user name is percent-encoded here, while the stock goes in three forms: the raw id, its
  // market as a number and its code text.
  const StockId stock = context.stockId;
  return webAddress(context.webBase, page.page,
                    {{"user", percentEncode(context.userName)},
                     {"stock", std::to_string(stock)},
                     {"market", std::to_string(static_cast<int>(marketOf(stock)))},
                     {"code", codeText(stock)}});
}

// A stored page is a full address when it names its scheme, else a path under the base.
std::string browserAddress(const BrowserPage& page, const WebCommandContext& context) {
  // The default stays when no run.ini path is given, when the file cannot be loaded, or when the
  // key is missing or empty. A stored "news/list.html" becomes webBase + "news/list.html"; since
  // webBase ends with "/", no separator is added.
  std::string url = webAddress(context.webBase, page.page, {{"category", std::to_string(page.newsCategory)}});
  if (!context.runIniPath.empty()) {
    if (auto ini = IniFile::load(context.runIniPath)) {
      if (auto stored = ini->value(kWebPagesSection, std::to_string(page.command)); stored && !stored->empty()) {
        url = stored->find("://") != std::string::npos ? *stored : context.webBase + *stored;
      }
    }
  }
  // The user name is added only when both tests pass. A stored address on another host fails the
  // prefix test, and an Outside page never gets it, even if its address lies under the base.
  const bool ownPage = page.owner == Owner::Service && url.starts_with(context.webBase);
  return ownPage ? withQuery(url, "u=" + percentEncode(context.userName)) : url;
}

}  // namespace

// Returns nullopt for any command in neither table, which lets runWebCommand report that no web
// page was opened.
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
  // Width alone decides whether the entry's size is used; the height is taken along with it.
  const QSize size = page->width > 0 ? QSize(page->width, page->height)
                                     : QSize(kWebDialogDefaultWidth, kWebDialogDefaultHeight);
  // exec blocks until the user closes the dialog, and true is returned whether or not the page
  // loaded.
  WebPageDialog dialog(QString::fromStdString(page->title), url, context.webBase, size, parent);
  dialog.exec();
  return true;
}

void showNewsPage(QWidget* parent, const std::string& url) {
  if (url.empty()) return;
  // The base comes from the process-wide setting rather than a WebCommandContext, and the dialog
  // is then limited to that same base.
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
    // A refused link is only traced; the user sees nothing.
    case LinkTarget::Refused:
      trace("news link refused\n");
      break;
  }
}

}  // namespace ostrel
