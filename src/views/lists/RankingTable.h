#pragma once
// What the ranking window shows for one command: the rows of its reply (the binary records
// filtered by market, or the control-ranking lines), sorted by the list's ranking column
// and numbered, re-sorted by any column the user clicks. Cell texts are UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "market/StockId.h"
#include "net/RankingReplies.h"
#include "gfx/Color.h"

namespace ostrel {

// The highlighted cells of the ranking column: white text on purple.
inline constexpr Color kRankingCellText{255, 255, 255};
inline constexpr Color kRankingCellBack{128, 0, 128};

class RankingTable {
 public:
  explicit RankingTable(const RankingList& ranking) : ranking_(ranking) {}

  // The fetched body; binary records are kept for later filter changes. A failed fetch
  // is an empty body: the list stays empty.
  void load(const std::uint8_t* data, std::size_t size);
  // Refills a binary list from the kept records with the filter, in the list's own order;
  // the text lists ignore it.
  void setFilter(MarketFilter filter);
  MarketFilter filter() const { return filter_; }

  // A click on a column header. The column the list is sorted by flips its order; another
  // column sorts numbers from the largest and texts from the smallest. The binary lists
  // then number their rows from 1 again, and a click on "序号" restores the list's own
  // order; the control lists keep each row's rank with the row.
  void sortByColumn(int column);
  int sortColumn() const { return sortColumn_; }
  bool descending() const { return descending_; }

  const RankingList& ranking() const { return ranking_; }
  bool binary() const { return ranking_.requestType != 0; }
  const std::vector<RankingRow>& rows() const { return rows_; }
  // The stock a double click on the row opens: the record's StockId, or the code of a
  // control line read as a stock code; nothing when neither names a stock.
  std::optional<StockId> stockAt(std::size_t row) const;

 private:
  void fill();
  void renumber();

  const RankingList& ranking_;
  std::vector<RankingRecord> records_;
  MarketFilter filter_ = MarketFilter::Both;
  std::vector<RankingRow> rows_;
  int sortColumn_ = 0;
  bool descending_ = true;
};

// The value a cell sorts by: its number, with "万" and "亿" read as their factors;
// nothing for a text.
std::optional<double> rankingCellNumber(const std::string& cell);

}  // namespace ostrel
