/*
 * Computes, without drawing, the geometry and scale of intraday charts: the rectangles inside one
 * chart cell, the cells of a multi-chart window, the axis second and x pixel of a market time, the
 * limit prices and the centred price range. layoutIntraday yields the areas and the axis ends that
 * axisX maps onto. axisSecond converts record times for axisX. symmetricRange turns observed
 * prices into the range the price area is scaled by. No state is kept between calls.
 */
#include "views/intraday/IntradayLayout.h"

#include <algorithm>
#include <cmath>

#include "market/MarketTime.h"
#include "market/QuoteObject.h"

namespace ostrel {
namespace {

constexpr int kPriceShareTenths = 7;        // the price area takes 7/10 of the plot
constexpr int kMorningOpenSecond = 34200;   // 09:30
constexpr int kMorningEndOffset = 7260;     // the last axis second of the morning
constexpr int kAfternoonStartOffset = 12600;
constexpr int kAfternoonShift = 5400;       // the midday break, taken out of the axis
constexpr int kCloseOffset = 19800;         // 15:00
constexpr double kPriceTick = 0.01;
constexpr double kMinimumSpan = 0.001;      // of the centre

}  // namespace

// Ids 0 (volume only) and kSubAuction get no area of their own; the auction strip sits inside the
// price and volume areas instead.
bool hasSubChartArea(int subChart) { return (subChart >= 1 && subChart <= 9) || subChart == kSubTradeHeat; }

IntradayLayout layoutIntraday(Rect cell, bool sideShown, int subChart) {
  IntradayLayout l;
  l.cell = cell;
  const int side = sideShown ? kIntradaySideWidth : 0;
  if (sideShown) l.side = {cell.right - kIntradaySideWidth, cell.top + kIntradaySideTop, cell.right, cell.bottom};
  const int left = cell.left + kIntradayLeftAxis;
  const int right = cell.right - side - kIntradayRightAxis;
  const int top = cell.top + kIntradayTopStrip;
  const int plotBottom = cell.bottom - kIntradayAxisRow;
  const int plot = cell.bottom - cell.top - kIntradayTopStrip - kIntradayAxisRow;
  // For a plot of 400 px below a cell top of 0, price ends at 19 + 280 = 299. With a sub-chart it
  // ends at 219, volume runs 221..320 and the sub-chart 321..419.
  int priceBottom = top + plot * kPriceShareTenths / 10;
  if (hasSubChartArea(subChart)) {
    priceBottom = top + plot / 2;
    int volumeTop = priceBottom + 2;
    int middle = (plotBottom - volumeTop) / 2 + volumeTop;
    l.volume = {left, volumeTop, right, middle};
    l.sub = {left, middle + 1, right, plotBottom};
  } else {
    l.volume = {left, priceBottom + 2, right, plotBottom};
  }
  l.price = {left, top, right, priceBottom};
  l.axisLeft = left;
  l.axisRight = right;
  // The first ninth of the axis width goes to the auction strip, so 09:30 starts right of it.
  if (subChart == kSubAuction) {
    l.axisLeft = left + (right - left) / kAuctionStripParts;
    l.auction = {left, top, l.axisLeft, l.volume.bottom};
  }
  l.timeAxis = {cell.left, plotBottom + 1, right, cell.bottom};
  return l;
}

bool isIntradayLayout(int count) { return count == 1 || count == 2 || count == 4 || count == 6 || count == 9; }

std::vector<Rect> intradayCells(Rect client, int count) {
  if (!isIntradayLayout(count)) return {};
  // Columns are 1, 1, 2, 2 and 3 for counts 1, 2, 4, 6 and 9, giving 1, 2, 2, 3 and 3 rows. Edges
  // use integer division, so neighbours share an edge: a width of 1000 in three columns gives
  // 0..333, 333..666 and 666..1000.
  const int columns = count == 1 || count == 2 ? 1 : count == 9 ? 3 : 2;
  const int rows = count / columns;
  std::vector<Rect> cells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      cells.push_back({client.left + client.width() * c / columns, client.top + client.height() * r / rows,
                       client.left + client.width() * (c + 1) / columns, client.top + client.height() * (r + 1) / rows});
  return cells;
}

// 10:15:20 gives 36920 − 34200 = 2720, then 45 × 60 + 59 = 2759. 13:05:10 gives 12910 − 5400 =
// 7510, then 7559. Times after 15:00 give the full day.
int axisSecond(std::int64_t t) {
  if (t <= 0) return 0;
  std::tm tm = marketTime(t);
  int f = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec - kMorningOpenSecond;
  if (f < 0) return 0;
  if (f <= kMorningEndOffset) return f / 60 * 60 + 59;
  if (f < kAfternoonStartOffset) return kMorningEndOffset;
  if (f <= kCloseOffset) return (f - kAfternoonShift) / 60 * 60 + 59;
  return kIntradayDaySeconds;
}

// Width is clamped at zero. With axisLeft 70, axisRight 1070 and second 7230: 70 + 1000 × 7230 /
// 14460 = 570.
int axisX(const IntradayLayout& layout, int second) {
  auto width = static_cast<unsigned>(std::max(layout.axisRight - layout.axisLeft, 0));
  return layout.axisLeft + static_cast<int>(width * static_cast<unsigned>(second) / kIntradayDaySeconds);
}

// A previous close of 10 gives 11 and 9, or 10.5 and 9.5 for special treatment.
LimitPrices limitPrices(const std::string& gbkName, float previousClose) {
  const bool special = isSpecialTreatment(gbkName);
  const float up = special ? 1.05f : 1.1f;
  const float down = special ? 0.95f : 0.9f;
  return {previousClose * up, previousClose * down};
}

PriceRange symmetricRange(double low, double high, double previousClose, int priceHeight, int volumeHeight) {
  PriceRange r;
  // A previous close near zero puts the centre at the middle of low and high.
  double c = previousClose < 0.0001 ? (low + high) / 2 : previousClose;
  double m = std::max(std::fabs(low - c), std::fabs(high - c));
  m = std::max(m, c * kMinimumSpan);
  r.close = c;
  r.low = c - m;
  r.high = c + m;
  r.rows = 2 * (priceHeight / 2 / kIntradayGridRow);
  r.volumeRows = 2 * (volumeHeight / 2 / kIntradayGridRow);
  // With 10 rows, w is 0.1. For c = 10, low 9.97 and high 10.02, m is 0.03, so span becomes 0.1
  // and the range 9.95..10.05. The snapped span replaces c ± m only when it is wider on both
  // sides.
  const double w = r.rows * kPriceTick;
  double span = m;
  if (m < w) span = w;
  else if (m < 2 * w) span = 2 * w;
  else if (m < 3 * w) span = 3 * w;
  if (r.low > c - span / 2 && c + span / 2 > r.high) {
    r.low = c - span / 2;
    r.high = c + span / 2;
  }
  return r;
}

}  // namespace ostrel
