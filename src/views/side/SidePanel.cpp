/*
 * Gives the side panels shared helpers for formatting, text placement and the column frame.
 * setSideData derives every per-panel table from one read at the update step, and drawSidePanel
 * dispatches on the snapshot's kind to paint from those tables alone. Quote panel heights, which
 * depend on whether the stock is an index, decide how many list rows fit and where the sector list
 * goes. An index's 单 column shows ticks, and pagedList and drawSidePanel both apply that
 * substitution.
 */
#include "views/side/SidePanel.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "market/MarketTime.h"
#include "views/common/CapitalFlowCharts.h"
#include "views/side/SidePanelParts.h"

namespace ostrel {
namespace side {
namespace {

constexpr int kTextBoxWidth = 400;  // room left of a right-aligned text's edge
constexpr const char* kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

// Formats in market time; a result that does not fit the 64-byte buffer makes strftime return 0,
// giving an empty string.
std::string strftimeMarket(std::int64_t time, const char* pattern) {
  std::tm tm = marketTime(time);
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
  return std::string(buffer, n);
}

}  // namespace

// Returns rise above the reference, fallText below it, and label otherwise, including when either
// value is NaN.
Color colourAgainst(double value, double reference, Color label) {
  const ChartPalette& palette = chartPalette();
  if (value > reference) return palette.rise;
  if (value < reference) return palette.fallText;
  return label;
}

// Longer output is cut to the buffer by snprintf. The pattern must take exactly one double.
std::string format(const char* pattern, double value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

std::string format(const char* pattern, double a, double b, double c) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
  return buffer;
}

// The pattern must take a long long, such as "%lld".
std::string formatInt(const char* pattern, long long value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

void textAt(Canvas& canvas, int x, int y, std::string_view text, const Font& font, Color color) {
  canvas.drawText(Point{x, y}, text, font, color);
}

void textRightAt(Canvas& canvas, int right, int y, std::string_view text, const Font& font, Color color) {
  // Right-aligns the text in a 400-pixel box that ends at right.
  canvas.drawText(Rect{right - kTextBoxWidth, y, right, y + font.height}, text, font, color, {HAlign::Right, VAlign::Top});
}

std::string dateWithWeekday(std::int64_t time) {
  // The weekday name follows the date with no separator; tm_wday 0 is Sunday, matching kWeekdays.
  return strftimeMarket(time, "%Y-%m-%d") + kWeekdays[marketTime(time).tm_wday];
}

std::string clockText(std::int64_t time) { return strftimeMarket(time, "%H:%M"); }

void fillColumn(Canvas& canvas, Rect column) {
  const ChartPalette& palette = chartPalette();
  canvas.fillRect(column, palette.background);
  canvas.frameRect(column, palette.frame);
}

// Draws the background, frame and quote panel, then a separator one pixel below it. Returns the
// panel height so callers can place their content below.
int drawCommonFrame(Canvas& canvas, Rect column, const SideSnapshot& side) {
  fillColumn(canvas, column);
  const int h = drawQuotePanel(canvas, side, column.left, column.top, column.width());
  const int y = column.top + h + 1;
  canvas.drawLine({column.left, y}, {column.right - 1, y}, Pen{chartPalette().frame});
  return h;
}

void drawHeaderFrame(Canvas& canvas, Rect column, const SideSnapshot& side) {
  fillColumn(canvas, column);
  drawSidePanelQuoteHeader(canvas, side.data.quote, column.left, column.top, column.width(), side.labels.beforeQuote);
}

}  // namespace side

int quotePanelHeight(StockId stock) {
  constexpr int kIndexQuoteHeight = 274;
  constexpr int kStockQuoteHeight = 325;
  return isIndex(stock) ? kIndexQuoteHeight : kStockQuoteHeight;
}

// The returned height comes from the index or stock variant; the header's own height is not added.
int drawQuotePanel(Canvas& canvas, const SideSnapshot& side, int left, int top, int width) {
  const QuoteObject& quote = side.data.quote;
  drawSidePanelQuoteHeader(canvas, quote, left, top, width, side.labels.beforeQuote);
  if (isIndex(quote.info.id)) return side::drawIndexQuote(canvas, side, left, top, width);
  return side::drawStockQuote(canvas, side, left, top, width);
}

bool showsStockQuote(SidePanelKind kind, StockId stock) {
  // Stock 0 and indexes never show a stock quote, whatever the kind.
  if (stock == 0 || isIndex(stock)) return false;
  switch (kind) {
    case SidePanelKind::Sectors:
    case SidePanelKind::Ticks:
    case SidePanelKind::PriceTable:
    case SidePanelKind::Finance:
    case SidePanelKind::Diagnosis: return true;
    default: return false;
  }
}

// data must be moved in before the derivations, which all read side.data. Chip distributions are
// left to computeSideChips.
void setSideData(SideSnapshot& side, SideData data) {
  side.read = true;
  side.data = std::move(data);
  side.tradeSides = side::tradeSides(side.data.ticks);
  side.tickRows = side::tickRows(side.data.ticks);
  // true keeps only the minutes with a price (for 价); false takes every minute (for 筹).
  side.pricedVolumes = side::priceVolumes(side.data.minutes, true);
  side.dayVolumes = side::priceVolumes(side.data.minutes, false);
  side.orderSizes = buildOrderSizeStats(side.data.ticks);
}

namespace {

// The paged list a column of kind shows for stock: an index's 单 column shows its ticks.
SidePanelKind pagedList(SidePanelKind kind, StockId stock) {
  // Keeps row counts and lengths consistent with drawSidePanel, which draws an index's 单 column as
  // ticks.
  if (kind == SidePanelKind::BigOrders && isIndex(stock)) return SidePanelKind::Ticks;
  return kind;
}

}  // namespace

int sideListRows(SidePanelKind kind, Rect column, StockId stock) {
  switch (pagedList(kind, stock)) {
    case SidePanelKind::Ticks: return side::tickListRows(column, quotePanelHeight(stock));
    // A column too short for the price list gives 0 rows rather than a negative count.
    case SidePanelKind::PriceTable: return std::max(0, side::priceListRows(column, quotePanelHeight(stock)));
    default: return 0;
  }
}

int sideListLength(SidePanelKind kind, const SideSnapshot& side) {
  switch (pagedList(kind, side.data.quote.info.id)) {
    case SidePanelKind::Ticks: return static_cast<int>(side.tickRows.size());
    case SidePanelKind::PriceTable: return static_cast<int>(side.pricedVolumes.size());
    default: return 0;
  }
}

Rect sectorListRect(Rect column, StockId stock) {
  constexpr int kListBelowPanel = 26;  // the caption row of the sector panel above the list
  const int h = quotePanelHeight(stock);
  // Inset 1 px inside the frame and placed 26 px below the quote panel, whose height depends on
  // index or stock.
  return {column.left + 1, column.top + h + kListBelowPanel, column.right - 1, column.bottom - 1};
}

void drawSidePanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  // An empty rectangle draws nothing; a snapshot never read gets only background and frame.
  if (column.isEmpty()) return;
  if (!side.read) {
    side::fillColumn(canvas, column);
    return;
  }
  switch (side.kind) {
    case SidePanelKind::Chips: side::drawChipPanel(canvas, column, side); break;
    case SidePanelKind::CostLayers: side::drawCostLayersPanel(canvas, column, side); break;
    case SidePanelKind::Sectors: side::drawSectorPanel(canvas, column, side); break;
    case SidePanelKind::Ticks: side::drawTickPanel(canvas, column, side); break;
    case SidePanelKind::PriceTable: side::drawPricePanel(canvas, column, side); break;
    case SidePanelKind::Finance: side::drawFinancePanel(canvas, column, side); break;
    case SidePanelKind::BigOrders: {
      const QuoteObject& quote = side.data.quote;
      // An index has no big orders: 单 shows its ticks.
      if (isIndex(quote.info.id)) {
        side::drawTickPanel(canvas, column, side);
        break;
      }
      // A stock's 单 column draws the order panel, then the quote header in the same label colour
      // as the other panels.
      drawBigOrderPanel(canvas, column, side.orderSizes);
      drawSidePanelQuoteHeader(canvas, quote, column.left, column.top, column.width(), side.labels.beforeQuote);
      break;
    }
    case SidePanelKind::Diagnosis: side::drawDiagnosisPanel(canvas, column, side); break;
    case SidePanelKind::IntradayChips: side::drawDayChipPanel(canvas, column, side); break;
    case SidePanelKind::None: break;
  }
}

}  // namespace ostrel
