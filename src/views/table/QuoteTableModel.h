#pragma once
// The state of the quote table and what is computed from it: the rows of the shown
// category built from the snapshot, their order (the snapshot's or a column's), the
// selection and the scroll position, the places of the columns and the formatted cells
// of the visible rows. A fill keeps its formatted cells until the next fill, and a
// refill keeps the sort and keeps the selection and the top row on the same stocks.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "views/table/QuoteTableSource.h"

namespace ostrel {

// Columns, left to right.
inline constexpr int kColumnMark = 0;  // "▼": no text, the row's data is its stock
inline constexpr int kColumnCode = 1;
inline constexpr int kColumnName = 2;
inline constexpr int kColumnChangePercent = 3;
inline constexpr int kColumnLast = 4;
inline constexpr int kColumnChange = 5;
inline constexpr int kColumnAmplitude = 6;
inline constexpr int kColumnPreviousClose = 7;
inline constexpr int kColumnOpen = 8;
inline constexpr int kColumnHigh = 9;
inline constexpr int kColumnLow = 10;
inline constexpr int kColumnVolume = 11;
inline constexpr int kColumnAmount = 12;
inline constexpr int kQuoteColumnCount = 13;
// Columns before this one stay in place when the table scrolls sideways.
inline constexpr int kFirstScrollingColumn = kColumnChangePercent;
// No column: the category's own order.
inline constexpr int kFixedOrder = -1;

struct QuoteColumn {
  const char* header;  // UTF-8
  int width;
};
const QuoteColumn& quoteColumn(int column);

// Category values of the tabs; a block is shown as category kCategoryBlock with its id.
inline constexpr int kCategoryShanghaiA = 0;
inline constexpr int kCategoryShenzhenA = 1;
inline constexpr int kCategoryShanghaiIndex = 2;
inline constexpr int kCategoryShenzhenIndex = 3;
inline constexpr int kCategorySme = 4;
inline constexpr int kCategoryChiNext = 5;
inline constexpr int kCategoryAllA = 6;
inline constexpr int kCategoryUser = 7;
inline constexpr int kCategoryBlock = 8;

struct QuoteCategory {
  int value = kCategoryShanghaiA;
  std::int32_t block = 0;  // with kCategoryBlock
  friend bool operator==(const QuoteCategory&, const QuoteCategory&) = default;
};

// Whether a stock belongs to one of the categories 0 to 6 by its id alone.
bool categoryShows(int category, StockId id);

inline constexpr int kQuoteHeaderHeight = 24;
inline constexpr int kQuoteRowHeight = 22;

struct QuoteCell {
  std::string text;  // UTF-8
  Color color;
};
using QuoteCells = std::array<QuoteCell, kQuoteColumnCount>;

// The cells of one snapshot row as the table shows them; name is GBK.
QuoteCells formatQuoteRow(const QuoteTableRow& quote, const std::string& name);

struct ColumnPlace {
  int column = 0;
  Rect header;  // the header cell; the column's rows share its left and right
};

class QuoteTableModel {
 public:
  explicit QuoteTableModel(const QuoteTableSource* source) : source_(source) {}

  // Rebuilds the rows of the category from the source and sorts them; the selection and
  // the top row (unless it is the first) stay on their stocks while these are still listed.
  void fill();
  // Orders the rows by sortColumn (kFixedOrder: the category's own order).
  void sortRows();
  void setClient(Rect client);
  // Clamps the selection and the scroll position, places the columns and formats the
  // cells of the visible rows.
  void update();

  int rowCount() const { return static_cast<int>(order_.size()); }
  StockId idAt(int row) const;  // 0 outside the rows
  int rowOf(StockId id) const;  // -1 when not listed
  std::vector<StockId> rowIds() const;
  // The cells of a row once update() or cellsOf() formatted them; null before.
  const QuoteCells* formattedCells(int row) const;
  const QuoteCells& cellsOf(int row);

  int visibleRowCount() const;
  int lastTopRow() const;
  int rowAt(Point p) const;          // -1 outside the rows
  int headerColumnAt(Point p) const; // -1 outside the header
  Rect client() const { return client_; }
  Rect headerRect() const { return {client_.left, client_.top, client_.right, client_.top + kQuoteHeaderHeight}; }
  Rect rowRect(int row) const;  // of a visible row
  const std::vector<ColumnPlace>& columns() const { return columns_; }
  bool scrollsSideways() const;

  // The state the controller changes directly.
  QuoteCategory category;
  int sortColumn = kFixedOrder;
  bool descending = true;
  int selected = -1;
  int topRow = 0;
  int firstScrolledColumn = kFirstScrollingColumn;

 private:
  struct Row {
    StockId id;
    QuoteTableRow quote;
  };
  void addRow(const QuoteTableRow& quote);
  void placeColumns();

  const QuoteTableSource* source_;
  Rect client_{};
  std::vector<Row> rows_;                           // in the category's own order
  std::vector<int> order_;                          // shown row -> index into rows_
  std::vector<std::unique_ptr<QuoteCells>> cells_;  // by index into rows_, formatted lazily
  std::vector<ColumnPlace> columns_;
};

}  // namespace ostrel
