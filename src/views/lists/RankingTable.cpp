/*
 * Builds and orders the rows of one ranking list. load clears the previous rows and records. A
 * binary list (request type not 0) keeps its decoded records and gets its rows from fill, which
 * applies the market filter, converts name cells from GBK and resets the sort state to the list's
 * ranking column. A text list is parsed line by line and kept in line order. sortByColumn reorders
 * rows_ in place, comparing cells through rankingCellNumber, and stockAt maps a shown row back to
 * a stock.
 */
#include "views/lists/RankingTable.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "market/Format.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

constexpr int kNumberColumn = 0;
constexpr int kNameColumn = 2;
constexpr int kCodeColumn = 1;
constexpr std::string_view kTenThousand = "万";
constexpr std::string_view kHundredMillion = "亿";
constexpr double kTenThousandFactor = 1e4;
constexpr double kHundredMillionFactor = 1e8;

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// Strips at most one suffix, testing "万" before "亿", and scales the rest. For example "1.5万" gives
// 1.5 * 1e4 = 15000. A bare "亿" leaves nothing to read and gives no number.
std::optional<double> rankingCellNumber(const std::string& cell) {
  std::string_view text = cell;
  double factor = 1;
  if (endsWith(text, kTenThousand)) {
    factor = kTenThousandFactor;
    text.remove_suffix(kTenThousand.size());
  } else if (endsWith(text, kHundredMillion)) {
    factor = kHundredMillionFactor;
    text.remove_suffix(kHundredMillion.size());
  }
  if (text.empty()) return std::nullopt;
  // The copy is needed because the view still points into the cell, so strtod would read on into
  // the removed suffix without its own terminated string.
  const std::string digits(text);
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  // strtod must consume every character: "12abc" stops at 'a' and counts as text, not 12.
  if (end != digits.c_str() + digits.size()) return std::nullopt;
  return value * factor;
}

// A text list never fills records_, so setFilter has nothing stale to refill from.
void RankingTable::load(const std::uint8_t* data, std::size_t size) {
  records_.clear();
  rows_.clear();
  if (binary()) {
    records_ = decodeRankingRecords(ranking_.requestType, ByteSpan(data, size));
    fill();
    return;
  }
  // The control lists stay in the order of their lines.
  rows_ = fillControlList(std::string(reinterpret_cast<const char*>(data), size));
  // A text list starts ascending on the rank column, so a first click on that column turns it
  // descending.
  sortColumn_ = kNumberColumn;
  descending_ = false;
}

void RankingTable::setFilter(MarketFilter filter) {
  // The filter of a text list stays as it was.
  if (!binary()) return;
  filter_ = filter;
  fill();
}

void RankingTable::fill() {
  // Rows are rebuilt from the kept records each time, so any sort the user applied is lost.
  rows_ = fillRankingList(ranking_, records_, filter_, [](double v) { return formatQuantity(v); });
  for (RankingRow& row : rows_) row.cells[kNameColumn] = gbkToUtf8(row.cells[kNameColumn]);
  sortColumn_ = ranking_.rankingColumn;
  // This sort state describes the order fillRankingList returns; no sorting happens here.
  descending_ = ranking_.requestType == 1 || ranking_.firstOfPair;
}

void RankingTable::renumber() {
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].cells[kNumberColumn] = std::to_string(i + 1);
}

void RankingTable::sortByColumn(int column) {
  // Clicks outside the list's declared columns are ignored.
  if (column < 0 || column >= static_cast<int>(ranking_.columns.size())) return;
  if (binary() && column == kNumberColumn) {
    // On a binary list, clicking the number column restores the list's own order and sort state
    // instead of sorting by rank text.
    fill();
    return;
  }
  if (column == sortColumn_) {
    descending_ = !descending_;
  } else {
    // Numbers from the largest, texts (and the control lists' ranks) from the smallest.
    const bool numeric = std::any_of(rows_.begin(), rows_.end(),
                                     [column](const RankingRow& r) { return rankingCellNumber(r.cells[column]).has_value(); });
    // A column counts as numeric when any one row parses. For example, a price column starts
    // descending, while the code column always starts ascending even though codes parse as
    // numbers.
    descending_ = numeric && column != kNumberColumn && column != kCodeColumn;
    sortColumn_ = column;
  }
  // The flag is copied into a local so the comparator captures a plain bool rather than the
  // member.
  const bool descending = descending_;
  // Numbers before texts; equal keys keep their order.
  std::stable_sort(rows_.begin(), rows_.end(), [column, descending](const RankingRow& a, const RankingRow& b) {
    const auto x = rankingCellNumber(a.cells[column]);
    const auto y = rankingCellNumber(b.cells[column]);
    if (x && y) return descending ? *x > *y : *x < *y;
    // When only one side is a number, that side sorts first in either direction. For example,
    // ascending ["abc","5","2"] becomes "2","5","abc".
    if (x || y) return x.has_value();
    // Texts compare bytewise, as std::string does.
    return descending ? a.cells[column] > b.cells[column] : a.cells[column] < b.cells[column];
  });
  // Binary rows get new ranks 1..n after any reorder; control-list rows keep their own.
  if (binary()) renumber();
}

std::optional<StockId> RankingTable::stockAt(std::size_t row) const {
  if (row >= rows_.size()) return std::nullopt;
  // Prefers the record's id; a control line has id 0, so its code cell is parsed instead.
  if (rows_[row].id != 0) return rows_[row].id;
  return parseStockCode(rows_[row].cells[kCodeColumn]);
}

}  // namespace ostrel
