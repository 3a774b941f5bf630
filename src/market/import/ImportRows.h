#pragma once
// One row of an imported file read into what is stored, or the reason it cannot be.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/Records.h"
#include "market/StockId.h"
#include "market/import/ImportLayout.h"

namespace ostrel {

// A bar as read: prices in thousandths (as they are sent and stored), quantities in lots
// and thousands of yuan not yet rounded, so that one-minute bars add up before rounding;
// and where it came from.
struct InputBar {
  std::int32_t time = 0;  // daily: market-local midnight; intraday: end of the minute as written
  std::uint32_t open = 0, high = 0, low = 0, close = 0;
  double volume = 0, amount = 0;
  std::uint32_t line = 0;
  std::uint32_t file = 0;
};

// The bar as it goes on the wire and into the files: quantities rounded to whole units.
WireBar toWireBar(const InputBar& bar);

using Fields = std::vector<std::string_view>;

// Sessions of the intraday bars read: from 09:15 (the opening auction, which the first
// five-minute bar takes in) to 11:30 and from 13:00 to 15:00, market-local.
inline constexpr int kAuctionOpenMinute = 9 * 60 + 15;
inline constexpr int kMorningCloseMinute = 11 * 60 + 30;
inline constexpr int kAfternoonOpenMinute = 13 * 60;
inline constexpr int kAfternoonCloseMinute = 15 * 60;

// A bar of a daily or intraday layout, its volume and amount scaled by the given powers
// of ten into lots and thousands of yuan. False with the reason when the row cannot be
// read: a bad number, date or time, a price not above 0, high below low or open or close
// outside them, a negative volume or amount, a time outside the session.
bool readBar(const Fields& fields, const ImportLayout& layout, int volumeScale, int amountScale, InputBar& bar,
             std::string& reason);

// An ex-rights event, amounts per share; nothing without a reason when the row names no
// event at all (every amount 0 or empty).
bool readExRights(const Fields& fields, const ImportLayout& layout, std::optional<ExRightsRecord>& event,
                  std::string& reason);

// The stock of a row: its code column when it has one, else the file's stock.
std::optional<StockId> rowStock(const Fields& fields, const ImportLayout& layout, std::optional<StockId> fileStock,
                                std::optional<Market> bareMarket, std::string& reason);

// "2024-01-05" or "2024-01-05 09:35" of a bar time, market-local.
std::string barTimeText(std::int64_t time, bool withMinute);

}  // namespace ostrel
