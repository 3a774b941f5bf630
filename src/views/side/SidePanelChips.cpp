// The chip panel (本): the chip distribution at the K-line cursor bar, one line per price
// bucket at the bucket's height on the main chart's price scale, orange up to the bar's
// close and blue above it, with the profit ratio, the average cost and the cost ranges.
#include <cmath>

#include "market/Chips.h"
#include "views/side/SidePanelChipGeometry.h"
#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

// Buckets are drawn orange until the first one priced above the bar's close, and blue from then
// on. The profit bar reuses both colours: blue frames the whole bar and orange frames the
// held-at-a-profit part.
constexpr Color kBelowClose{255, 128, 0};
constexpr Color kAboveClose{160, 160, 255};
constexpr int kDateRise = 100;  // text rows above the column bottom
constexpr int kProfitRise = 80;
constexpr int kAverageRise = 64;
constexpr int kRange90Rise = 48;
constexpr int kRange70Rise = 32;
// The bar spans 100 pixels from left + 62 to left + 162, so the percentage text at left + 102 is
// written over its middle.
constexpr int kProfitBarX = 62;
constexpr int kProfitTextX = 102;
constexpr int kProfitBarWidth = 100;
constexpr int kProfitBarHeight = 12;

// When costRange gives no value, a default-constructed CostRange is formatted instead, so the row
// is still drawn. Concentration is a fraction: 0.42 prints as 42.
std::string rangeText(const char* pattern, const std::optional<CostRange>& range) {
  const CostRange r = range.value_or(CostRange{});
  return format(pattern, r.low, r.high, r.concentration * 100.0);
}

}  // namespace

// The header and frame are drawn before any data checks, so the column keeps its frame even when
// there is nothing to plot.
void drawChipPanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  drawHeaderFrame(canvas, column, side);
  const ChipScene& scene = side.chips;
  const std::optional<ChipDistribution>& chips = side.chipDistribution;
  if (!scene.usable() || !drawable(chips)) return;

  const double close = scene.endClose;
  const ChipBuckets& buckets = chips->buckets;
  // This flag latches. Once one bucket's price, kept in thousandths (12350 is 12.35), exceeds the
  // close, that bucket and every later one stay blue. It is updated before the visibility test, so
  // buckets that are skipped still count.
  bool above = false;
  for (std::size_t k = 0; k < buckets.prices.size(); ++k) {
    above = above || buckets.prices[k] / 1000.0 > close;
    const int y = scene.y(buckets.prices[k]);
    // A row that falls on the top border, or within 2 pixels of the bottom border, is skipped.
    if (!(column.top + 1 < y && y < column.bottom - 2)) continue;
    // The line length is column width × 40 × the bucket's share of the total volume. For example,
    // a 280-pixel column and a 1 % share give 280 × 0.01 × 40 = 112 pixels.
    const int xEnd = static_cast<int>(column.width() * static_cast<double>(buckets.volumes[k]) * kChipScale / chips->totalVolume +
                                      column.left);
    canvas.drawLine({column.left + 1, y}, {xEnd, y}, Pen{above ? kAboveClose : kBelowClose});
  }

  const Color text = chartPalette().text;
  const int left = column.left;
  const int bottom = column.bottom;
  const double profit = profitRatio(buckets, close);
  textAt(canvas, left + 12, bottom - kDateRise, dateWithWeekday(scene.endTime), kSong12, text);
  textAt(canvas, left + 2, bottom - kProfitRise, "获利比例：", kSong12, text);
  const int barTop = bottom - kProfitRise;
  canvas.frameRect(Rect{left + kProfitBarX, barTop, left + kProfitBarX + kProfitBarWidth, barTop + kProfitBarHeight}, kAboveClose);
  // The filled width is truncated: a profit of 0.634 fills 63 pixels and prints 63.4 %. A fill
  // under one pixel draws no second frame.
  const int filled = static_cast<int>(kProfitBarWidth * profit);
  if (filled > 0)
    canvas.frameRect(Rect{left + kProfitBarX, barTop, left + kProfitBarX + filled, barTop + kProfitBarHeight}, kBelowClose);
  textAt(canvas, left + kProfitTextX, bottom - kProfitRise, format("%.1f%%", profit * 100.0), kSong12, text);
  textAt(canvas, left + 2, bottom - kAverageRise, format("平均成本： %.2f", averageCost(buckets)), kSong12, text);
  textAt(canvas, left + 2, bottom - kRange90Rise, rangeText("90%%成本%.1f-%.1f集中%.0f%%", costRange(buckets, 0.9)), kSong12, text);
  textAt(canvas, left + 2, bottom - kRange70Rise, rangeText("70%%成本%.1f-%.1f集中%.0f%%", costRange(buckets, 0.7)), kSong12, text);
}

}  // namespace ostrel::side

namespace ostrel {

// The end bar is the cursor bar when the cursor index is inside the bars, and otherwise the last
// bar. For example, with 200 bars and a cursor of -1, the end bar is 199. With no bars, the scene
// is returned as default-constructed.
ChipScene chipScene(const ChipChart& chart, const QuoteObject& quote) {
  ChipScene scene;
  const int count = static_cast<int>(chart.bars.size());
  if (count == 0) return scene;
  scene.end = chart.cursorIndex >= 0 && chart.cursorIndex < count ? chart.cursorIndex : count - 1;
  const KBar& end = chart.bars[static_cast<std::size_t>(scene.end)];
  scene.endClose = end.close;
  scene.endTime = end.time;
  // The bucket width is 0.3 % of the chart's price range: upper 20 and lower 10 give 0.03.
  scene.step = (chart.upper - chart.lower) * side::kChipStepOfRange;
  scene.shares = quote.finance ? chipShares(quote.finance->floatAt(FinanceRecord::kCirculatingShares)) : 0.0;
  scene.chartTop = chart.chartTop;
  scene.chartBottom = chart.chartBottom;
  scene.upper = chart.upper;
  scene.lower = chart.lower;
  return scene;
}

// Both results are cleared before the usable check, so an unusable scene leaves nothing from an
// earlier bar. Only the current panel's data is computed: one distribution at the end bar for
// Chips, or one per entry of kCostLayerBacks for CostLayers.
void computeSideChips(SideSnapshot& side, std::span<const KBar> bars, const ChipScene& scene) {
  side.chips = scene;
  side.chipDistribution.reset();
  side.costLayers = {};
  if (!scene.usable()) return;
  if (side.kind == SidePanelKind::Chips) side.chipDistribution = computeChips(bars, scene.end, 0, scene.shares, scene.step);
  if (side.kind != SidePanelKind::CostLayers) return;
  for (int k = 0; k < kCostLayerCount; ++k)
    side.costLayers[k] = computeChips(bars, scene.end, side::kCostLayerBacks[k], scene.shares, scene.step);
}

}  // namespace ostrel
