// The tick panel (笔): the day's latest trades below the quote panel, the newest in the
// bottom row.
#include <algorithm>

#include "market/Format.h"
#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

constexpr int kRowHeight = 16;
constexpr int kHeaderRows = 24;       // rows of an index start this far below the quote panel (caption row)
constexpr int kIndexCaptionLine = 22;
constexpr int kIndexCaptionRow = 4;
// A trade of at least this volume is drawn in the big-trade colour instead of the table volume
// colour.
constexpr double kBigTradeLots = 500;

// The slice of the tick list that fits the panel, with the screen row where it starts.
struct TickRows {
  std::size_t first = 0;  // first tick shown
  std::size_t count = 0;  // ticks shown
  int firstRow = 0;       // row of the first tick shown
};

// The last rows ticks, bottom-aligned; or, for a paged list, the rows from listStart.
TickRows shownRows(std::size_t ticks, int rows, int listStart) {
  const std::size_t n = static_cast<std::size_t>(rows);
  // In the paged case listStart is clamped to the tick count, so ticks − first cannot underflow,
  // and the rows fill from the top. Any negative listStart means bottom alignment.
  if (listStart >= 0) {
    const std::size_t first = std::min(static_cast<std::size_t>(listStart), ticks);
    return {first, std::min(n, ticks - first), 0};
  }
  // Bottom-aligned case: 3 ticks in 10 rows give first 0, count 3 and firstRow 7, so the newest
  // tick lands in the bottom row.
  const std::size_t count = std::min(n, ticks);
  return {ticks - count, count, static_cast<int>(n - count)};
}

}  // namespace

// The trade volume is the rise of the cumulative volume; the first tick of the day carries
// its own.
std::vector<TickRow> tickRows(const std::vector<TickRecord>& ticks) {
  std::vector<TickRow> rows;
  rows.reserve(ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const TickRecord& tick = ticks[i];
    // Volumes are cumulative, so each trade's volume is the difference from the previous tick.
    TickRow row{tick.time, tick.last, i == 0 ? tick.volume : static_cast<double>(tick.volume) - ticks[i - 1].volume, {}};
    // The first tick and ticks without a volume rise get no side, and the panel then draws no B/S
    // mark or amount for them.
    if (i > 0 && row.volume > 0) row.side = classifyTick(ticks[i - 1], tick, UnchangedPriceRule::OwnBidAtPrice);
    rows.push_back(row);
  }
  return rows;
}

// Rows of 16 pixels that fit below the common frame's h pixels, a separator pixel and kHeaderRows,
// and never fewer than 1. For example, a 400-pixel column with h = 325 gives (400 − 325 − 1 − 24)
// / 16 = 3.
int tickListRows(Rect column, int h) { return std::max(1, (column.bottom - column.top - h - 1 - kHeaderRows) / kRowHeight); }

void drawTickPanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  const ChartPalette& palette = chartPalette();
  // drawCommonFrame returns its own height. The tick area starts one pixel below it.
  const int h = drawCommonFrame(canvas, column, side);
  const int T = column.top + h + 1;
  const int x0 = column.left + 2;
  const int w = column.right - column.left;
  const bool index = isIndex(side.data.quote.info.id);
  const int rows = tickListRows(column, h);
  const Pen framePen{palette.frame};

  // An index gets a caption row and a line under it. A stock gets only a line at the area's top.
  if (index) {
    canvas.drawLine({column.left, T + kIndexCaptionLine}, {column.right - 1, T + kIndexCaptionLine}, framePen);
    textAt(canvas, x0 + 1, T + kIndexCaptionRow, "时间", kSong16, kCaptionText);
    textAt(canvas, x0 + static_cast<int>(0.35 * w), T + kIndexCaptionRow, "指数", kSong16, kCaptionText);
    textAt(canvas, x0 + w - 40, T + kIndexCaptionRow, "成交", kSong16, kCaptionText);
  } else {
    canvas.drawLine({column.left, T}, {column.right - 1, T}, framePen);
  }

  const std::vector<TickRow>& ticks = side.tickRows;
  // With no ticks, only the frame and captions are drawn.
  if (ticks.empty()) return;
  const double previousClose = side.data.tickPreviousClose;
  const Color label = side.labels.fromQuote;
  const TickRows shown = shownRows(ticks.size(), rows, side.listStart);
  const int top = index ? T + kHeaderRows : T + 2;
  const int xp = static_cast<int>(x0 + 0.3 * w) + 20;
  const int xv = static_cast<int>(x0 + 0.6 * w);
  for (std::size_t k = 0; k < shown.count; ++k) {
    const std::size_t i = shown.first + k;
    const TickRow& tick = ticks[i];
    // Adding firstRow leaves the empty rows above a short bottom-aligned list.
    const int y = top + (shown.firstRow + static_cast<int>(k)) * kRowHeight;
    const double volume = tick.volume;
    const Color priceColour = colourAgainst(tick.price, previousClose, label);
    if (index) {
      textAt(canvas, x0, y, clockText(tick.time), kSystem16Bold, palette.text);
      textAt(canvas, static_cast<int>(x0 + 0.35 * w), y, format("%.2f", tick.price), kSystem16Bold, priceColour);
      // Index rows show only time, price and volume, with "- " for no volume; the loop skips the
      // side mark and amount.
      textRightAt(canvas, column.right - 3, y, volume > 0 ? formatQuantity(volume) : "- ", kSystem16Bold, kIndexTickVolume);
      continue;
    }
    textAt(canvas, x0, y, clockText(tick.time), kSystem16Bold, kCaptionText);
    textRightAt(canvas, xp, y, format("%.2f", tick.price), kSystem16Bold, priceColour);
    const Color volumeColour = volume >= kBigTradeLots ? kBigTradeVolume : kTableVolume;
    textRightAt(canvas, xv + 2, y, volume > 0 ? formatQuantity(volume) : "-", kSystem16Bold, volumeColour);
    if (!tick.side) continue;
    const bool buy = *tick.side == TickSide::Buy;
    const Color markColour = buy ? palette.rise : palette.fallText;
    textAt(canvas, xv + 4, y, buy ? "B" : "S", kSystem16Bold, markColour);
    // The amount is volume × price / 100, drawn in the colour of the B or S mark.
    textRightAt(canvas, column.right - 5, y, format("%.2f", volume * tick.price / 100.0), kSystem16Bold, markColour);
  }
}

}  // namespace ostrel::side
