/*
 * Turns ranking-window and pool replies into display rows. A static table maps each ranking
 * command to its title, request type, page, direction and columns. fillRankingList formats binary
 * records of the list's type, keeps those of its direction and market, sorts them by the list's
 * value and numbers the rows. The text lists and pool replies are instead split into lines and
 * fields, with each line cut at a newline and a trailing carriage return removed.
 */
#include "net/RankingReplies.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace ostrel {
namespace {

constexpr std::uint16_t kLettersSH = 0x4853;  // "SH" in memory order
constexpr std::uint16_t kLettersSZ = 0x5A53;  // "SZ"
constexpr double kThousandths = 1000.0;
constexpr std::size_t kControlFields = 6;
constexpr std::size_t kPoolFields = 4;
constexpr std::uint32_t kSkippedPoolId = 0xFFFFFFFF;
constexpr std::size_t kShortestLongShortReply = 10;
constexpr WebPage kBinaryPage = WebPage::RankingList;

const RankingColumn kNumber{"序号", 40};
const RankingColumn kRank{"排名", 40};
const RankingColumn kCode{"股票代码", 80};
const RankingColumn kName{"股票名称", 80};

// The first six pairs share a request type and differ only in firstOfPair, which selects the
// direction 1 or -1 records of the same reply; the last two are text lists with request type 0.
const std::vector<RankingList> kLists = {
    {cmd::kFirstRanking + 0, "连续上涨排名", 1, kBinaryPage, true, {kNumber, kCode, kName, {"连续天数", 80}, {"最新价格", 70}, {"涨跌幅度", 100}}, 3},
    {cmd::kFirstRanking + 1, "连续下跌排名", 1, kBinaryPage, false, {kNumber, kCode, kName, {"连续天数", 80}, {"最新价格", 70}, {"涨跌幅度", 100}}, 3},
    {cmd::kFirstRanking + 2, "涨幅前50名", 3, kBinaryPage, true, {kNumber, kCode, kName, {"最新价格", 70}, {"成交量", 100}, {"涨幅", 100}}, 5},
    {cmd::kFirstRanking + 3, "跌幅前50名", 3, kBinaryPage, false, {kNumber, kCode, kName, {"最新价格", 70}, {"成交量", 100}, {"跌幅", 100}}, 5},
    {cmd::kFirstRanking + 4, "成交价前50名", 5, kBinaryPage, true, {kNumber, kCode, kName, {"最新价格", 100}}, 3},
    {cmd::kFirstRanking + 5, "成交价后50名", 5, kBinaryPage, false, {kNumber, kCode, kName, {"最新价格", 100}}, 3},
    {cmd::kFirstRanking + 6, "成交量前50名", 7, kBinaryPage, true, {kNumber, kCode, kName, {"最新价格", 100}, {"成交量", 100}}, 4},
    {cmd::kFirstRanking + 7, "成交量后50名", 7, kBinaryPage, false, {kNumber, kCode, kName, {"最新价格", 100}, {"成交量", 100}}, 4},
    {cmd::kFirstRanking + 8, "成交额前50名", 9, kBinaryPage, true, {kNumber, kCode, kName, {"最新价格", 70}, {"成交额", 90}}, 4},
    {cmd::kFirstRanking + 9, "成交额后50名", 9, kBinaryPage, false, {kNumber, kCode, kName, {"最新价格", 70}, {"成交额", 90}}, 4},
    {cmd::kFirstRanking + 10, "量比前50名", 11, kBinaryPage, true, {kNumber, kCode, kName, {"量比", 70}, {"收盘价格", 90}}, 3},
    {cmd::kFirstRanking + 11, "量比后50名", 11, kBinaryPage, false, {kNumber, kCode, kName, {"量比", 70}, {"收盘价格", 90}}, 3},
    {cmd::kControlRanking, "主力控盘排名", 0, WebPage::ControlTop, true, {kRank, kCode, kName, {"控盘指数", 80}, {"控盘程度", 70}}, 3},
    {cmd::kAccumulationRanking, "主力增仓排名", 0, WebPage::ControlAdd, true, {kRank, kCode, kName, {"增仓指数", 80}, {"控盘程度", 70}}, 3},
};

std::string fixed2(double v) {
  char text[48];
  // Always two decimals, so 1.5 becomes "1.50".
  std::snprintf(text, sizeof text, "%.02f", v);
  return text;
}

// The value the list sorts by.
double rankingValue(int type, const RankingRecord& r) {
  // Type 1 sorts by its day count; types 3, 5, 7, 9 and 11 sort by one float field each; any other
  // type gives 0.
  switch (type) {
    case 1: return r.days;
    case 3: return r.changePercent;
    case 5: return r.price;
    case 7: return r.volume;
    case 9: return r.amount;
    case 11: return r.volumeRatio;
    default: return 0;
  }
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Each separator ends a piece, so "a,,b" gives three pieces and an empty text gives one empty
  // piece.
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Lines split at "\n"; a final empty piece after the last newline is no line.
std::vector<std::string> linesOf(const std::string& body) {
  std::vector<std::string> lines = split(body, '\n');
  // An empty body thus gives no lines, and "x\n" gives exactly one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

}  // namespace

const RankingList* rankingList(int command) {
  for (const RankingList& list : kLists)
    if (list.command == command) return &list;
  return nullptr;
}

std::string rankingAddress(const std::string& base, const RankingList& list) {
  return webAddress(base, list.page, {{"type", std::to_string(list.requestType == 0 ? 1 : list.requestType)}});
}

bool passesFilter(const RankingRecord& record, MarketFilter filter) {
  switch (filter) {
    case MarketFilter::Both: return true;
    case MarketFilter::Shanghai: return record.marketLetters == kLettersSH;
    case MarketFilter::Shenzhen: return record.marketLetters == kLettersSZ;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

std::vector<RankingRow> fillRankingList(const RankingList& list, const std::vector<RankingRecord>& records,
                                        MarketFilter filter, const QuantityText& quantity) {
  struct Sorted {
    double key;
    RankingRow row;
  };
  const int type = list.requestType;
  const int direction = list.firstOfPair ? 1 : -1;
  std::vector<Sorted> rows;
  for (const RankingRecord& r : records) {
    if (r.direction != direction || !passesFilter(r, filter)) continue;
    // cells[0] is left empty here and filled with the row's position once sorting is done.
    RankingRow row{r.id, {std::string(), r.code, r.name}};
    switch (type) {
      case 1:
        row.cells.push_back(std::to_string(r.days));
        // Type 1 carries prices as integer thousandths: 12340 becomes "12.34" and -1500 becomes
        // "-1.50".
        row.cells.push_back(fixed2(r.priceThousandths / kThousandths));
        row.cells.push_back(fixed2(r.changeThousandths / kThousandths));
        break;
      case 3:
        row.cells.push_back(fixed2(r.price));
        row.cells.push_back(quantity(r.volume));
        row.cells.push_back(fixed2(r.changePercent));
        break;
      case 5: row.cells.push_back(fixed2(r.price)); break;
      case 7:
      case 9:
        row.cells.push_back(fixed2(r.price));
        row.cells.push_back(quantity(type == 7 ? r.volume : r.amount));
        break;
      case 11:
        row.cells.push_back(fixed2(r.volumeRatio));
        row.cells.push_back(fixed2(r.price));
        break;
      // Text lists (type 0) and unknown types produce no rows.
      default: continue;
    }
    rows.push_back(Sorted{rankingValue(type, r), std::move(row)});
  }
  // Top lists sort descending and bottom lists ascending, except type 1, whose bottom list also
  // puts the longest run first. With keys 5, 3, 8, a top list orders them 8, 5, 3 and numbers them
  // 1 to 3. stable_sort keeps equal keys in record order.
  const bool descending = type == 1 || list.firstOfPair;
  std::stable_sort(rows.begin(), rows.end(), [descending](const Sorted& a, const Sorted& b) {
    return descending ? a.key > b.key : a.key < b.key;
  });
  std::vector<RankingRow> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].row.cells[0] = std::to_string(i + 1);
    out.push_back(std::move(rows[i].row));
  }
  return out;
}

std::string controlDegreeText(const std::string& field) {
  int degree = 0;
  // from_chars reads only leading digits, so "2x" counts as 2, while text without a leading number
  // gives an empty result.
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), degree);
  if (ec != std::errc()) return {};
  static const char* const kDegrees[] = {"不控盘", "轻度控盘", "中度控盘", "完全控盘"};
  return degree >= 1 && degree <= 4 ? kDegrees[degree - 1] : std::string();
}

std::vector<RankingRow> fillControlList(const std::string& text) {
  std::vector<RankingRow> rows;
  int number = 0;
  for (const std::string& line : linesOf(text)) {
    // The count rises for every line, skipped ones too, so row numbers can have gaps.
    ++number;
    const std::vector<std::string> f = split(line, ',');
    if (f.size() != kControlFields) continue;
    // Fields 0 and 5 are not shown, and field 4 becomes the degree text.
    rows.push_back(RankingRow{0, {std::to_string(number), f[1], f[2], f[3], controlDegreeText(f[4])}});
  }
  return rows;
}

namespace {

std::vector<PoolLine> parsePool(const std::string& body, bool longShort) {
  std::vector<PoolLine> out;
  int number = 0;
  for (const std::string& line : linesOf(body)) {
    ++number;
    const std::vector<std::string> f = split(line, '\t');
    // Lines with fewer than four tab-separated fields are skipped but still counted; fields after
    // the fourth are ignored.
    if (f.size() < kPoolFields) continue;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), value);
    // A value beyond 32 bits skips the line in the long-short pools; in the technical pools it
    // becomes kSkippedPoolId, which the check below then drops.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && value > std::numeric_limits<std::uint32_t>::max())) {
      if (longShort) continue;
      value = kSkippedPoolId;
    } else if (ec != std::errc()) {
      // A field 0 without leading digits reads as 0, and the line is kept.
      value = 0;
    }
    // A parsed value equal to kSkippedPoolId is dropped only for technical pools; long-short pools
    // keep it.
    if (!longShort && value == kSkippedPoolId) continue;
    out.push_back(PoolLine{number, static_cast<std::uint32_t>(value), f[1], f[2], f[3]});
  }
  return out;
}

}  // namespace

std::vector<PoolLine> parseTechPoolReply(const std::string& body) { return parsePool(body, false); }

std::vector<PoolLine> parseLongShortPoolReply(const std::string& body) {
  if (body.size() <= kShortestLongShortReply) return {};
  return parsePool(body, true);
}

std::string diagnosisResult(bool fetched, const std::string& body) {
  return fetched && !body.empty() ? body : std::string(kUnclearTrendText);
}

}  // namespace ostrel
