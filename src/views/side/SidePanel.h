#pragma once
// The 280-pixel column at the right edge of the K-line and intraday charts: the quote
// header in the 56-pixel strip above the column, and below it one panel of facts about the
// shown stock, chosen by SidePanelKind. A chart reads the stock through SidePanelSource at
// its update step, works out what the panels draw into a SideSnapshot, and paints the
// column with drawSidePanel from that snapshot alone.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/Canvas.h"
#include "market/BlockDirectory.h"
#include "market/CapitalFlow.h"
#include "market/Chips.h"
#include "market/IntradaySeries.h"
#include "market/MarketTypes.h"
#include "market/QuoteObject.h"
#include "market/Records.h"
#include "market/TickSide.h"
#include "views/common/LabelColours.h"
#include "views/side/SidePanelKind.h"

namespace ostrel {

inline constexpr int kQuoteHeaderStrip = 56;  // the strip above the column that the header fills
inline constexpr int kMaxSectorRows = 16;     // the sector list shows at most this many blocks
inline constexpr int kCostLayerCount = 5;     // the 势 panel's layers

// One row of the sector list: the block's text, its member count and its id.
struct SectorEntry {
  std::int32_t blockId = 0;
  std::string text;   // UTF-8
  std::string count;  // "%d"; empty when the count is unknown
  friend bool operator==(const SectorEntry&, const SectorEntry&) = default;
};

// What the panels show of one stock, as read from its source.
struct SideData {
  QuoteObject quote;                   // identity, latest snapshot and finance record
  std::vector<TickRecord> ticks;       // today's, oldest first
  float tickPreviousClose = 0;         // the previous close the tick series carries
  std::vector<MinuteRecord> minutes;   // today's intraday minutes
  std::optional<float> volumeRatio;    // 量比 over the last five daily bars
  std::string diagnosisText;           // UTF-8; empty while the stock has none
  std::vector<SectorEntry> sectors;    // see sectorEntries
};

// Where a chart reads the side column's stock from.
class SidePanelSource {
 public:
  virtual ~SidePanelSource() = default;
  // Everything the panels show of stock in one read; period is the chart's, for a source
  // whose copy of the stock depends on it.
  virtual SideData read(StockId stock, KPeriod period) = 0;
};

// Volume of trades that hit the ask (外盘) and the bid (内盘).
struct TradeSides {
  double outer = 0;
  double inner = 0;
  friend bool operator==(const TradeSides&, const TradeSides&) = default;
};

// A row of the tick panel: the trade of one tick against the tick before it.
struct TickRow {
  std::int32_t time = 0;
  float price = 0;
  double volume = 0;                // lots; the first tick of the day carries its own
  std::optional<TickSide> side;     // none for the first tick and a tick without volume
  friend bool operator==(const TickRow&, const TickRow&) = default;
};

// Volume traded at each price of the day: trunc(price * 1000) keys, ascending, each with
// the sum of trunc(minute volume) of its minutes.
struct PriceVolume {
  std::uint32_t key = 0;
  double volume = 0;
  friend bool operator==(const PriceVolume&, const PriceVolume&) = default;
};

// Where the K-line chart's chip panels (本, 势) lie against the candles: the end bar, the
// bucket width and the main drawing area's price scale, so that each bucket lies level with
// its price among the candles.
struct ChipScene {
  int end = -1;       // the cursor bar, else the last bar
  double endClose = 0;
  std::int32_t endTime = 0;
  double step = 0;
  double shares = 0;  // circulating shares, 0 when unknown
  int chartTop = 0;
  int chartBottom = 0;
  double upper = 0;
  double lower = 0;

  bool usable() const { return end >= 0 && upper - lower > 0; }
  int y(std::uint32_t thousandths) const {
    const double p = thousandths / 1000.0;
    return static_cast<int>(chartBottom - (chartBottom - chartTop) * (p - lower) / (upper - lower));
  }
  friend bool operator==(const ChipScene&, const ChipScene&) = default;
};

// What the K-line chart hands the chip panels: its bars, the cursor bar (-1: the last bar),
// the top and bottom of the main drawing area and the bounds of its price scale.
struct ChipChart {
  std::span<const KBar> bars;
  int cursorIndex = -1;
  int chartTop = 0;
  int chartBottom = 0;
  double upper = 0;
  double lower = 0;
};

// The side column of a chart as its update step leaves it for the paint.
struct SideSnapshot {
  bool read = false;  // false: no source; the column is drawn empty
  SidePanelKind kind = SidePanelKind::None;
  LabelColours labels;
  // The first row of the tick or price list, for a view that pages it; -1 shows the rows
  // that end with the newest tick or the highest price.
  int listStart = -1;
  // Intraday (筹): the price area and the day's high and low of its scale.
  Rect priceArea{};
  double dayHigh = 0;
  double dayLow = 0;

  SideData data;
  // Worked out from data.
  TradeSides tradeSides;
  std::vector<TickRow> tickRows;
  std::vector<PriceVolume> pricedVolumes;  // 价: the minutes with a price
  std::vector<PriceVolume> dayVolumes;     // 筹: every minute
  OrderSizeStats orderSizes;               // 单
  // Worked out from data and the K-line chart (本 and 势 only).
  ChipScene chips;
  std::optional<ChipDistribution> chipDistribution;
  std::array<std::optional<ChipDistribution>, kCostLayerCount> costLayers;
};

// Takes data into the snapshot and works out what the panels draw of it (all but the chips).
void setSideData(SideSnapshot& side, SideData data);
// The scene of the chip panels over chart for the stock's quote.
ChipScene chipScene(const ChipChart& chart, const QuoteObject& quote);
// The distributions of the snapshot's kind (本 or 势) over the bars for scene; the others
// are cleared.
void computeSideChips(SideSnapshot& side, std::span<const KBar> bars, const ChipScene& scene);
// Whether a column of kind showing stock draws a stock's quote panel (which softens the
// labels of the session, see LabelColours).
bool showsStockQuote(SidePanelKind kind, StockId stock);

// Paints the column of the snapshot's kind: nothing for an empty rectangle or for a kind
// without a panel. The sector panel (kind 9) paints its frame and captions, and its rows in
// sectorListRect, where a window places the list widget over them.
void drawSidePanel(Canvas& canvas, Rect column, const SideSnapshot& side);

// The quote header above top; label is the colour of an unchanged price. Returns 50.
int drawSidePanelQuoteHeader(Canvas& canvas, const QuoteObject& quote, int left, int top, int width, Color label);
// The quote header and the quote panel below it (index or stock variant); returns the panel's
// height.
int drawQuotePanel(Canvas& canvas, const SideSnapshot& side, int left, int top, int width);
// Height of the quote panel: 274 for an index, 325 for any other stock.
int quotePanelHeight(StockId stock);

// The rows a paged list shows in a column of kind showing stock: the ticks of 笔 (and of an
// index's 单) and the prices of 价, one page of SideSnapshot::listStart; 0 for a kind
// without a paged list.
int sideListRows(SidePanelKind kind, Rect column, StockId stock);
// The rows of that list in all: the snapshot's ticks, or its priced minutes.
int sideListLength(SidePanelKind kind, const SideSnapshot& side);

// Where the sector list widget goes in a column showing stock.
Rect sectorListRect(Rect column, StockId stock);

// The sector rows of a stock, from the block index, in the order of its block list: the
// heading name (when known) and the block name, kept when the GBK text is longer than 4
// bytes; at most kMaxSectorRows.
std::vector<SectorEntry> sectorEntries(const BlockIndex& index, StockId stock);

}  // namespace ostrel
