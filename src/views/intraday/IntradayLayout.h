#pragma once
// The arithmetic of the intraday chart apart from its drawing: where the areas of a cell
// lie, where a time of the trading day falls on the axis, the limit prices and the
// symmetric price range around the previous close.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Geometry.h"

namespace ostrel {

inline constexpr int kIntradayTopStrip = 19;
inline constexpr int kIntradayLeftAxis = 70;
inline constexpr int kIntradayRightAxis = 56;
inline constexpr int kIntradayGridRow = 28;
inline constexpr int kIntradaySideWidth = 280;
inline constexpr int kIntradaySideTop = 56;  // the side column starts this far below the cell top
inline constexpr int kIntradayAxisRow = 19;
inline constexpr int kIntradayDaySeconds = 14460;  // 241 minutes on the axis
inline constexpr int kAuctionStripParts = 9;       // the auction strip is the first ninth

// Sub-chart ids, in the order of the sub-chart tab bar.
inline constexpr int kSubVolumeOnly = 0;
inline constexpr int kSubAuction = 10;
inline constexpr int kSubVolumeRatio = 1;
inline constexpr int kSubBuySellForce = 2;
inline constexpr int kSubCapital = 3;
inline constexpr int kSubCapitalNet = 4;
inline constexpr int kSubCapitalIn = 5;
inline constexpr int kSubCapitalOut = 6;
inline constexpr int kSubMainForce = 7;
inline constexpr int kSubMainVsRetail = 8;
inline constexpr int kSubBigTrades = 9;
inline constexpr int kSubTradeHeat = 11;
// True for the ids drawn in an area of their own under the volume.
bool hasSubChartArea(int subChart);

struct IntradayLayout {
  Rect cell;
  Rect side;     // empty when the column is hidden
  Rect price;    // the price lines; left..right is the whole axis, auction strip included
  Rect volume;
  Rect sub;      // empty without a sub-chart
  Rect auction;  // the auction strip across price and volume; empty outside auction mode
  Rect timeAxis; // the label row under the volume (or the sub-chart)
  int axisLeft = 0;   // 09:30 on the axis
  int axisRight = 0;  // 15:00
};

IntradayLayout layoutIntraday(Rect cell, bool sideShown, int subChart);

// The window holds 1, 2, 4, 6 or 9 charts; anything else is not a layout.
bool isIntradayLayout(int count);
// The cells of a window of count charts: two stack as halves, four form 2 x 2, six three
// rows of two, nine 3 x 3.
std::vector<Rect> intradayCells(Rect client, int count);

// Second offset on the axis (0..14460) of a Unix time: each trading minute at its last
// second, the midday break at 7260.
int axisSecond(std::int64_t t);
// x of a second offset between axisLeft and axisRight.
int axisX(const IntradayLayout& layout, int second);

struct LimitPrices {
  float up = 0;
  float down = 0;
};
// ±10 %, or ±5 % for names of special treatment (ST, *ST).
LimitPrices limitPrices(const std::string& gbkName, float previousClose);

struct PriceRange {
  double low = 0;
  double high = 0;
  double close = 0;  // the centre: the previous close, or the middle of the day's range
  int rows = 0;      // price grid rows, even
  int volumeRows = 0;
  bool usable() const { return high - low > 0; }
};
// The symmetric range around the centre after the prices widened low and high; rows from
// the price area height; the span is rounded up to 1, 2 or 3 price ticks per row.
PriceRange symmetricRange(double low, double high, double previousClose, int priceHeight, int volumeHeight);

}  // namespace ostrel
