#pragma once
// Who is listed in the demo market: codes by board, names, industries, regions, concepts,
// share capital and the character of each stock's trading; and the indices with their
// members. Everything follows from the seed and the number of stocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "market/StockId.h"

namespace ostrel::demo {

enum class Board { ShanghaiMain, ShenzhenMain, SmallMedium, ChiNext, ShanghaiB, ShenzhenB, ThirdMarket };

enum class Treatment { None, ST, StarST };

struct StockProfile {
  StockId id = 0;
  Board board = Board::ShanghaiMain;
  std::string name;  // UTF-8; at most 10 bytes in GBK
  Treatment treatment = Treatment::None;
  int industry = 0;  // index into industryNames()
  int region = 0;    // index into regionNames()
  std::vector<int> concepts;
  double totalShares = 0;  // 10,000 shares
  double floatShares = 0;  // 10,000 shares
  double startPrice = 0;
  double beta = 1;            // loading on the market factor
  double volatility = 0.02;   // daily idiosyncratic volatility
  double turnover = 0.01;     // usual share of the float traded per day
  double earningsYield = 0.05;  // yearly net profit / market value
  double payoutRatio = 0.3;
};

struct IndexProfile {
  StockId id = 0;
  std::string name;  // UTF-8
  double baseLevel = 1000;
  std::vector<std::size_t> members;  // positions in the stock list
};

struct Universe {
  std::vector<StockProfile> stocks;  // ascending by id
  std::vector<IndexProfile> indices;
};

Universe makeUniverse(int stockCount, std::uint64_t seed);

const std::vector<std::string>& industryNames();
const std::vector<std::string>& regionNames();
const std::vector<std::string>& conceptNames();

// Daily price limit as a fraction of the reference price.
double priceLimit(const StockProfile& stock);
// Smallest price step: 0.001 for B shares, else 0.01.
double priceTick(const StockProfile& stock);

}  // namespace ostrel::demo
