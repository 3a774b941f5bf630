/*
 * Holds the fixed tables for the technical stock-pool tabs and for the columns of both pool kinds.
 * It builds each pool's web address with the user name percent-encoded and turns parsed reply
 * lines into PoolRow cells in the same order as those column tables. pickedPoolStock maps a
 * clicked row to the stock it names.
 */
#include "views/lists/StockPoolLists.h"

#include "net/HttpUrl.h"
#include "net/RankingReplies.h"
#include "net/WebPaths.h"

namespace ostrel {
namespace {

// Name, date and reason columns use this face; the number and code columns use the system font.
constexpr const char* kSongTi = "宋体";
constexpr const char* kSystemFont = "System";
constexpr int kPoolFontSize = 16;
constexpr int kReasonFontSize = 14;

}  // namespace

const std::vector<TechPoolTab>& techPoolTabs() {
  // Built once on first call, so pointers returned by techPoolTab stay valid. Tab order is not
  // command order (the sixth tab has +6, the seventh +5), and lookup goes by the command field.
  static const std::vector<TechPoolTab> tabs = {
      {cmd::kFirstTechPool + 0, "做多股票池", "最新做多股票池", "ZJMM", 1, "最佳买卖指标发出买入信号"},
      {cmd::kFirstTechPool + 1, "做空股票池", "最新做空股票池", "ZJMM", 2, "最佳买卖指标发出卖出信号"},
      {cmd::kFirstTechPool + 2, "抄底王", "抄底王指标选股池", "CDW", 3, "抄底王指标底部金叉发出买入信号"},
      {cmd::kFirstTechPool + 3, "春种秋收", "春种秋收指标选股池", "CZQS", 4, "春种秋收底部金叉发出买入信号"},
      {cmd::kFirstTechPool + 4, "主力操盘", "主力操盘轨迹指标选股票池", "ZLCPGJ", 5, "主力操盘轨迹指标发出买入信号"},
      {cmd::kFirstTechPool + 6, "顶底先知", "顶底先知指标选股池", "DDXZ", 6, "顶底先知指标发出买入信号"},
      {cmd::kFirstTechPool + 5, "短线精灵", "短线精灵指标选股池", "DXJL", 7, "短线精灵指标发出买入信号"},
      {cmd::kFirstTechPool + 7, "多空能量", "多空能量指标选股池", "DKNL", 8, "多空动能指标发出买入信号"},
  };
  return tabs;
}

const TechPoolTab* techPoolTab(int command) {
  // Linear search returning the first matching tab, or nullptr when no tab has the command.
  for (const TechPoolTab& tab : techPoolTabs())
    if (tab.command == command) return &tab;
  return nullptr;
}

std::string techPoolAddress(const std::string& base, const TechPoolTab& tab, const std::string& user) {
  // The pool id is sent as a decimal; only the user name is percent-encoded.
  return webAddress(base, WebPage::TechPool, {{"pool", std::to_string(tab.poolId)}, {"user", percentEncode(user)}});
}

const std::vector<PoolColumn>& techPoolColumns() {
  // Five columns, matching the five cells techPoolRows builds for each row.
  static const std::vector<PoolColumn> columns = {
      {"序号", 50, {0, 255, 255}, kSystemFont, kPoolFontSize, true},
      {"股票代码", 70, {239, 247, 169}, kSystemFont, kPoolFontSize, true},
      {"股票名称", 80, {233, 244, 157}, kSongTi, kPoolFontSize, false},
      {"入池日期", 90, {255, 255, 255}, kSongTi, kReasonFontSize, false},
      {"入选理由", 235, {0, 255, 255}, kSongTi, kReasonFontSize, false},
  };
  return columns;
}

std::vector<PoolRow> techPoolRows(const TechPoolTab& tab, const std::string& body) {
  std::vector<PoolRow> rows;
  for (const PoolLine& line : parseTechPoolReply(body)) {
    const bool first = line.lineNumber == 1;
    rows.push_back(PoolRow{line.id, {std::to_string(line.lineNumber), line.code, line.name, line.date,
                                     first ? tab.reason : ""}});
  }
  return rows;
}

std::string longShortPoolAddress(const std::string& base, const LongShortPoolKind& kind, const std::string& user) {
  return webAddress(base, kind.page, {{"user", percentEncode(user)}});
}

const std::vector<PoolHeader>& longShortPoolColumns() {
  static const std::vector<PoolHeader> columns = {{"股票代码", 80}, {"股票名称", 80}, {"推荐日期", 100}};
  return columns;
}

std::vector<PoolRow> longShortPoolRows(const std::string& body) {
  std::vector<PoolRow> rows;
  // Three cells per row, in the order of longShortPoolColumns.
  for (const PoolLine& line : parseLongShortPoolReply(body)) rows.push_back(PoolRow{line.id, {line.code, line.name, line.date}});
  return rows;
}

std::optional<StockId> pickedPoolStock(const PoolRow& row, int codeColumn) {
  // The code text is not parsed here; any non-empty code cell returns the row's stored id, even 0.
  if (codeColumn < 0 || codeColumn >= static_cast<int>(row.cells.size()) || row.cells[codeColumn].empty()) return std::nullopt;
  return row.id;
}

}  // namespace ostrel
