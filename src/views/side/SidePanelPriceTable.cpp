// The volume-by-price panel (价): the day's volume at each traded price, the highest
// prices that fit, each with a bar against the largest volume.
#include <algorithm>
#include <cmath>
#include <map>

#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

// Each row's bar runs from y + 2 to y + 14, inside its 16-pixel row.
constexpr int kRowHeight = 16;
constexpr double kThousandths = 1000.0;

}  // namespace

// std::map keeps the keys in ascending order, so the rows come out lowest price first. Minutes
// that share a price key have their truncated volumes summed. A negative price is clamped to key
// 0.
std::vector<PriceVolume> priceVolumes(const std::vector<MinuteRecord>& minutes, bool pricedOnly) {
  std::map<std::uint32_t, double> table;
  for (const MinuteRecord& minute : minutes) {
    if (pricedOnly && !(minute.price > 0)) continue;
    // In single precision, as the price is stored: 10.07f * 1000 gives 10070, not 10069.
    const auto key = static_cast<std::uint32_t>(std::max(0.0f, std::trunc(minute.price * 1000.0f)));
    table[key] += std::trunc(minute.volumeOfMinute);
  }
  std::vector<PriceVolume> rows;
  rows.reserve(table.size());
  for (const auto& [key, volume] : table) rows.push_back({key, volume});
  return rows;
}

// For example, a 600-pixel column with a 274-pixel quote panel gives (600 − 274 − 3) / 16 = 20
// rows.
int priceListRows(Rect column, int h) { return (column.bottom - column.top - h - 3) / kRowHeight; }

void drawPricePanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  const int h = drawCommonFrame(canvas, column, side);
  const std::vector<PriceVolume>& rows = side.pricedVolumes;
  const int n = priceListRows(column, h);
  double largest = 0;
  for (const PriceVolume& row : rows) largest = std::max(largest, row.volume);
  if (side.data.minutes.empty() || rows.empty() || n <= 0 || largest < 1) return;

  const double previousClose = side.data.quote.snapshot.previousClose;
  const Color label = side.labels.fromQuote;
  const int count = static_cast<int>(rows.size());
  // Without a stored listStart, the window shows the last n rows, which are the highest prices.
  // With 35 rows and n = 20, that is rows 15 to 34. A listStart past the end is clamped to count,
  // which leaves an empty window.
  const int first = side.listStart >= 0 ? std::min(side.listStart, count) : std::max(0, count - n);
  const int last = std::min(count, first + n);
  const int x0 = column.left + 2;
  const int w = column.right - column.left;
  // Volumes are right-aligned at 55 % of the column width, and the bars start just right of them.
  const int xv = static_cast<int>(0.55 * w + x0);
  const int barLeft = xv + 2;
  const int barRoom = column.right - 4 - barLeft;
  int y = column.top + h + 2;
  for (int k = first; k < last; ++k, y += kRowHeight) {
    const PriceVolume& row = rows[static_cast<std::size_t>(k)];
    const float price = static_cast<float>(row.key / kThousandths);
    const Color colour = colourAgainst(price, previousClose, label);
    textAt(canvas, x0, y, format("%.2f", price), kSystem13Bold, colour);
    textRightAt(canvas, xv, y, format("%.0f", row.volume), kSystem13Bold, kTableVolume);
    // The largest volume fills the whole bar room, and the others are scaled linearly against it.
    const int length = static_cast<int>(row.volume * barRoom / largest);
    canvas.fillRect(Rect{barLeft, y + 2, barLeft + length, y + 14}, colour);
  }
}

}  // namespace ostrel::side
