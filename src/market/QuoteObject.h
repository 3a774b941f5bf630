#pragma once
// What the quote panels show of one stock: its identity, its latest snapshot and its
// finance record.
#include <optional>
#include <string>
#include <vector>

#include "market/FinanceRecord.h"
#include "market/Records.h"

namespace ostrel {

struct QuoteObject {
  StockInfo info;
  QuoteSnapshot snapshot{};  // zero until the stock has ticks
  bool hasSnapshot = false;
  // The snapshot is the stock's last quote-table row (no bid or ask levels): it has no
  // ticks of today, and its last known prices stand in until it has.
  bool fromQuoteTable = false;
  std::optional<FinanceRecord> finance;
};

// ST and *ST names: "*" as first or second byte, or a name beginning with "ST".
bool isSpecialTreatment(const std::string& name);

// 量比: today's volume per minute so far over the average volume per minute of the last
// n daily bars before the snapshot's date. Nothing when there is no volume yet or no such
// bar. Before 09:30 the auction counts as one minute.
std::optional<float> volumeRatio(const QuoteSnapshot& snapshot, const std::vector<KBar>& dailyBars, int n);

// The text a stock's diagnosis shows whatever its stored data.
inline constexpr const char* kDiagnosisText = "该股趋势不明，请谨慎操作！";

}  // namespace ostrel
