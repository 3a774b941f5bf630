/*
 * Holds the quote table's rows for one category, their display order and lazily formatted cells,
 * and maps between screen points, display rows and stock ids. fill pulls rows from the source for
 * the current category. sortRows makes order_ a permutation of storage indices. update clamps the
 * selection and scrolling, places the columns and formats the visible rows. Display rows index
 * order_, and rows_ and cells_ share the storage index, so cells_ is resized together with rows_
 * before any cell is used.
 */
#include "views/table/QuoteTableModel.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>

#include "market/Format.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// Titles and pixel widths by column index. The widths total 1065, which scrollsSideways compares
// with the client width.
constexpr QuoteColumn kColumns[kQuoteColumnCount] = {
    {"▼", 45},     {"代码", 80},   {"名称", 100},  {"涨幅％", 80}, {"现价", 80},   {"涨跌", 80},     {"振幅％", 80},
    {"昨收", 80},  {"今开", 80},   {"最高", 80},   {"最低", 80},   {"总量", 100},  {"总金额", 100},
};

constexpr Color kCodeColor{239, 248, 169};
constexpr Color kNameColor{233, 243, 157};
constexpr Color kLevelColor{230, 230, 230};
constexpr Color kRiseColor{255, 60, 60};
constexpr Color kFallColor{0, 200, 0};
constexpr Color kVolumeColor{200, 200, 0};
constexpr Color kAmountColor{0, 255, 255};

constexpr const char* kNoValue = "-";
constexpr double kPercent = 100.0;
constexpr double kAmountUnit = 1000.0;  // amounts are kept in thousands of yuan

// The two code characters of an id's first byte, and its first three.
constexpr std::uint32_t leadingPair(StockId id) { return (id >> 16) & 0xFF; }
constexpr std::uint32_t leadingTriple(StockId id) { return (id >> 12) & 0xFFF; }

// The comparison is exact: only a value equal to the reference takes the level colour.
Color upDownColor(double value, double reference) {
  if (value == reference) return kLevelColor;
  return value > reference ? kRiseColor : kFallColor;
}

std::string twoDecimals(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// A row is treated as traded once its last price is positive.
bool traded(const QuoteTableRow& q) { return q.last > 0; }

// The value a column sorts by; none for a cell that shows "-", which sorts last.
std::optional<double> sortKey(const QuoteTableRow& q, int column) {
  const double previous = q.previousClose;
  switch (column) {
    // Code, previous close, volume and amount have a key even for an untraded row; the other
    // columns have one only once it has traded.
    case kColumnCode: return static_cast<double>((q.id & kCodeMask) * 4 + (q.id >> 24));
    case kColumnPreviousClose: return previous;
    case kColumnVolume: return q.volume;
    case kColumnAmount: return q.amount;
    default: break;
  }
  if (!traded(q)) return std::nullopt;
  switch (column) {
    // previousClose is nonzero here, because addRow keeps only rows with a positive previous
    // close.
    case kColumnChangePercent: return (q.last - previous) / previous * kPercent;
    case kColumnLast: return q.last;
    case kColumnChange: return q.last - previous;
    case kColumnAmplitude: return (static_cast<double>(q.high) - q.low) / previous * kPercent;
    case kColumnOpen: return q.open;
    case kColumnHigh: return q.high;
    case kColumnLow: return q.low;
    default: return std::nullopt;
  }
}

}  // namespace

// An out-of-range column is clamped to the first or last entry.
const QuoteColumn& quoteColumn(int column) { return kColumns[std::clamp(column, 0, kQuoteColumnCount - 1)]; }

bool categoryShows(int category, StockId id) {
  const Market market = marketOf(id);
  const bool shanghai = market == Market::SH;
  const bool shenzhen = market == Market::SZ;
  switch (category) {
    case kCategoryShanghaiA: return shanghai && leadingPair(id) == 0x60;
    case kCategoryShenzhenA: return shenzhen && leadingPair(id) == 0x00;
    case kCategoryShanghaiIndex: return shanghai && leadingPair(id) <= 0x1F;
    case kCategoryShenzhenIndex: return leadingPair(id) == 0x39;
    case kCategorySme: return shenzhen && leadingTriple(id) == 0x002;
    case kCategoryChiNext: return shenzhen && leadingPair(id) == 0x30;
    case kCategoryAllA:
      return (shanghai && leadingPair(id) == 0x60) ||
             (shenzhen && leadingPair(id) != 0x39 && leadingPair(id) != 0x20);
    // The user list and blocks are not decided here; fill handles them, so those categories return
    // false.
    default: return false;
  }
}

QuoteCells formatQuoteRow(const QuoteTableRow& q, const std::string& name) {
  QuoteCells cells;
  cells[kColumnCode] = {codeText(q.id), kCodeColor};
  cells[kColumnName] = {gbkToUtf8(name), kNameColor};
  const double previous = q.previousClose;
  cells[kColumnPreviousClose] = {twoDecimals(previous), kLevelColor};
  cells[kColumnVolume] = {formatQuantity(q.volume, kNoValue), kVolumeColor};
  cells[kColumnAmount] = {formatQuantity(static_cast<double>(q.amount) * kAmountUnit, kNoValue), kAmountColor};
  // Untraded rows, or rows without a positive previous close, show "-" in all price columns and
  // avoid dividing by zero.
  if (!traded(q) || previous <= 0) {
    for (int c : {kColumnChangePercent, kColumnLast, kColumnChange, kColumnAmplitude, kColumnOpen, kColumnHigh,
                  kColumnLow})
      cells[c] = {kNoValue, kLevelColor};
    return cells;
  }
  const Color lastColor = upDownColor(q.last, previous);
  cells[kColumnChangePercent] = {twoDecimals((q.last - previous) / previous * kPercent), lastColor};
  cells[kColumnLast] = {twoDecimals(q.last), lastColor};
  cells[kColumnChange] = {twoDecimals(q.last - previous), lastColor};
  cells[kColumnAmplitude] = {twoDecimals((static_cast<double>(q.high) - q.low) / previous * kPercent), kLevelColor};
  cells[kColumnOpen] = {twoDecimals(q.open), upDownColor(q.open, previous)};
  cells[kColumnHigh] = {twoDecimals(q.high), upDownColor(q.high, previous)};
  cells[kColumnLow] = {twoDecimals(q.low), upDownColor(q.low, previous)};
  return cells;
}

void QuoteTableModel::addRow(const QuoteTableRow& quote) {
  // Rows without a positive previous close never enter the list, so sortKey's divisions stay
  // defined.
  if (quote.previousClose > 0) rows_.push_back({quote.id, quote});
}

void QuoteTableModel::fill() {
  // The selected and top stocks are remembered by id, because the row positions change with the
  // refill.
  const StockId selectedId = idAt(selected);
  const StockId topId = idAt(topRow);
  rows_.clear();
  if (source_) {
    // User stocks are added in the user's list order and skipped when the source has no quote for
    // them; without a source the list stays empty.
    if (category.value == kCategoryUser) {
      for (StockId id : source_->userStocks())
        if (auto quote = source_->quoteOf(id)) addRow(*quote);
    } else if (category.value == kCategoryBlock) {
      std::vector<StockId> members = source_->blockMembers(category.block);
      // The members are sorted so that each quote's membership test is a binary search.
      std::sort(members.begin(), members.end());
      source_->forEachQuote([&](const QuoteTableRow& q) {
        if (std::binary_search(members.begin(), members.end(), q.id)) addRow(q);
      });
    } else {
      const int value = category.value;
      source_->forEachQuote([&](const QuoteTableRow& q) {
        if (categoryShows(value, q.id)) addRow(q);
      });
    }
  }
  // Every cell cache is dropped and recreated empty, so the rows are formatted again on demand.
  cells_.clear();
  cells_.resize(rows_.size());
  sortRows();
  // A stock that is no longer listed leaves the selection index as it was, for update to clamp.
  if (const int row = rowOf(selectedId); selectedId != 0 && row >= 0) selected = row;
  // A list scrolled to its top stays there, so a new leader of a ranking shows first.
  if (const int row = rowOf(topId); topRow > 0 && topId != 0 && row >= 0) topRow = row;
}

void QuoteTableModel::sortRows() {
  order_.resize(rows_.size());
  // The identity order first, so the mark column and out-of-range columns keep the category's fill
  // order.
  std::iota(order_.begin(), order_.end(), 0);
  if (sortColumn <= kColumnMark || sortColumn >= kQuoteColumnCount) return;
  const bool down = descending;
  if (sortColumn == kColumnName) {
    std::vector<std::string> names(rows_.size());
    // Names are fetched once per row rather than once per comparison. Descending swaps the
    // operands, so equal names keep their order either way.
    for (std::size_t i = 0; i < rows_.size(); ++i) names[i] = source_ ? source_->nameOf(rows_[i].id) : std::string();
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return down ? names[b] < names[a] : names[a] < names[b]; });
    return;
  }
  struct Keyed {
    double key;
    int index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows_.size());
  std::vector<int> blank;  // rows without a value keep their order behind the others
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (auto key = sortKey(rows_[i].quote, sortColumn)) keyed.push_back({*key, i});
    else blank.push_back(i);
  }
  // Ties fall back to the storage index in both directions, so equal keys keep their fill order.
  std::sort(keyed.begin(), keyed.end(), [down](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return down ? a.key > b.key : a.key < b.key;
    return a.index < b.index;
  });
  std::size_t n = 0;
  for (const Keyed& k : keyed) order_[n++] = k.index;
  // Blank rows follow the keyed ones whatever the direction.
  for (int i : blank) order_[n++] = i;
}

void QuoteTableModel::setClient(Rect client) { client_ = client; }

int QuoteTableModel::visibleRowCount() const {
  // Whole rows below the header; 0 when the client is shorter than the header.
  return std::max(0, (client_.height() - kQuoteHeaderHeight) / kQuoteRowHeight);
}

// For example, 50 rows with 20 visible give 30. A list that fits gives 0.
int QuoteTableModel::lastTopRow() const { return std::max(0, rowCount() - std::max(visibleRowCount(), 1)); }

void QuoteTableModel::update() {
  const int count = rowCount();
  selected = count == 0 ? -1 : std::clamp(selected, -1, count - 1);
  topRow = std::clamp(topRow, 0, lastTopRow());
  firstScrolledColumn = std::clamp(firstScrolledColumn, kFirstScrollingColumn, kQuoteColumnCount - 1);
  placeColumns();
  const int end = std::min(count, topRow + visibleRowCount() + 1);
  // One row past the visible count is formatted, so a partly shown bottom row has its cells.
  for (int row = topRow; row < end; ++row) cellsOf(row);
}

// Only header rectangles are recorded, and headerColumnAt hit-tests against them. Columns before
// kFirstScrollingColumn are always placed. Scrolled columns follow until x reaches the right edge,
// so the last one may extend past it.
void QuoteTableModel::placeColumns() {
  columns_.clear();
  int x = client_.left;
  auto place = [&](int column) {
    const int width = kColumns[column].width;
    columns_.push_back({column, {x, client_.top, x + width, client_.top + kQuoteHeaderHeight}});
    x += width;
  };
  for (int c = 0; c < kFirstScrollingColumn; ++c) place(c);
  for (int c = firstScrolledColumn; c < kQuoteColumnCount && x < client_.right; ++c) place(c);
}

bool QuoteTableModel::scrollsSideways() const {
  int total = 0;
  for (const QuoteColumn& column : kColumns) total += column.width;
  return total > client_.width();
}

StockId QuoteTableModel::idAt(int row) const {
  // Out-of-range rows, including -1 for no selection, give id 0.
  if (row < 0 || row >= rowCount()) return 0;
  return rows_[order_[row]].id;
}

int QuoteTableModel::rowOf(StockId id) const {
  // A linear search in display order; -1 when the id is not listed.
  for (int row = 0; row < rowCount(); ++row)
    if (rows_[order_[row]].id == id) return row;
  return -1;
}

std::vector<StockId> QuoteTableModel::rowIds() const {
  std::vector<StockId> ids;
  ids.reserve(order_.size());
  for (int index : order_) ids.push_back(rows_[index].id);
  return ids;
}

// Returns null for a row that update has not formatted since the last fill.
const QuoteCells* QuoteTableModel::formattedCells(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return cells_[order_[row]].get();
}

const QuoteCells& QuoteTableModel::cellsOf(int row) {
  // The cache is keyed by storage index, so formatted cells survive a re-sort and are dropped only
  // by fill.
  std::unique_ptr<QuoteCells>& cells = cells_[order_[row]];
  if (!cells) {
    const Row& r = rows_[order_[row]];
    cells = std::make_unique<QuoteCells>(formatQuoteRow(r.quote, source_ ? source_->nameOf(r.id) : std::string()));
  }
  return *cells;
}

int QuoteTableModel::rowAt(Point p) const {
  if (!client_.contains(p) || p.y < client_.top + kQuoteHeaderHeight) return -1;
  // For example, a point three row heights below the header gives topRow + 3. Points in the
  // header, outside the client or past the last row give -1.
  const int offset = (p.y - client_.top - kQuoteHeaderHeight) / kQuoteRowHeight;
  const int row = topRow + offset;
  return row < rowCount() ? row : -1;
}

int QuoteTableModel::headerColumnAt(Point p) const {
  for (const ColumnPlace& place : columns_)
    if (place.header.contains(p)) return place.column;
  return -1;
}

Rect QuoteTableModel::rowRect(int row) const {
  // Rows above topRow or below the view give rectangles outside the client.
  const int top = client_.top + kQuoteHeaderHeight + (row - topRow) * kQuoteRowHeight;
  return {client_.left, top, client_.right, top + kQuoteRowHeight};
}

}  // namespace ostrel
