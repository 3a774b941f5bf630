#pragma once
// The web service's addresses: every page below the base address that the client asks for,
// with the query it sends, in one table. The client builds its addresses from it and the
// reference server routes by it, so the two cannot drift apart.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace ostrel {

enum class WebPage {
  // The client's own requests.
  Login,
  Heartbeat,
  ServerList,
  InstallNotice,
  Update,
  UpdateSignature,
  RollNews,
  MessagePop,
  NewsMessage,  // a pop-up message's page: the path comes with the message
  // The analysis windows and the K-line chart's indicator tip.
  RankingList,
  ControlTop,
  ControlAdd,
  TechPool,
  LongPool,
  ShortPool,
  TrendDiagnosis,
  IndicatorTip,
  // The login dialog's links.
  SignUp,
  RecoverPassword,
  LoginChat,
  // The web-page dialogs of the menus.
  CashFlow5Days,
  CashFlow10Days,
  CashFlow20Days,
  CashFlow30Days,
  CashFlowInTop,
  CashFlowOutTop,
  LatestNotices,
  PoolWeek,
  PoolMonth,
  PoolWeekSuper,
  PoolMonthSuper,
  PoolCashSuper,
  TodaysNews,
  KeyNotices,
  WorldMarkets,
  MarketRumours,
  TradingStrategy,
  StocksToBuild,
  CashFlowTable,
  ControlDegree,
  // The browser pages of the menus. The browser command adds "u=USER" to the address it
  // opens, this default or one set in run.ini, when it is a page of the service's own.
  SiteHome,
  NewsList,
  HelpManual,
  HelpContact,
  HelpChat,
  Product,
  ContestHome,
  ContestRules,
  ContestPrizes,
  ContestLatest,
  ContestWinners,
  ContestCommunity,
};

struct WebPath {
  WebPage page;
  // Below the base address, without a leading "/"; the letter case is the service's.
  std::string_view path;
  // What follows the path: literal text with "{name}" where a value goes.
  std::string_view query;
};

// Every row, in the order of WebPage.
std::span<const WebPath> webPaths();
const WebPath& webPath(WebPage page);

struct WebValue {
  std::string_view name;
  std::string_view text;  // put in as given: encode it first where the query needs it
};

// The page's query with every "{name}" replaced by the value of that name. Values the query
// does not name are ignored; a name without a value stays as written, so that a missing
// value shows in the address.
std::string webQuery(WebPage page, std::initializer_list<WebValue> values = {});
// base + the page's path + its query.
std::string webAddress(std::string_view base, WebPage page, std::initializer_list<WebValue> values = {});

}  // namespace ostrel
