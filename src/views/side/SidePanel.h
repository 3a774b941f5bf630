#pragma once
// The 280-pixel column at the right edge of the K-line and intraday charts: the quote
// header in the 56-pixel strip above the column, and below it one panel of facts about the
// shown stock, chosen by SidePanelKind. Any view paints it with drawSidePanel for its
// column rectangle; the panels read the stock through SidePanelSource and what only the
// hosting chart knows (its bars, cursor and price scale) through SideChart. Drawing reads
// and never changes either.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "market/BlockDirectory.h"
#include "market/IntradaySeries.h"
#include "market/QuoteObject.h"
#include "market/Records.h"
#include "gfx/Canvas.h"
#include "views/side/SidePanelKind.h"

namespace ostrel {

inline constexpr int kQuoteHeaderStrip = 56;  // the strip above the column that the header fills
inline constexpr int kMaxSectorRows = 16;     // the sector list shows at most this many blocks

// One row of the sector list: the block's text, its member count and its id.
struct SectorEntry {
  std::int32_t blockId = 0;
  std::string text;   // UTF-8
  std::string count;  // "%d"; empty when the count is unknown
  friend bool operator==(const SectorEntry&, const SectorEntry&) = default;
};

// What the panels read of the shown stock. Each panel asks only for what it draws.
class SidePanelSource {
 public:
  virtual ~SidePanelSource() = default;
  // Identity, latest snapshot and finance record.
  virtual QuoteObject quote() = 0;
  // Today's ticks, oldest first, and the previous close the tick series carries.
  virtual std::vector<TickRecord> ticks() = 0;
  virtual float tickPreviousClose() = 0;
  // Today's intraday minutes.
  virtual std::vector<MinuteRecord> minutes() = 0;
  // 量比 over the last five daily bars; none without volume or history.
  virtual std::optional<float> volumeRatio() = 0;
  // The diagnosis text (UTF-8); empty while the stock has none.
  virtual std::string diagnosisText() = 0;
  // The rows of the sector list for the stock (see sectorEntries).
  virtual std::vector<SectorEntry> sectors() = 0;
};

// What the hosting chart contributes to the panels that follow its own picture.
struct SideChart {
  // K-line (chip panels 本 and 势): the bars of the shown period, the cursor bar (-1: the
  // last bar), the top and bottom of the main drawing area and the bounds of its price scale.
  std::span<const KBar> bars;
  int cursorIndex = -1;
  int chartTop = 0;
  int chartBottom = 0;
  double upper = 0;
  double lower = 0;
  // Intraday (panel 筹): the price area and the day's high and low of its scale.
  Rect priceArea{};
  double dayHigh = 0;
  double dayLow = 0;
  // The first row of the tick or price list, for a view that pages it; -1 shows the rows
  // that end with the newest tick or the highest price.
  int listStart = -1;
};

// Paints the column of kind: nothing for an empty rectangle or for a kind without a panel.
// The sector panel (kind 9) paints its frame and captions, and its rows in sectorListRect,
// where a window places the list widget over them.
void drawSidePanel(Canvas& canvas, Rect column, SidePanelKind kind, SidePanelSource& source, const SideChart& chart = {});

// The stock's name, code, last price and change in the strip above the side column's
// top; returns 50.
int drawSidePanelQuoteHeader(Canvas& canvas, const QuoteObject& quote, int left, int top, int width);
// The quote header and the quote panel below it (index or stock variant); returns the panel's
// height.
int drawQuotePanel(Canvas& canvas, SidePanelSource& source, int left, int top, int width);
// Height of the quote panel: 274 for an index, 325 for any other stock.
int quotePanelHeight(StockId stock);

// Where the sector list widget goes in a column showing stock.
Rect sectorListRect(Rect column, StockId stock);

// The sector rows of a stock, from the block index, in the order of its block list: the
// heading name (when known) and the block name, kept when the GBK text is longer than 4
// bytes; at most kMaxSectorRows.
std::vector<SectorEntry> sectorEntries(const BlockIndex& index, StockId stock);

}  // namespace ostrel
