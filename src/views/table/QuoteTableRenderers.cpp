/*
 * Draws the quote table from a const model onto a canvas: a black fill of the client rectangle,
 * then the header band with one title per placed column, then the visible rows. Every position
 * comes from the model's column places and row rectangles. A row is drawn only once update() or
 * cellsOf() has formatted its cells.
 */
#include "views/table/QuoteTableRenderers.h"

#include <algorithm>
#include <string>

namespace ostrel {
namespace {

constexpr Color kBackground{0, 0, 0};
constexpr Color kHeaderBackground{24, 24, 24};
constexpr Color kHeaderText{200, 200, 200};
constexpr Color kSortedHeaderText{255, 255, 0};
constexpr Color kHeaderRule{128, 0, 0};
constexpr Color kSelection{0, 0, 140};
constexpr int kCellPadding = 4;

// Code and name are text and sit at the left of their cell; every other column sits at the right.
TextAlign cellAlign(int column) {
  const bool text = column == kColumnCode || column == kColumnName;
  return {text ? HAlign::Left : HAlign::Right, VAlign::Center};
}

}  // namespace

void paintQuoteTable(Canvas& canvas, const QuoteTableModel& model) {
  canvas.fillRect(model.client(), kBackground);
  drawQuoteTableHeader(canvas, model);
  drawQuoteRows(canvas, model);
}

void drawQuoteTableHeader(Canvas& canvas, const QuoteTableModel& model) {
  const Rect header = model.headerRect();
  canvas.fillRect(header, kHeaderBackground);
  for (const ColumnPlace& place : model.columns()) {
    std::string text = quoteColumn(place.column).header;
    // Only the column equal to sortColumn gets an arrow; with kFixedOrder (-1) no column matches,
    // so no title is marked.
    const bool sorted = place.column == model.sortColumn;
    if (sorted) text += model.descending ? kSortDownMark : kSortUpMark;
    canvas.drawText(place.header.inset(kCellPadding, 0), text, kQuoteHeaderFont,
                    sorted ? kSortedHeaderText : kHeaderText, {HAlign::Center, VAlign::Center});
  }
  canvas.drawLine({header.left, header.bottom - 1}, {header.right - 1, header.bottom - 1}, Pen{kHeaderRule});
}

void drawQuoteRows(Canvas& canvas, const QuoteTableModel& model) {
  // One row past the visible count is drawn so that a partly shown last row is filled; the min
  // stops at the last listed row.
  const int end = std::min(model.rowCount(), model.topRow + model.visibleRowCount() + 1);
  CanvasStateSaver saver(canvas);
  // Clipping to the area below the header keeps rows from painting over it.
  canvas.clipTo({model.client().left, model.client().top + kQuoteHeaderHeight, model.client().right,
                 model.client().bottom});
  for (int row = model.topRow; row < end; ++row) {
    const QuoteCells* cells = model.formattedCells(row);
    if (!cells) continue;
    const Rect band = model.rowRect(row);
    if (row == model.selected) canvas.fillRect(band, kSelection);
    for (const ColumnPlace& place : model.columns()) {
      const QuoteCell& cell = (*cells)[place.column];
      if (cell.text.empty()) continue;
      const Rect box{place.header.left + kCellPadding, band.top, place.header.right - kCellPadding, band.bottom};
      canvas.drawText(box, cell.text, place.column == kColumnName ? kQuoteNameFont : kQuoteCellFont, cell.color,
                      cellAlign(place.column));
    }
  }
}

}  // namespace ostrel
