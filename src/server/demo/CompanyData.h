#pragma once
// The market-wide texts and figures around the prices: finance records, company
// information texts and sector blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "market/FinanceRecord.h"
#include "market/Records.h"
#include "server/demo/PriceModel.h"
#include "server/demo/StockUniverse.h"

namespace ostrel::demo {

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
FinanceRecord financeRecord(StockId id, const FinanceFigures& figures);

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

}  // namespace ostrel::demo
