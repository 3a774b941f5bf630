#pragma once
// A row of the live feed: one stock's quote at one moment, as CSV text under a header row
// that names its columns (any order, extra columns ignored):
//   code,time,last,open,high,low,prev_close,volume,amount,
//   bid1..bid5,bid_volume1..bid_volume5,ask1..ask5,ask_volume1..ask_volume5
// code in any of the import's forms; time as "YYYY-MM-DD HH:MM:SS" (market-local) or Unix
// seconds; volume in lots and amount in yuan, both cumulative for the day.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "market/Records.h"

namespace ostrel {

class FeedHeader {
 public:
  // The header's columns, or why it cannot be read (naming the missing columns).
  static std::variant<FeedHeader, std::string> parse(std::string_view line);

  // The row as a snapshot with its amount in thousands of yuan, as stored; or the reason
  // it is malformed. The code is read but not looked up.
  std::variant<QuoteSnapshot, std::string> row(std::string_view line) const;

  static const std::vector<std::string>& columnNames();

 private:
  std::vector<int> columnOf_;  // index into the line's fields of each of columnNames()
};

// The header row of the columns above, as appendFeedRow writes them.
std::string feedCsvHeader();
// A snapshot as a feed row (amount stored in thousands of yuan, written in yuan), which
// FeedHeader::row reads back to the same snapshot.
void appendFeedRow(std::string& out, const QuoteSnapshot& snapshot);

// The fields of a comma-separated line (no quoting: no feed field holds a comma).
std::vector<std::string_view> splitFeedFields(std::string_view line);

// "YYYY-MM-DD HH:MM:SS" market-local, or Unix seconds.
std::optional<std::int64_t> parseFeedTime(std::string_view text);

}  // namespace ostrel
