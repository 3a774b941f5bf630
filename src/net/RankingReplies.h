#pragma once
// The replies behind the ranking window, the stock-pool windows and the diagnosis dialog:
// the binary ranking records, the control-ranking text lines, the pool lines and the
// diagnosis text, and the rows the ranking window shows for them (filtered by market,
// sorted by the list's ranking column and numbered).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/RankingRecord.h"
#include "net/WebPaths.h"
#include "platform/CommandNumbers.h"

namespace ostrel {

struct RankingColumn {
  const char* title;  // UTF-8
  int width;
};

struct RankingList {
  int command;
  const char* title;  // UTF-8
  int requestType;    // 1, 3, 5, 7, 9, 11; 0 for the text lists
  WebPage page;       // asked for with the request type (1 for the text lists)
  bool firstOfPair;   // the top (direction 1) list of its pair
  std::vector<RankingColumn> columns;  // the first one numbers the rows
  int rankingColumn;  // the highlighted column the list is sorted by
};

// The ranking commands (cmd::kFirstRanking .. kLastRanking, kControlRanking and
// kAccumulationRanking); nullptr for any other.
const RankingList* rankingList(int command);
// The list's address below the base address (ending in "/").
std::string rankingAddress(const std::string& base, const RankingList& list);

// 0 both markets, 1 Shanghai only, -1 Shenzhen only.
enum class MarketFilter : int { Both = 0, Shanghai = 1, Shenzhen = -1 };
bool passesFilter(const RankingRecord& record, MarketFilter filter);

struct RankingRow {
  std::uint32_t id = 0;  // the row's data
  std::vector<std::string> cells;
};

using QuantityText = std::function<std::string(double)>;

// The rows of a binary list: records of the list's direction that pass the filter,
// formatted, sorted by the ranking column and numbered from 1. Texts are GBK for names,
// ASCII or what quantity gives for the rest.
std::vector<RankingRow> fillRankingList(const RankingList& list, const std::vector<RankingRecord>& records,
                                        MarketFilter filter, const QuantityText& quantity);

// The rows of a control-ranking reply: one per line of exactly six comma-separated fields,
// the first cell the number of the line among all lines read.
std::vector<RankingRow> fillControlList(const std::string& text);
// 1 "不控盘" .. 4 "完全控盘" (UTF-8), empty for anything else.
std::string controlDegreeText(const std::string& field);

// One line of a pool reply.
struct PoolLine {
  int lineNumber = 0;     // 1-based, counting every line of the body
  std::uint32_t id = 0;   // field 0
  std::string code, name, date;
};
// Technical pools: lines with at least four tab-separated fields; field 0 read as an
// unsigned decimal number (0 when it is not one); 0xFFFFFFFF skips the line.
std::vector<PoolLine> parseTechPoolReply(const std::string& body);
// Long and short pools: only a body longer than 10 bytes is read; a field 0 that does not
// fit 32 bits skips the line.
std::vector<PoolLine> parseLongShortPoolReply(const std::string& body);

// What the diagnosis dialog shows: the body as received, or the fixed text (UTF-8) for a
// failed fetch or an empty body.
std::string diagnosisResult(bool fetched, const std::string& body);
inline constexpr const char* kUnclearTrendText = "该股趋势不明，请谨慎操作！";

}  // namespace ostrel
