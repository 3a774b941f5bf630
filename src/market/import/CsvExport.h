#pragma once
// Stored bars written as the plain CSV layout the import reads back to the same bytes:
// code,date,open,high,low,close,volume,amount for daily bars, code,datetime,... for
// five-minute bars; volume in lots, amount in yuan, every number as the shortest text
// that reads back to the stored value.
#include <string>

#include "market/MarketTypes.h"
#include "market/Records.h"

namespace ostrel {

std::string barCsvHeader(SeriesKind kind);
// Appends one line.
void appendBarCsv(std::string& out, StockId id, SeriesKind kind, const KBar& bar);

}  // namespace ostrel
