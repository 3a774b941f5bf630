// The news page (the ticker's lines) and the message page (the newest pop-up message as
// XML). A data directory without a news file gets one written from its own market at the
// first request: the day's biggest movers, each linking to its money-flow page on this
// server, and a welcome message.
#include <algorithm>

#include "platform/Trace.h"
#include "server/marketweb/MarketEndpoints.h"
#include "server/marketweb/MarketFigures.h"
#include "server/marketweb/NewsEndpoints.h"
#include "server/web/NewsFiles.h"

namespace ostrel {
namespace {

constexpr int kMoversEachWay = 3;
constexpr const char* kWelcomeTitle = "欢迎使用Ostrel股票分析系统";

// The page's path from this site's root: the news links lead to pages of this server.
std::string rootPath(WebPage page) { return "/" + std::string(webPath(page).path); }

std::vector<std::pair<std::string, std::string>> marketNews(const MarketSnapshot& market) {
  std::vector<std::pair<float, const MarketStock*>> moves;
  int rising = 0, falling = 0;
  for (const MarketStock& stock : market.stocks) {
    const auto change = changePercent(stock);
    if (!change) continue;
    moves.emplace_back(*change, &stock);
    if (*change > 0) ++rising;
    if (*change < 0) ++falling;
  }
  std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::pair<std::string, std::string>> items;
  items.emplace_back("今日两市" + std::to_string(rising) + "家上涨、" + std::to_string(falling) + "家下跌",
                     rootPath(WebPage::TodaysNews));
  auto add = [&](const MarketStock& stock, float change) {
    items.emplace_back(nameOf(stock) + "(" + codeText(stock.id) + ")" + (change >= 0 ? "涨" : "跌") + fixed(std::abs(change), 2) +
                           "%，资金流向一览",
                       webAddress("/", WebPage::CashFlowTable, {{"stock", std::to_string(stock.id)}}));
  };
  for (int i = 0; i < kMoversEachWay && i < static_cast<int>(moves.size()); ++i) add(*moves[i].second, moves[i].first);
  for (int i = 0; i < kMoversEachWay && static_cast<int>(moves.size()) - 1 - i >= kMoversEachWay; ++i) {
    const auto& move = moves[moves.size() - 1 - i];
    add(*move.second, move.first);
  }
  items.emplace_back("主力控盘度居前的股票", rootPath(WebPage::TradingStrategy));
  return items;
}

// The news file, written from the market when there is none yet.
std::optional<std::string> newsText(MarketAnalysis& analysis, std::mutex& writing) {
  const std::string& dataDir = analysis.snapshots.tree().root();
  if (auto text = readRollNews(dataDir)) return text;
  std::lock_guard lock(writing);
  if (auto text = readRollNews(dataDir)) return text;
  const auto market = analysis.snapshots.current();
  if (!market) return std::nullopt;
  std::string error;
  if (!writeRollNews(dataDir, marketNews(*market), &error)) {
    tracef("-->news: %s\n", error.c_str());
    return std::nullopt;
  }
  if (readMessages(dataDir).empty()) {
    StoredMessage welcome;
    welcome.title = kWelcomeTitle;
    welcome.url = rootPath(WebPage::NewsMessage);
    welcome.pubDate = market->stocks.empty() || !market->stocks.front().quote ? 0 : market->stocks.front().quote->time;
    welcome.description = "行情、资讯和消息均由本服务器提供。点击查看详情。";
    if (!appendMessage(dataDir, welcome, &error)) tracef("-->messages: %s\n", error.c_str());
  }
  return readRollNews(dataDir);
}

}  // namespace

void addNewsEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis) {
  auto writing = std::make_shared<std::mutex>();
  registry.add(WebPage::RollNews, [analysis, writing](const WebRequest&) {
    auto text = newsText(*analysis, *writing);
    return WebReply::text(text.value_or(""));
  });
  registry.add(WebPage::MessagePop, [analysis, writing](const WebRequest&) {
    newsText(*analysis, *writing);  // a new data directory gets its welcome message with its news
    WebReply reply;
    reply.contentType = "text/xml; charset=utf-8";
    const auto newest = newestMessage(analysis->snapshots.tree().root());
    reply.body = newest ? messageXml(*newest) : emptyMessageXml();
    return reply;
  });
}

}  // namespace ostrel
