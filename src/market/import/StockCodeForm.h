#pragma once
// The ways imported files write a stock: 600000, sh600000, SH600000, sh.600000, 600000.SH
// (and the same for SZ, and for SB, the third market the system knows), and file names made
// of one of them.
#include <optional>
#include <string_view>

#include "market/StockId.h"

namespace ostrel {

// A bare six-digit code takes bareMarket when given, else its usual market: 6 and 9
// Shanghai, 0, 2 and 3 Shenzhen (so indices need their market: sh000001, 399001.SZ). With
// the market written, the code may also be one of the system's own with capital letters
// A-F (SH1A0001). Nothing for any other form.
std::optional<StockId> parseImportCode(std::string_view text, std::optional<Market> bareMarket = std::nullopt);

// The stock a file is named after ("data/600000.csv", "SH600000.txt", "600000.SH.csv");
// nothing when the name is not a code.
std::optional<StockId> stockOfFileName(std::string_view path, std::optional<Market> bareMarket = std::nullopt);

}  // namespace ostrel
