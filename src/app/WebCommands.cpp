#include "app/WebCommands.h"

#include <QDesktopServices>
#include <QUrl>
#include <array>
#include <cstdio>

#include "app/WebPageDialog.h"
#include "net/HttpUrl.h"
#include "platform/IniFile.h"

namespace ostrel {
namespace {

constexpr const char* kWebPagesSection = "WebPages";
constexpr const char* kNewsTitle = "新闻速递";
constexpr int kWideDialogWidth = 800;
constexpr int kWideDialogHeight = 500;

// What the address's query carries after the path.
enum class Query { None, User, MarketCode, Id, UserId };

struct DialogPage {
  int command;
  const char* path;
  Query query;
  const char* title;
  int width = 0;
  int height = 0;
};

constexpr std::array kDialogPages = {
    DialogPage{4074, "ostrel/cashflow/cashflow_in_out_5days.5.php", Query::MarketCode, "5日资金流入分析"},
    DialogPage{4075, "ostrel/cashflow/cashflow_in_out_10days.5.php", Query::MarketCode, "10日资金流入分析"},
    DialogPage{4076, "ostrel/cashflow/cashflow_in_out_20days.5.php", Query::MarketCode, "20日资金流入分析"},
    DialogPage{4077, "ostrel/cashflow/cashflow_in_out_30days.5.php", Query::MarketCode, "30日资金流入分析"},
    DialogPage{4078, "ostrel/report/report_cash_flow_in_top.php", Query::User, "资金净流入前50名"},
    DialogPage{4079, "ostrel/report/report_cash_flow_out_top.php", Query::User, "资金净流出前50名"},
    DialogPage{4080, "ostrel/tip/tip_classic.php", Query::User, "最新公告"},
    DialogPage{4137, "ostrel/stockpool/pool_week.php", Query::User, "经典股票池"},
    DialogPage{4138, "ostrel/stockpool/pool_month.php", Query::User, "波段股票池"},
    DialogPage{4139, "ostrel/stockpool/pool_week_super.php", Query::User, "经典股票池"},
    DialogPage{4140, "ostrel/stockpool/pool_month_super.php", Query::User, "智能股票池"},
    DialogPage{4141, "ostrel/stockpool/pool_cash_super.php", Query::User, "经典股票池"},
    DialogPage{4143, "ostrel/report/report_yaowen.php", Query::User, "今日要闻"},
    DialogPage{4144, "ostrel/report/report_gonggao.php", Query::User, "重点公告"},
    DialogPage{4145, "ostrel/report/report_waiwei.php", Query::User, "外围市场"},
    DialogPage{4146, "ostrel/report/report_chuanwen.php", Query::User, "市场传闻"},
    DialogPage{4147, "ostrel/report/report_celve.php", Query::User, "操盘策略"},
    DialogPage{4148, "ostrel/report/report_buju.php", Query::User, "布局股票", kWideDialogWidth, kWideDialogHeight},
    DialogPage{4172, "ostrel/cashflow/cashflow_tbl_20days.php", Query::Id, "20日资金流入分析"},
    DialogPage{4180, "ostrel/kp/index.php", Query::UserId, "主力控盘度"},
};

// The browser pages: run.ini keys of section WebPages (the command number) whose defaults
// lie under the base address. The user name is appended as "u".
struct BrowserPage {
  int command;
  const char* defaultPath;
};

constexpr std::array kBrowserPages = {
    BrowserPage{4018, ""},
    BrowserPage{4019, "ostrel/news/list.php?c=1"},   // 大势研判
    BrowserPage{4020, "ostrel/news/list.php?c=2"},   // 今日牛股
    BrowserPage{4021, "ostrel/news/list.php?c=3"},   // 股市播报
    BrowserPage{4022, "ostrel/news/list.php?c=4"},   // 名家观点
    BrowserPage{4023, "ostrel/news/list.php?c=5"},   // 热点板块
    BrowserPage{4024, "ostrel/news/list.php?c=6"},   // 主力动向
    BrowserPage{4025, "ostrel/news/list.php?c=7"},   // 数据研究
    BrowserPage{4026, "ostrel/news/list.php?c=8"},   // 股票知识
    BrowserPage{4160, "ostrel/news/list.php?c=9"},   // 市场传闻
    BrowserPage{4161, "ostrel/news/list.php?c=10"},  // 私募内参
    BrowserPage{4162, "ostrel/news/list.php?c=11"},  // 指标公式
    BrowserPage{4163, "ostrel/news/list.php?c=12"},  // 高手经验
    BrowserPage{4164, "ostrel/news/list.php?c=13"},  // 股票书籍
    BrowserPage{4165, "ostrel/news/list.php?c=14"},  // 理财攻略
    BrowserPage{4166, "ostrel/news/list.php?c=15"},  // 收藏宝典
    BrowserPage{4167, "ostrel/news/list.php?c=16"},  // 致富经
    BrowserPage{4034, "ostrel/help/manual.php"},
    BrowserPage{4035, "ostrel/help/contact.php"},
    BrowserPage{4036, "ostrel/help/chat.php"},
    BrowserPage{4183, "ostrel/help/chat.php"},
    BrowserPage{4159, "ostrel/product.php"},
    BrowserPage{4170, "ostrel/contest/index.php"},
    BrowserPage{4174, "ostrel/contest/rules.php"},
    BrowserPage{4175, "ostrel/contest/prizes.php"},
    BrowserPage{4176, "ostrel/contest/latest.php"},
    BrowserPage{4177, "ostrel/contest/winners.php"},
    BrowserPage{4178, "ostrel/contest/community.php"},
    BrowserPage{32775, "user/index.php"},
};

std::string withQuery(std::string url, const std::string& query) {
  if (query.empty()) return url;
  url += url.find('?') == std::string::npos ? '?' : '&';
  return url + query;
}

std::string dialogQuery(Query query, const WebCommandContext& context) {
  const std::string user = "u=" + percentEncode(context.userName);
  const std::string id = "id=" + std::to_string(context.stockId);
  switch (query) {
    case Query::None: return {};
    case Query::User: return user;
    case Query::MarketCode:
      return "m=" + std::to_string(static_cast<int>(marketOf(context.stockId))) + "&c=" + codeText(context.stockId);
    case Query::Id: return id;
    case Query::UserId: return user + "&" + id;
  }
  return {};
}

// A stored page is a full address when it names its scheme, else a path under the base.
std::string browserAddress(const BrowserPage& page, const WebCommandContext& context) {
  std::string path = page.defaultPath;
  if (!context.runIniPath.empty()) {
    if (auto ini = IniFile::load(context.runIniPath)) {
      if (auto stored = ini->value(kWebPagesSection, std::to_string(page.command)); stored && !stored->empty()) {
        path = *stored;
      }
    }
  }
  std::string url = path.find("://") != std::string::npos ? path : context.webBase + path;
  return withQuery(url, "u=" + percentEncode(context.userName));
}

}  // namespace

std::optional<WebCommandPage> webCommandPage(int command, const WebCommandContext& context) {
  for (const DialogPage& page : kDialogPages) {
    if (page.command != command) continue;
    WebCommandPage out;
    out.target = WebTarget::Dialog;
    out.url = withQuery(context.webBase + page.path, dialogQuery(page.query, context));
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
  WebPageDialog dialog(QString::fromStdString(page->title), url, size, parent);
  dialog.exec();
  return true;
}

void showNewsPage(QWidget* parent, const std::string& url) {
  if (url.empty()) return;
  WebPageDialog dialog(QString::fromUtf8(kNewsTitle), QUrl(QString::fromStdString(url)),
                       QSize(kWebDialogDefaultWidth, kWebDialogDefaultHeight), parent);
  dialog.exec();
}

}  // namespace ostrel
