/*
 * Builds the demo market's company data for each stock: financial figures derived from its market
 * value with seeded random ratios, those figures packed into a finance record, a sectioned Chinese
 * company text, and the sector block list. makeFinance must run first, since financeRecord and
 * companyText only read its FinanceFigures. Its random stream is keyed by seed and stock id, so
 * each stock's figures repeat exactly for the same seed.
 */
#include "server/demo/CompanyData.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "market/MarketTime.h"
#include "server/demo/DemoRandom.h"

namespace ostrel::demo {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr int kReportDelayDays = 30;  // a quarter's figures appear about a month after it ends

// Each category owns its own high byte of ids: the heading has the low 24 bits zero and its
// entries are numbered from heading + 1, in the order of the name lists.
constexpr std::int32_t kIndustryHeading = 0x1000000;
constexpr std::int32_t kConceptHeading = 0x2000000;
constexpr std::int32_t kRegionHeading = 0x3000000;

std::string dateText(std::int64_t t) {
  const std::tm tm = marketTime(t);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

// The format must take exactly one double.
std::string number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The latest quarter end whose report is out by the session day.
std::int64_t latestReport(std::int64_t sessionDay, int* quarter) {
  const std::tm tm = marketTime(sessionDay);
  int year = tm.tm_year + 1900;
  static const int kEnds[4][2] = {{3, 31}, {6, 30}, {9, 30}, {12, 31}};
  for (int attempt = 0; attempt < 8; ++attempt) {
    for (int q = 3; q >= 0; --q) {
      const std::int64_t end = marketMidnight(year, kEnds[q][0], kEnds[q][1]);
      if (end + kReportDelayDays * kDay <= sessionDay) {
        *quarter = q + 1;
        return end;
      }
    }
    --year;
  }
  *quarter = 4;
  return sessionDay;
}

// Compounds each event's per-share bonus and rights ratio: 10,000 with one 0.3 bonus becomes
// 13,000.
double sharesNow(const SeriesHistory& history, double shares) {
  for (const auto& event : history.events) shares *= 1.0 + event.bonusShares + event.rightsShares;
  return shares;
}

}  // namespace

FinanceFigures makeFinance(const StockProfile& stock, const SeriesHistory& history, std::int64_t sessionDay,
                           std::uint64_t seed) {
  // The stream is derived from the stock id, so each stock draws its own repeatable numbers.
  DemoRandom rng(seed, 0x200000000ull + stock.id);
  FinanceFigures f;
  int quarter = 4;
  f.reportDate = latestReport(sessionDay, &quarter);
  f.totalShares = sharesNow(history, stock.totalShares);
  f.floatShares = sharesNow(history, stock.floatShares);
  // Value uses the last daily close, or the start price when there is no history.
  const double price = history.daily.empty() ? stock.startPrice : history.daily.back().close;
  // Shares are in units of 10,000 and prices in yuan, so ×10 gives thousands of yuan: 5,000 × 10 ×
  // 10.00 = 500,000, that is 500 million yuan.
  const double marketValue = f.totalShares * 10.0 * price;  // thousands of yuan
  const bool bank = industryNames()[static_cast<std::size_t>(stock.industry)] == "银行";
  // Banks get a low price-to-book in [0.5, 1.1); other stocks a log-normal around 2.6.
  const double priceToBook = bank ? rng.uniform(0.5, 1.1) : rng.logNormal(2.6, 0.5);
  const double equity = marketValue / priceToBook;
  // equityShare is equity over assets: with equity 100,000 and a share of 0.5, assets are 200,000
  // and liabilities 100,000.
  const double equityShare = bank ? rng.uniform(0.06, 0.09) : rng.uniform(0.25, 0.75);
  f.totalAssets = std::round(equity / equityShare);
  f.liabilities = std::round(f.totalAssets - equity);
  f.equityRatio = equityShare * 100.0;
  // The annual earnings yield is prorated by the quarters covered: quarter 2 books half a year's
  // profit.
  f.netProfit = std::round(marketValue * stock.earningsYield * quarter / 4.0);
  // A profit is grossed up by dividing by 0.75–0.85; a loss is made 5% deeper.
  f.totalProfit = std::round(f.netProfit > 0 ? f.netProfit / rng.uniform(0.75, 0.85) : f.netProfit * 1.05);
  const double margin = bank ? rng.uniform(0.3, 0.45) : rng.uniform(0.04, 0.25);
  // fabs keeps income positive for loss makers; the second term adds a prorated 1% of market
  // value.
  f.mainIncome = std::round(std::fabs(f.netProfit) / margin + marketValue * 0.01 * quarter / 4.0);
  // Shares × 10 is the count in thousands, so thousands of yuan per thousand shares is yuan per
  // share.
  f.earningsPerShare = f.netProfit / (f.totalShares * 10.0);
  f.netAssetsPerShare = equity / (f.totalShares * 10.0);
  f.returnOnEquity = f.netProfit / equity * 100.0;
  return f;
}

FinanceRecord financeRecord(StockId id, const FinanceFigures& f) {
  using R = FinanceRecord;
  R record = R::forStock(id, static_cast<std::int32_t>(f.reportDate));
  record.setFloat(R::kTotalShares, static_cast<float>(f.totalShares));
  record.setFloat(R::kCirculatingShares, static_cast<float>(f.floatShares));
  record.setFloat(R::kTotalAssets, static_cast<float>(f.totalAssets));
  // The second part is the remainder, so the two liability fields always add up to the rounded
  // total.
  record.setFloat(R::kLiabilitiesFirst, static_cast<float>(std::round(f.liabilities * 0.6)));
  record.setFloat(R::kLiabilitiesSecond, static_cast<float>(f.liabilities - std::round(f.liabilities * 0.6)));
  record.setFloat(R::kMainIncome, static_cast<float>(f.mainIncome));
  record.setFloat(R::kEquityRatio, static_cast<float>(f.equityRatio));
  record.setFloat(R::kTotalProfit, static_cast<float>(f.totalProfit));
  record.setFloat(R::kNetProfit, static_cast<float>(f.netProfit));
  record.setFloat(R::kEarningsPerShare, static_cast<float>(f.earningsPerShare));
  record.setFloat(R::kNetAssetsPerShare, static_cast<float>(f.netAssetsPerShare));
  record.setFloat(R::kReturnOnNetAssets, static_cast<float>(f.returnOnEquity));
  return record;
}

std::string companyText(const StockProfile& stock, const SeriesHistory& history, const FinanceFigures& f) {
  const std::string& industry = industryNames()[static_cast<std::size_t>(stock.industry)];
  const std::string& region = regionNames()[static_cast<std::size_t>(stock.region)];
  std::string baseName = stock.name;
  // "*ST" is tried first so a name starting with it loses the whole prefix rather than only "ST".
  for (const char* prefix : {"*ST", "ST"}) {
    if (baseName.rfind(prefix, 0) == 0) baseName = baseName.substr(std::strlen(prefix));
  }
  const std::string code = codeText(stock.id);
  // Every line of the text ends in CRLF.
  const std::string eol = "\r\n";
  std::string text;
  text += "☆最新提示☆" + eol;
  text += "【最新报告】" + dateText(f.reportDate) + " 每股收益" + number("%.3f", f.earningsPerShare) + "元，每股净资产" +
          number("%.2f", f.netAssetsPerShare) + "元，净资产收益率" + number("%.2f", f.returnOnEquity) + "%。" + eol;
  if (stock.treatment == Treatment::StarST) text += "【风险提示】公司股票交易实行退市风险警示，涨跌幅限制为5%。" + eol;
  if (stock.treatment == Treatment::ST) text += "【风险提示】公司股票交易实行其他风险警示，涨跌幅限制为5%。" + eol;
  if (!history.daily.empty()) {
    const KBar& last = history.daily.back();
    text += "【最新交易】" + dateText(last.time) + " 收盘" + number("%.2f", last.close) + "元，成交" +
            number("%.0f", last.volume) + "手。" + eol;
  }
  text += eol + "☆公司概况☆" + eol;
  text += "公司名称：" + region + baseName + "股份有限公司" + eol;
  text += "证券代码：" + code + "    证券简称：" + stock.name + eol;
  text += "所属行业：" + industry + "    所属地区：" + region + eol;
  text += "主营业务：" + industry + "相关产品的研发、生产与销售。" + eol;
  text += eol + "☆财务分析☆" + eol;
  text += "报告期：" + dateText(f.reportDate) + eol;
  // Money figures are kept in thousands of yuan, so dividing by 10 gives the 万元 the labels
  // promise; shares are already in 万股.
  text += "主营收入(万元)：" + number("%.2f", f.mainIncome / 10.0) + eol;
  text += "净利润(万元)：" + number("%.2f", f.netProfit / 10.0) + eol;
  text += "资产总额(万元)：" + number("%.2f", f.totalAssets / 10.0) + eol;
  text += "负债总额(万元)：" + number("%.2f", f.liabilities / 10.0) + eol;
  text += "股东权益比率(%)：" + number("%.2f", f.equityRatio) + eol;
  text += eol + "☆股本股改☆" + eol;
  text += "总股本(万股)：" + number("%.2f", f.totalShares) + "    流通A股(万股)：" + number("%.2f", f.floatShares) + eol;
  text += eol + "☆分红扩股☆" + eol;
  if (history.events.empty()) text += "近三年未实施分红、送股或配股。" + eol;
  // Events are listed in the reverse of their stored order; each part of a plan appears only when
  // its ratio exceeds kPresentThreshold.
  for (auto it = history.events.rbegin(); it != history.events.rend(); ++it) {
    std::string plan;
    if (it->bonusShares > kPresentThreshold) plan += "10送" + number("%.1f", it->bonusShares * 10.0);
    if (it->cashDividend > kPresentThreshold) plan += "10派" + number("%.2f", it->cashDividend * 10.0) + "元";
    if (it->rightsShares > kPresentThreshold)
      plan += "10配" + number("%.1f", it->rightsShares * 10.0) + "股，配股价" + number("%.2f", it->rightsPrice) + "元";
    text += "除权除息日 " + dateText(it->date) + "  " + plan + eol;
  }
  text += eol + "☆行业分析☆" + eol;
  text += "公司属于" + industry + "行业，行业景气度与宏观经济密切相关，公司在" + region + "地区具有一定的市场份额。" + eol;
  text += eol + "☆公司大事☆" + eol;
  // The disclosure date uses the same 30-day delay that latestReport assumes.
  text += dateText(f.reportDate + kReportDelayDays * kDay) + " 公司披露定期报告。" + eol;
  return text;
}

// Each category's heading is followed by its entries. Each stock is a member of one industry
// block, one block per concept it has, and one region block.
BlockSet makeBlocks(const Universe& universe) {
  BlockSet set;
  set.blocks.push_back({kIndustryHeading, "行业板块"});
  for (std::size_t i = 0; i < industryNames().size(); ++i)
    set.blocks.push_back({kIndustryHeading + 1 + static_cast<std::int32_t>(i), industryNames()[i]});
  set.blocks.push_back({kConceptHeading, "概念板块"});
  for (std::size_t i = 0; i < conceptNames().size(); ++i)
    set.blocks.push_back({kConceptHeading + 1 + static_cast<std::int32_t>(i), conceptNames()[i]});
  set.blocks.push_back({kRegionHeading, "地区板块"});
  for (std::size_t i = 0; i < regionNames().size(); ++i)
    set.blocks.push_back({kRegionHeading + 1 + static_cast<std::int32_t>(i), regionNames()[i] + "板块"});
  for (const auto& stock : universe.stocks) {
    set.members.emplace_back(stock.id, kIndustryHeading + 1 + stock.industry);
    for (int conceptId : stock.concepts) set.members.emplace_back(stock.id, kConceptHeading + 1 + conceptId);
    set.members.emplace_back(stock.id, kRegionHeading + 1 + stock.region);
  }
  return set;
}

}  // namespace ostrel::demo
