// The readable pages of the web side that the client's menus open: the money-flow tables
// of a stock, the reports, tips and stock pools computed from the served market, the
// control index page, the news lists, the indicator descriptions and the site's own pages
// (help, contact, the stock-picking contest, sign-up). Every text is escaped; query values
// are only looked up, never shown as given.
#include <algorithm>
#include <array>
#include <charconv>
#include <functional>

#include "formula/FormulaSetSource.h"
#include "platform/TextCodec.h"
#include "server/analysis/ControlIndex.h"
#include "server/web/HtmlPage.h"
#include "server/marketweb/MarketEndpoints.h"
#include "server/marketweb/MarketFigures.h"
#include "server/web/NewsFiles.h"
#include "server/marketweb/SitePages.h"

namespace ostrel {
namespace {

// Row count of the net inflow and net outflow rankings, matching the 50 in their page titles.
constexpr int kTopCount = 50;
// Row count of most other ranked tables: movers, amount, amplitude, control and pool lists.
constexpr int kShortList = 20;
// At most this many dated rows of past control values on the control page, newest first.
constexpr int kControlHistory = 10;
// limitPage treats a change of at least this, up or down, as a limit move.
constexpr float kLimitMove = 9.9f;  // percent: a day's price limit
constexpr const char* kSiteName = "Ostrel财经";

using PageMaker = std::function<WebReply(const MarketSnapshot&, const WebRequest&)>;

// Four cells that follow the rank column of kRankHeaders: code, UTF-8 name, last price and change
// with two decimals. A dash stands in where there is no quote or no computable change.
std::vector<std::string> stockCells(const MarketStock& stock) {
  const auto change = changePercent(stock);
  return {codeText(stock.id), nameOf(stock), stock.quote ? fixed(stock.quote->last, 2) : "-",
          change ? fixed(*change, 2) + "%" : "-"};
}

// The A shares with a traded quote, ordered by the key (largest first), at most `count`.
std::vector<const MarketStock*> topBy(const MarketSnapshot& market, int count,
                                      const std::function<std::optional<double>(const MarketStock&)>& key) {
  // Stocks for which the key yields nothing are left out, so each page's key lambda decides which
  // stocks may appear at all.
  std::vector<std::pair<double, const MarketStock*>> keyed;
  for (const MarketStock& stock : market.stocks) {
    if (auto value = key(stock)) keyed.emplace_back(*value, &stock);
  }
  // A stable sort keeps snapshot order among equal keys, so ties rank the same way on every
  // request for the same snapshot.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<const MarketStock*> out;
  for (std::size_t i = 0; i < keyed.size() && i < static_cast<std::size_t>(count); ++i) out.push_back(keyed[i].second);
  return out;
}

// Net flow of the newest day only. That is the session's appended bar when the quote is of a new
// date, else the last stored bar. Stocks without a computable change give nothing.
std::optional<double> todayNet(const MarketStock& stock) {
  if (!changePercent(stock)) return std::nullopt;
  const auto days = flowDays(stock, 1);
  if (days.empty()) return std::nullopt;
  return days.back().net();
}

// Ranks start at 1 and follow the given order. The extra column is added only when a function is
// passed, matching headersWith rather than kRankHeaders.
std::vector<std::vector<std::string>> rankedRows(const std::vector<const MarketStock*>& stocks,
                                                 const std::function<std::string(const MarketStock&)>& extra) {
  std::vector<std::vector<std::string>> rows;
  int rank = 0;
  for (const MarketStock* stock : stocks) {
    auto row = stockCells(*stock);
    row.insert(row.begin(), std::to_string(++rank));
    if (extra) row.push_back(extra(*stock));
    rows.push_back(std::move(row));
  }
  return rows;
}

const std::vector<std::string> kRankHeaders = {"排名", "代码", "名称", "最新", "涨跌幅"};

// Returns a copy, so kRankHeaders itself never grows.
std::vector<std::string> headersWith(std::string extra) {
  auto headers = kRankHeaders;
  headers.push_back(std::move(extra));
  return headers;
}

// The money flow of one stock over `days` days.
WebReply flowPage(const MarketStock* stock, int days) {
  // A lookup that found no stock, from a bad or unknown query, gives the readable not-found page.
  if (!stock) return notFoundPage("这只股票");
  const std::string title = std::to_string(days) + "日资金流入分析";
  HtmlPage page(title + " - " + nameOf(*stock) + "(" + codeText(stock->id) + ")");
  const auto flow = flowDays(*stock, days);
  double in = 0, out = 0;
  std::vector<std::vector<std::string>> rows;
  // Walks backwards so the table lists the newest day first, while the totals still cover every
  // day returned.
  for (auto it = flow.rbegin(); it != flow.rend(); ++it) {
    in += it->inflow;
    out += it->outflow;
    rows.push_back({dateText(it->time), fixed(it->close, 2), fixed(it->change, 2) + "%", tenThousands(it->amount),
                    tenThousands(it->inflow), tenThousands(it->outflow), tenThousands(it->net())});
  }
  // The count shown is the number of days actually returned. It is smaller than the requested span
  // when the stock has fewer bars.
  page.paragraph("统计" + std::to_string(flow.size()) + "个交易日：流入" + tenThousands(in) + "万元，流出" +
                 tenThousands(out) + "万元，净流入" + tenThousands(in - out) + "万元。");
  page.paragraph("流入按每日收盘价在当日最高、最低价之间的位置估算：自最低价上涨的部分计为流入，其余计为流出。");
  page.table({"日期", "收盘", "涨跌幅", "成交额(万元)", "流入(万元)", "流出(万元)", "净流入(万元)"}, rows);
  return page.reply();
}

// For the outflow ranking the key is the negated net, so the largest outflow sorts first. The
// extra column still shows the signed net.
WebReply flowTopPage(const MarketSnapshot& market, bool inflow) {
  HtmlPage page(inflow ? "资金净流入前50名" : "资金净流出前50名");
  const auto top = topBy(market, kTopCount, [inflow](const MarketStock& stock) -> std::optional<double> {
    const auto net = todayNet(stock);
    if (!net) return std::nullopt;
    return inflow ? *net : -*net;
  });
  // The dereference relies on topBy having kept only stocks whose todayNet had a value.
  page.table(headersWith("净流入(万元)"), rankedRows(top, [](const MarketStock& s) { return tenThousands(*todayNet(s)); }));
  return page.reply();
}

WebReply moversPage(const MarketSnapshot& market, const std::string& title, const std::string& intro) {
  HtmlPage page(title);
  // Only stocks with a computable change are counted; an exact zero change counts as flat.
  int rising = 0, falling = 0, flat = 0;
  for (const MarketStock& stock : market.stocks) {
    const auto change = changePercent(stock);
    if (!change) continue;
    (*change > 0 ? rising : *change < 0 ? falling : flat) += 1;
  }
  page.paragraph(intro);
  page.paragraph("今日上涨" + std::to_string(rising) + "家，下跌" + std::to_string(falling) + "家，平盘" +
                 std::to_string(flat) + "家。");
  page.heading("涨幅居前");
  page.table(kRankHeaders, rankedRows(topBy(market, kShortList, [](const MarketStock& s) -> std::optional<double> {
                                        return changePercent(s);
                                      }), {}));
  page.heading("跌幅居前");
  // Negating the change sorts the largest drop first.
  page.table(kRankHeaders, rankedRows(topBy(market, kShortList, [](const MarketStock& s) -> std::optional<double> {
                                        const auto c = changePercent(s);
                                        if (!c) return std::nullopt;
                                        return -*c;
                                      }), {}));
  return page.reply();
}

// Lists every stock at or past the limit move rather than a fixed top count, because the count
// passed is the whole market size.
WebReply limitPage(const MarketSnapshot& market, const std::string& title) {
  HtmlPage page(title);
  auto atLimit = [&](bool up) {
    return topBy(market, static_cast<int>(market.stocks.size()), [up](const MarketStock& s) -> std::optional<double> {
      const auto c = changePercent(s);
      // Example: +9.95 is kept in the up list and -10.0 in the down list, while +9.8 or -9.8 is
      // dropped from both.
      if (!c || (up ? *c < kLimitMove : *c > -kLimitMove)) return std::nullopt;
      return up ? *c : -*c;
    });
  };
  const auto up = atLimit(true), down = atLimit(false);
  page.heading("涨停股票（" + std::to_string(up.size()) + "只）");
  if (up.empty()) page.paragraph("今日没有涨停的股票。");
  else page.table(kRankHeaders, rankedRows(up, {}));
  page.heading("跌停股票（" + std::to_string(down.size()) + "只）");
  if (down.empty()) page.paragraph("今日没有跌停的股票。");
  else page.table(kRankHeaders, rankedRows(down, {}));
  return page.reply();
}

// Ranks by the quote's amount. The key requires changePercent first, which also means the quote
// the extra column dereferences is present.
WebReply amountPage(const MarketSnapshot& market) {
  HtmlPage page("最新公告");
  page.paragraph("成交金额居前的股票，交易活跃，请关注其公告与异动。");
  const auto top = topBy(market, kShortList, [](const MarketStock& s) -> std::optional<double> {
    if (!changePercent(s)) return std::nullopt;
    return s.quote->amount;
  });
  page.table(headersWith("成交额(万元)"), rankedRows(top, [](const MarketStock& s) { return tenThousands(s.quote->amount); }));
  return page.reply();
}

WebReply amplitudePage(const MarketSnapshot& market) {
  HtmlPage page("市场传闻");
  page.paragraph("以下股票今日振幅居前，市场关注度高；传闻未经证实，请以公告为准。");
  // Amplitude is the day's high-low range against the previous close: high 11, low 10 and previous
  // close 10 give 10.00%. changePercent ensures previousClose is positive.
  auto amplitude = [](const MarketStock& s) -> std::optional<double> {
    if (!changePercent(s)) return std::nullopt;
    return (s.quote->high - s.quote->low) * 100.0 / s.quote->previousClose;
  };
  const auto top = topBy(market, kShortList, amplitude);
  page.table(headersWith("振幅"), rankedRows(top, [&](const MarketStock& s) { return fixed(*amplitude(s), 2) + "%"; }));
  return page.reply();
}

// Control index of the stored daily bars, without the session bar that barsWithToday would add.
// controlPage and layoutPage pass `back` to read earlier values.
std::optional<double> control(const MarketStock& s, int back = 0) {
  const auto value = controlIndex(s.bars(), back);
  if (!value) return std::nullopt;
  return *value;
}

WebReply strategyPage(const MarketSnapshot& market) {
  HtmlPage page("操盘策略");
  int rising = 0, falling = 0;
  for (const MarketStock& stock : market.stocks) {
    const auto change = changePercent(stock);
    if (change && *change > 0) ++rising;
    if (change && *change < 0) ++falling;
  }
  // The 3/2 factor uses integer division. With 5 falling stocks, the rising count must exceed 7
  // for the bullish text. The bearish test mirrors it, and anything between gives the neutral
  // text.
  if (rising > falling * 3 / 2) page.paragraph("上涨家数明显多于下跌家数，市场做多气氛较浓，可适当参与强势股，注意控制仓位。");
  else if (falling > rising * 3 / 2) page.paragraph("下跌家数明显多于上涨家数，市场偏弱，宜控制仓位、观望为主。");
  else page.paragraph("涨跌家数大致相当，市场处于震荡格局，宜高抛低吸、快进快出。");
  page.heading("主力控盘度居前");
  // Stocks without a control value drop out of this ranking and its column.
  page.table(headersWith("控盘度"), rankedRows(topBy(market, kShortList, [](const MarketStock& s) { return control(s); }),
                                             [](const MarketStock& s) { return fixed(*control(s), 2); }));
  return page.reply();
}

WebReply layoutPage(const MarketSnapshot& market) {
  HtmlPage page("布局股票");
  page.paragraph("近" + std::to_string(kAccumulationDays) + "日主力控盘度上升最多的股票，可作为中线布局的参考。");
  // The rise compares the control value now with the one kAccumulationDays bars back. A stock
  // lacking either value is left out.
  auto rise = [](const MarketStock& s) -> std::optional<double> {
    const auto now = control(s), before = control(s, kAccumulationDays);
    if (!now || !before) return std::nullopt;
    return *now - *before;
  };
  page.table(headersWith("控盘度上升"),
             rankedRows(topBy(market, kShortList, rise), [&](const MarketStock& s) { return fixed(*rise(s), 2); }));
  return page.reply();
}

WebReply controlPage(const MarketSnapshot& market, const MarketStock* stock) {
  if (!stock) return notFoundPage("这只股票");
  HtmlPage page("主力控盘度 - " + nameOf(*stock) + "(" + codeText(stock->id) + ")");
  const auto now = control(*stock);
  // Without a current value, the page explains the short history instead of showing a table.
  if (!now) {
    page.paragraph("这只股票的日线不足" + std::to_string(kControlDays) + "天，无法计算主力控盘度。");
    return page.reply();
  }
  // Gathers every stock's current control value to place this stock within the whole market.
  std::vector<double> all;
  for (const MarketStock& s : market.stocks) {
    if (auto v = control(s)) all.push_back(*v);
  }
  const auto below = std::count_if(all.begin(), all.end(), [&](double v) { return v < *now; });
  // Example: 100 values with 60 below give 1 + 240/100 = 3. An empty list gives band 1, and the
  // min below caps the band shown at 4.
  const int degree = all.empty() ? 1 : 1 + static_cast<int>(below * 4 / static_cast<long>(all.size()));
  page.paragraph("控盘度" + fixed(*now, 2) + "（近" + std::to_string(kControlDays) + "日成交量中上涨日所占的百分比），" +
                 "在全部A股中位于第" + std::to_string(std::min(degree, 4)) + "档（4档最高）。");
  std::vector<std::vector<std::string>> rows;
  const auto& bars = stock->bars();
  // Steps back one bar at a time for up to kControlHistory rows, stopping early at the first
  // position with no value.
  for (int back = 0; back < kControlHistory && back < static_cast<int>(bars.size()); ++back) {
    const auto value = control(*stock, back);
    if (!value) break;
    // The row's date is that of the bar `back` places from the newest, the same offset passed to
    // control.
    rows.push_back({dateText(bars[bars.size() - 1 - back].time), fixed(*value, 2)});
  }
  page.table({"日期", "控盘度"}, rows);
  return page.reply();
}

// The pool number selects the TechnicalPools text. When no text comes back, the page shows the
// notice about the missing formula set instead of a table.
WebReply poolPage(MarketAnalysis& analysis, const MarketSnapshot& market, const std::string& title, int pool) {
  HtmlPage page(title);
  const auto text = analysis.pools.text(pool, market);
  if (!text) {
    page.paragraph("股票池暂时无法计算（服务器没有公式集）。");
    return page.reply();
  }
  std::vector<std::vector<std::string>> rows;
  std::string_view rest(*text);
  // Splits the text at newlines. A last line without a newline is taken whole, and a trailing
  // newline ends the loop without an empty row.
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::vector<std::string> fields;
    // Splits one line at tabs; the piece after the last tab becomes the final field, so n tabs
    // give n + 1 fields.
    while (true) {
      const auto tab = line.find('\t');
      fields.emplace_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    // Field 0 is not shown; fields 1 to 3 fill the code, name and date columns. Lines with fewer
    // than four fields are skipped.
    if (fields.size() >= 4) rows.push_back({fields[1], fields[2], fields[3]});
  }
  page.paragraph("入选" + std::to_string(rows.size()) + "只股票，最新信号在前。");
  page.table({"股票代码", "股票名称", "推荐日期"}, rows);
  return page.reply();
}

// Ranks by the summed net flow of the last five days. Only a stock with no bars and no traded
// quote gives no days and is left out.
WebReply cashPoolPage(const MarketSnapshot& market) {
  HtmlPage page("经典股票池");
  constexpr int kPoolDays = 5;
  auto net = [](const MarketStock& s) -> std::optional<double> {
    const auto days = flowDays(s, kPoolDays);
    if (days.empty()) return std::nullopt;
    double sum = 0;
    for (const auto& d : days) sum += d.net();
    return sum;
  };
  page.paragraph("近" + std::to_string(kPoolDays) + "日资金净流入最多的股票。");
  page.table(headersWith("净流入(万元)"), rankedRows(topBy(market, kShortList, net), [&](const MarketStock& s) {
               return tenThousands(*net(s));
             }));
  return page.reply();
}

// The c query value is a 1-based index into these 16 names.
constexpr std::array<const char*, 16> kNewsCategories = {"大势研判", "今日牛股", "股市播报", "名家观点", "热点板块", "主力动向",
                                                         "数据研究", "股票知识", "市场传闻", "私募内参", "指标公式", "高手经验",
                                                         "股票书籍", "理财攻略", "收藏宝典", "致富经"};

WebReply newsListPage(const MarketSnapshot& market, const std::string& dataDir, const WebRequest& request) {
  const std::string c = request.param("c");
  int category = 0;
  // c must be the whole text of a decimal from 1 to the category count; anything else gives the
  // not-found page.
  const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), category);
  if (c.empty() || ec != std::errc{} || end != c.data() + c.size() || category < 1 ||
      category > static_cast<int>(kNewsCategories.size()))
    return notFoundPage("这个栏目");
  HtmlPage page(std::string(kNewsCategories[category - 1]) + " - " + kSiteName);
  // Without a news file, the page shows only the market table below.
  if (const auto news = readRollNews(dataDir)) {
    std::string_view rest(*news);
    while (!rest.empty()) {
      // News lines end with CRLF, hence the skip of two characters. A last line without one is
      // taken whole.
      const auto stop = rest.find("\r\n");
      std::string_view line = rest.substr(0, stop);
      rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop + 2);
      const auto tab = line.find('\t');
      // Each line is the link text, a tab, then the target. Lines without a tab, or with empty
      // text, are skipped.
      if (tab == std::string_view::npos || tab == 0) continue;
      page.link(line.substr(tab + 1), line.substr(0, tab));  // links are absolute paths or addresses
    }
  }
  page.heading("今日市场");
  // The ten top risers of the session, the same for every category.
  page.table(kRankHeaders, rankedRows(topBy(market, 10, [](const MarketStock& s) -> std::optional<double> {
                                        return changePercent(s);
                                      }), {}));
  return page.reply();
}

// The id must be a whole decimal. The first stored message with that id is shown, and no match
// gives the not-found page.
WebReply messagePage(const std::string& dataDir, const WebRequest& request) {
  const std::string text = request.param("id");
  int id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return notFoundPage("这条消息");
  for (const StoredMessage& message : readMessages(dataDir)) {
    if (message.id != id) continue;
    HtmlPage page(message.title);
    // pubDate is narrowed to the 32-bit time that dateText takes.
    page.paragraph(dateText(static_cast<std::int32_t>(message.pubDate)));
    page.paragraph(message.description);
    return page.reply();
  }
  return notFoundPage("这条消息");
}

// The indicator description the K-line chart's tip button opens: the formula of the
// served formula set with that id.
WebReply indicatorTipPage(const std::string& formulaDir, const WebRequest& request) {
  const std::string text = request.param("id");
  int id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return notFoundPage("这个指标");
  // The set is loaded from the folder path here at each request; a failed load gives a not-found
  // page for the set.
  const auto set = loadFormulaSet(formulaDir);
  if (!set) return notFoundPage("指标公式集");
  // Searches every group in order and shows the first formula with the id.
  for (const FormulaGroup& group : set->groups) {
    for (const FormulaDefinition& formula : group.formulas) {
      if (formula.id != id) continue;
      const std::string shown = utf16ToUtf8(formula.displayName);
      // The title is the name, plus the display name when that is not empty.
      HtmlPage page(utf16ToUtf8(formula.name) + (shown.empty() ? "" : " " + shown));
      const std::string description = utf16ToUtf8(formula.description);
      // The description becomes one paragraph per line, skipping empty lines.
      for (std::string_view lines = description; !lines.empty();) {
        const auto stop = lines.find('\n');
        if (const auto line = lines.substr(0, stop); !line.empty()) page.paragraph(line);
        lines.remove_prefix(stop == std::string_view::npos ? lines.size() : stop + 1);
      }
      std::vector<std::vector<std::string>> rows;
      for (const FormulaParameter& p : formula.parameters)
        rows.push_back({utf16ToUtf8(p.name), utf16ToUtf8(p.min), utf16ToUtf8(p.max), utf16ToUtf8(p.defaultValue)});
      // The parameter table appears only for formulas that have parameters.
      if (!rows.empty()) page.table({"参数", "最小", "最大", "缺省"}, rows);
      return page.reply();
    }
  }
  return notFoundPage("这个指标");
}

// A fixed page: the web page it answers, its title and its single paragraph.
struct StaticPage {
  WebPage page;
  const char* title;
  const char* text;
};

constexpr StaticPage kStaticPages[] = {
    {WebPage::HelpManual, "帮助说明书",
     "键盘精灵：直接输入股票代码或拼音首字母后回车打开股票。F5在分时图与K线图之间切换，F10查看公司资料，"
     "F6查看自选股，Esc返回报价表。菜单“资讯”中的网页由本服务器生成。"},
    {WebPage::HelpContact, "联系我们", "这是Ostrel参考服务器的演示站点，页面内容由服务器根据它提供的行情计算生成。"},
    {WebPage::HelpChat, "在线客服", "演示站点没有在线客服。常见问题请查看帮助说明书。"},
    {WebPage::Product, "产品介绍",
     "Ostrel经典版：报价分析、即时分析、技术分析、资金分析、筹码分布、公司资料和自编指标公式。"},
    {WebPage::ContestRules, "大赛规则", "参赛者每日推荐一只股票，按推荐后五个交易日的涨幅排名。"},
    {WebPage::ContestPrizes, "奖项设置", "演示大赛只设荣誉奖：周冠军、月冠军和年度高手。"},
    {WebPage::ContestCommunity, "大赛社区", "演示站点的社区暂未开放。"},
    {WebPage::SignUp, "免费注册", "演示服务器的账户由管理员用 ostrel-server --add-user 建立；演示账户为 demo。"},
    {WebPage::RecoverPassword, "找回密码", "请联系服务器管理员，用 ostrel-server --add-user 重新设置密码。"},
    {WebPage::LoginChat, "在线咨询", "演示站点没有在线客服。常见问题请查看帮助说明书。"},
};

}  // namespace

// Registers every readable page. Most go through withMarket; those that do not need the market are
// registered directly.
void addSitePages(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis) {
  // The data directory path is read once here and copied into the news and message handlers.
  const std::string dataDir = analysis->snapshots.tree().root();
  // Pages computed from the market: a readable notice when it cannot be read.
  auto withMarket = [analysis](PageMaker make) {
    return [analysis, make = std::move(make)](const WebRequest& request) {
      const auto market = analysis->snapshots.current();
      if (!market) return notFoundPage("行情数据");
      return make(*market, request);
    };
  };
  // Each span registers its own page; these pages find the stock by the m and c query values.
  const std::pair<WebPage, int> flows[] = {{WebPage::CashFlow5Days, 5},
                                           {WebPage::CashFlow10Days, 10},
                                           {WebPage::CashFlow20Days, 20},
                                           {WebPage::CashFlow30Days, 30}};
  for (const auto& [page, days] : flows) {
    registry.add(page, withMarket([days](const MarketSnapshot& m, const WebRequest& r) {
                   return flowPage(stockByMarketCode(m, r.param("m"), r.param("c")), days);
                 }));
  }
  // The table page finds the stock by its decimal id and always shows 20 days.
  registry.add(WebPage::CashFlowTable, withMarket([](const MarketSnapshot& m, const WebRequest& r) {
                 return flowPage(stockById(m, r.param("id")), 20);
               }));
  registry.add(WebPage::CashFlowInTop,
               withMarket([](const MarketSnapshot& m, const WebRequest&) { return flowTopPage(m, true); }));
  registry.add(WebPage::CashFlowOutTop,
               withMarket([](const MarketSnapshot& m, const WebRequest&) { return flowTopPage(m, false); }));
  registry.add(WebPage::LatestNotices, withMarket([](const MarketSnapshot& m, const WebRequest&) { return amountPage(m); }));
  registry.add(WebPage::TodaysNews, withMarket([](const MarketSnapshot& m, const WebRequest&) {
                 return moversPage(m, "今日要闻", "今日沪深两市个股涨跌一览。");
               }));
  registry.add(WebPage::KeyNotices,
               withMarket([](const MarketSnapshot& m, const WebRequest&) { return limitPage(m, "重点公告"); }));
  registry.add(WebPage::WorldMarkets, withMarket([](const MarketSnapshot& m, const WebRequest&) {
                 return moversPage(m, "外围市场", "本服务器只提供沪深两市的行情；以下为两市今日表现，供参考。");
               }));
  registry.add(WebPage::MarketRumours,
               withMarket([](const MarketSnapshot& m, const WebRequest&) { return amplitudePage(m); }));
  registry.add(WebPage::TradingStrategy, withMarket([](const MarketSnapshot& m, const WebRequest&) { return strategyPage(m); }));
  registry.add(WebPage::StocksToBuild, withMarket([](const MarketSnapshot& m, const WebRequest&) { return layoutPage(m); }));
  registry.add(WebPage::ControlDegree, withMarket([](const MarketSnapshot& m, const WebRequest& r) {
                 return controlPage(m, stockById(m, r.param("id")));
               }));
  // Maps a pool page to its title and the TechnicalPools number it shows.
  struct PoolPage {
    WebPage page;
    const char* title;
    int pool;
  };
  const PoolPage pools[] = {
      {WebPage::PoolWeek, "经典股票池", 1},
      {WebPage::PoolMonth, "波段股票池", 2},
      {WebPage::PoolWeekSuper, "经典股票池", 3},
      {WebPage::PoolMonthSuper, "智能股票池", 4},
  };
  for (const PoolPage& p : pools) {
    // Copied out because the pools array is local to this function, while the handlers outlive it.
    const std::string title = p.title;
    const int pool = p.pool;
    registry.add(p.page, withMarket([analysis, title, pool](const MarketSnapshot& m, const WebRequest&) {
                   return poolPage(*analysis, m, title, pool);
                 }));
  }
  registry.add(WebPage::PoolCashSuper,
               withMarket([](const MarketSnapshot& m, const WebRequest&) { return cashPoolPage(m); }));
  registry.add(WebPage::NewsList, withMarket([dataDir](const MarketSnapshot& m, const WebRequest& r) {
                 return newsListPage(m, dataDir, r);
               }));
  // Message pages read only the stored messages, so they work without a market snapshot.
  registry.add(WebPage::NewsMessage, [dataDir](const WebRequest& r) { return messagePage(dataDir, r); });
  registry.add(WebPage::ContestHome, withMarket([](const MarketSnapshot& m, const WebRequest&) {
                 return moversPage(m, "荐股大赛", "欢迎参加荐股大赛。今日市场表现如下，祝您选股顺利。");
               }));
  // Shows pool 1 under its own title, checking the snapshot itself instead of going through
  // withMarket.
  registry.add(WebPage::ContestLatest, [analysis](const WebRequest&) {
    const auto market = analysis->snapshots.current();
    if (!market) return notFoundPage("行情数据");
    return poolPage(*analysis, *market, "最新推荐", 1);
  });
  registry.add(WebPage::ContestWinners, withMarket([](const MarketSnapshot& m, const WebRequest&) {
                 return moversPage(m, "获奖高手", "今日涨幅居前的股票，推荐它们的选手暂列前茅。");
               }));
  for (const StaticPage& p : kStaticPages) {
    // Copied into std::string and captured by value for each handler.
    const std::string title = p.title, text = p.text;
    registry.add(p.page, [title, text](const WebRequest&) { return HtmlPage(title).paragraph(text).reply(); });
  }
  // Captures a copy of the formula folder, not the analysis.
  registry.add(WebPage::IndicatorTip, [formulaDir = analysis->formulaDir](const WebRequest& r) {
    return indicatorTipPage(formulaDir, r);
  });
  // The home page needs no market and links to a few of the site's pages.
  registry.add(WebPage::SiteHome, [](const WebRequest&) {
    HtmlPage page(kSiteName);
    page.paragraph("Ostrel参考服务器的演示站点。");
    page.link(webPath(WebPage::TodaysNews).path, "今日要闻");
    page.link(webAddress("", WebPage::NewsList, {{"category", "1"}}), "大势研判");
    page.link(webPath(WebPage::ContestHome).path, "荐股大赛");
    page.link(webPath(WebPage::HelpManual).path, "帮助说明书");
    return page.reply();
  });
}

}  // namespace ostrel
