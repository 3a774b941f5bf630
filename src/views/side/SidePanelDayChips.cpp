// The intraday chip panel (筹): the day's volume at each minute price as bars level with
// the price on the intraday chart's price scale.
#include <algorithm>

#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

constexpr int kBarHeight = 2;
constexpr int kBarInset = 2;
constexpr int kBarRoomMargin = 8;  // the longest bar is the column width less this

}  // namespace

void drawDayChipPanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  drawHeaderFrame(canvas, column, side);
  const std::vector<PriceVolume>& buckets = side.dayVolumes;
  double largest = 0;
  for (const PriceVolume& bucket : buckets) largest = std::max(largest, bucket.volume);
  const double high = side.dayHigh, low = side.dayLow;
  if (side.data.minutes.empty() || largest < 1 || !(high - low > kPriceEpsilon)) return;

  const Color rise = chartPalette().rise;
  const Rect& area = side.priceArea;
  const int x0 = column.left + kBarInset;
  for (const PriceVolume& bucket : buckets) {
    const double p = bucket.key / 1000.0;
    const int y = static_cast<int>((high - p) * area.height() / (high - low) + area.top);
    if (!(column.top < y && y < column.bottom)) continue;
    const int length = static_cast<int>((column.width() - kBarRoomMargin) * bucket.volume / largest);
    if (length > 0 && x0 + length < column.right) canvas.fillRect(Rect{x0, y, x0 + length, y + kBarHeight}, rise);
  }
}

}  // namespace ostrel::side
