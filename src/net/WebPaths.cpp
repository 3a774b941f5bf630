/*
 * Maps each WebPage to its path below the service's base address and a query template, and fills
 * those templates with values from the caller. The table is indexed directly by the enum's number,
 * so webPath is a plain array lookup, and a compile-time check keeps row order and enum order in
 * step. webQuery puts named values into the template, and webAddress joins the base, the path and
 * the filled query.
 */
#include "net/WebPaths.h"

#include <array>

namespace ostrel {
namespace {

using enum WebPage;

// Query values: {user} and {password} encoded by the caller (percent-encoded, or
// login-encoded for the login), {stock} a StockId in decimal, {code} a stock code text,
// {market} the market number, {request} the login's random request number.
constexpr std::array kWebPaths = {
    WebPath{Login, "ostrel/login.a2.php", "?&id={request}&u={user}&p={password}"},
    WebPath{Heartbeat, "ostrel/login.a2.php", "?t="},
    WebPath{ServerList, "ostrel/live/hq_server.php", ""},
    WebPath{InstallNotice, "ostrel/live/install.php", "?p=5&f=0"},
    WebPath{Update, "ostrel/update.2.php", "?pid=5&id={request}"},
    WebPath{UpdateSignature, "ostrel/update.2.php", "?pid=5&id={request}&sig=1"},
    WebPath{RollNews, "ostrel/live/rollnews.php", ""},
    WebPath{MessagePop, "ostrel/live/msg_pop.php", "?v=1&u={user}&p="},
    WebPath{NewsMessage, "ostrel/news/message.php", "?id={message}&u={user}"},

    WebPath{RankingList, "Ostrel/live/live.php", "?type={type}"},
    WebPath{ControlTop, "Ostrel/kp/kpd_top.php", "?type={type}"},
    WebPath{ControlAdd, "Ostrel/kp/kpd_add.php", "?type={type}"},
    WebPath{TechPool, "ostrel/stockpool/pool_for_tech.php", "?id={pool}&u={user}"},
    WebPath{LongPool, "ostrel/stockpool/pool_for_duo.php", "?u={user}"},
    WebPath{ShortPool, "ostrel/stockpool/pool_for_kong.php", "?u={user}"},
    WebPath{TrendDiagnosis, "ostrel/live/stock_trend.php", "?type={type}&code={code}"},
    WebPath{IndicatorTip, "ostrel/live/tech_tip.php", "?id={formula}"},

    WebPath{SignUp, "user/index.php", ""},
    WebPath{RecoverPassword, "user/userlogin.php", ""},
    WebPath{LoginChat, "user/chat.php", ""},

    WebPath{CashFlow5Days, "ostrel/cashflow/cashflow_in_out_5days.5.php", "?m={market}&c={code}"},
    WebPath{CashFlow10Days, "ostrel/cashflow/cashflow_in_out_10days.5.php", "?m={market}&c={code}"},
    WebPath{CashFlow20Days, "ostrel/cashflow/cashflow_in_out_20days.5.php", "?m={market}&c={code}"},
    WebPath{CashFlow30Days, "ostrel/cashflow/cashflow_in_out_30days.5.php", "?m={market}&c={code}"},
    WebPath{CashFlowInTop, "ostrel/report/report_cash_flow_in_top.php", "?u={user}"},
    WebPath{CashFlowOutTop, "ostrel/report/report_cash_flow_out_top.php", "?u={user}"},
    WebPath{LatestNotices, "ostrel/tip/tip_classic.php", "?u={user}"},
    WebPath{PoolWeek, "ostrel/stockpool/pool_week.php", "?u={user}"},
    WebPath{PoolMonth, "ostrel/stockpool/pool_month.php", "?u={user}"},
    WebPath{PoolWeekSuper, "ostrel/stockpool/pool_week_super.php", "?u={user}"},
    WebPath{PoolMonthSuper, "ostrel/stockpool/pool_month_super.php", "?u={user}"},
    WebPath{PoolCashSuper, "ostrel/stockpool/pool_cash_super.php", "?u={user}"},
    WebPath{TodaysNews, "ostrel/report/report_yaowen.php", "?u={user}"},
    WebPath{KeyNotices, "ostrel/report/report_gonggao.php", "?u={user}"},
    WebPath{WorldMarkets, "ostrel/report/report_waiwei.php", "?u={user}"},
    WebPath{MarketRumours, "ostrel/report/report_chuanwen.php", "?u={user}"},
    WebPath{TradingStrategy, "ostrel/report/report_celve.php", "?u={user}"},
    WebPath{StocksToBuild, "ostrel/report/report_buju.php", "?u={user}"},
    WebPath{CashFlowTable, "ostrel/cashflow/cashflow_tbl_20days.php", "?id={stock}"},
    WebPath{ControlDegree, "ostrel/kp/index.php", "?u={user}&id={stock}"},

    WebPath{SiteHome, "", ""},
    WebPath{NewsList, "ostrel/news/list.php", "?c={category}"},
    WebPath{HelpManual, "ostrel/help/manual.php", ""},
    WebPath{HelpContact, "ostrel/help/contact.php", ""},
    WebPath{HelpChat, "ostrel/help/chat.php", ""},
    WebPath{Product, "ostrel/product.php", ""},
    WebPath{ContestHome, "ostrel/contest/index.php", ""},
    WebPath{ContestRules, "ostrel/contest/rules.php", ""},
    WebPath{ContestPrizes, "ostrel/contest/prizes.php", ""},
    WebPath{ContestLatest, "ostrel/contest/latest.php", ""},
    WebPath{ContestWinners, "ostrel/contest/winners.php", ""},
    WebPath{ContestCommunity, "ostrel/contest/community.php", ""},
};

// Checks that row i names page i for every row and that the last row is the last page. A page
// added to the enum without its row, or a row out of place, then stops the build instead of
// shifting every later lookup.
constexpr bool inPageOrder() {
  for (std::size_t i = 0; i < kWebPaths.size(); ++i)
    if (static_cast<std::size_t>(kWebPaths[i].page) != i) return false;
  return kWebPaths.back().page == ContestCommunity;
}
static_assert(inPageOrder(), "one row per WebPage, in its order");

}  // namespace

std::span<const WebPath> webPaths() { return kWebPaths; }

// No bounds check is done here: the static_assert above guarantees one row per enumerator, so any
// valid WebPage indexes inside the array.
const WebPath& webPath(WebPage page) { return kWebPaths[static_cast<std::size_t>(page)]; }

// Scans the template left to right, copying literal text and replacing each braced name. Example:
// Login with request "7" and user "ab" but no password gives "?&id=7&u=ab&p={password}";
// Heartbeat's "?t=" has no braces and comes back unchanged.
std::string webQuery(WebPage page, std::initializer_list<WebValue> values) {
  std::string filled;
  std::string_view form = webPath(page).query;
  for (;;) {
    const auto open = form.find('{');
    const auto close = form.find('}', open);
    // A '{' with no later '}' ends the scan, and the final append copies the rest, brace included,
    // as literal text.
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    filled += form.substr(0, open);
    const std::string_view name = form.substr(open + 1, close - open - 1);
    const WebValue* value = nullptr;
    // Every value is checked without stopping, so when a name is given twice the last one wins.
    for (const WebValue& v : values)
      if (v.name == name) value = &v;
    filled += value ? value->text : form.substr(open, close - open + 1);
    // Drops everything up to the closing brace so the next search starts after this placeholder.
    form.remove_prefix(close + 1);
  }
  return filled += form;
}

// Plain concatenation: nothing is inserted between base and path, so a base without a trailing '/'
// runs straight into the path.
std::string webAddress(std::string_view base, WebPage page, std::initializer_list<WebValue> values) {
  std::string address(base);
  address += webPath(page).path;
  return address += webQuery(page, values);
}

}  // namespace ostrel
