#pragma once
// The market-wide texts and figures around the prices: finance records, company
// information texts, sector blocks and the status-bar summary.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "market/Records.h"
#include "server/demo/PriceModel.h"
#include "server/demo/StockUniverse.h"

namespace ostrel::demo {

inline constexpr std::size_t kFinanceRecordSize = 166;

struct FinanceFigures {
  std::int64_t reportDate = 0;  // end of the reported period
  double totalShares = 0;       // 10,000 shares
  double floatShares = 0;
  double totalAssets = 0;  // thousands of yuan
  double liabilities = 0;
  double mainIncome = 0;
  double equityRatio = 0;  // percent
  double totalProfit = 0;
  double netProfit = 0;
  double earningsPerShare = 0;
  double netAssetsPerShare = 0;
  double returnOnEquity = 0;  // percent
};

FinanceFigures makeFinance(const StockProfile& stock, const SeriesHistory& history, std::int64_t sessionDay,
                           std::uint64_t seed);
std::array<std::uint8_t, kFinanceRecordSize> financeRecord(StockId id, const FinanceFigures& figures);

// Company information in sections under starred titles (UTF-8).
std::string companyText(const StockProfile& stock, const SeriesHistory& history, const FinanceFigures& figures);

struct Block {
  std::int32_t id = 0;  // low 24 bits 0: a heading
  std::string name;     // UTF-8
};
struct BlockSet {
  std::vector<Block> blocks;
  std::vector<std::pair<StockId, std::int32_t>> members;
};
// Industries, concepts and regions, each under its heading.
BlockSet makeBlocks(const Universe& universe);

struct StatusIndex {
  std::string name;  // UTF-8
  float previousClose = 0;
  float current = 0;
  float amountYuan = 0;
};
inline constexpr std::size_t kIndexStatusSize = 700;
// The status-bar summary payload (begin and end prefix included).
std::vector<std::uint8_t> indexStatusPayload(std::uint32_t begin, std::uint32_t end, int rising, int falling,
                                             int unchanged, const std::array<StatusIndex, 4>& indices);

}  // namespace ostrel::demo
