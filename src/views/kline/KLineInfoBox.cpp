/*
 * Fills the info box with the figures of the cursor bar, or of the selected bars when more than
 * one is selected. infoValues builds one value per row of kInfoRows, in the same order, and
 * drawInfoBox pairs them by index, so the two lists must keep the same length and order. Prices
 * are coloured against the close before the first bar: the rise colour above it, the fall colour
 * below, the level colour when equal. The caller must check infoBoxShown first, because the values
 * index the bars by the cursor without checking.
 */
#include <algorithm>
#include <cstdio>

#include "market/Format.h"
#include "market/MarketTime.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/kline/KLineRenderers.h"

namespace ostrel {
namespace {

constexpr int kCaptionX = 3;
constexpr int kValueRightGap = 2;

// captionY and valueY are offsets from the box's top. Rows are 32 pixels apart, each value 14
// pixels below its caption.
struct InfoRow {
  const char* caption;
  int captionY;
  int valueY;
};
constexpr InfoRow kInfoRows[] = {
    {"时间", 4, 18},    {"开盘", 36, 50},   {"最高", 68, 82},   {"最低", 100, 114},
    {"收盘", 132, 146}, {"涨跌", 164, 178}, {"涨幅", 196, 210}, {"振幅", 228, 242},
    {"总手", 260, 274}, {"金额(万)", 292, 306}, {"换手", 324, 338},
};

struct InfoValue {
  std::string text;
  Color colour;
};

// Output longer than 63 characters is cut off by snprintf rather than overflowing the buffer.
std::string format(const char* fmt, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, v);
  return buffer;
}

// strftime returns 0 when the text does not fit the buffer, and the time is then shown as an empty
// string.
std::string formatBarTime(std::int32_t t, const char* fmt) {
  std::tm tm = marketTime(t);
  char buffer[64];
  if (std::strftime(buffer, sizeof buffer, fmt, &tm) == 0) return {};
  return buffer;
}

// The values of the cursor bar, or of the selected range when several bars are selected:
// time and open of the earliest, close of the latest, the range's extremes, measured
// against the close before the earliest (the first bar of the series: its own open).
std::vector<InfoValue> infoValues(const KLineModel& model) {
  const ChartPalette& palette = chartPalette();
  const std::vector<KBar>& bars = model.bars();
  // The cursor is used as an index unchecked; drawInfoBox only calls this when infoBoxShown
  // confirms it lies within the bars.
  int cursor = model.range.cursor;
  int from = cursor, to = cursor;
  // A selection of one bar is ignored in favour of the cursor. With several, the range spans the
  // lowest to the highest picked index, but volume, amount and turnover below still come from the
  // cursor bar.
  if (model.selection.size() > 1) {
    from = *std::min_element(model.selection.begin(), model.selection.end());
    to = *std::max_element(model.selection.begin(), model.selection.end());
  }
  double open = bars[from].open, close = bars[to].close, high = bars[from].high, low = bars[from].low;
  for (int i = from; i <= to; ++i) {
    high = std::max<double>(high, bars[i].high);
    low = std::min<double>(low, bars[i].low);
  }
  double reference = from > 0 ? bars[from - 1].close : bars[from].open;
  auto against = [&](double value) {
    return value > reference ? palette.rise : value < reference ? palette.fallText : palette.levelText;
  };
  // Example: a reference close of 10.00 and a close of 10.50 give a change of 0.50, shown as 5.00%
  // by percent.
  double change = close - reference;
  Color changeColour = change > 0 ? palette.rise : change < 0 ? palette.fallText : palette.levelText;
  // With a zero reference the percentages show "-" instead of dividing by zero.
  auto percent = [&](double v) { return reference != 0 ? format("%.2f%%", v * 100 / reference) : std::string("-"); };
  std::string turnover = "-";
  float shares = model.circulatingShares();
  // Turnover stays "-" for indexes and when the share count is not positive; otherwise it is the
  // cursor bar's volume over the circulating shares.
  if (!isIndex(model.stock()) && shares > 0) turnover = formatQuantity(bars[cursor].volume / shares) + "%";
  bool minute = isMinutePeriod(model.period);
  return {
      {formatBarTime(bars[from].time, minute ? "%m%d%H%M" : "%Y%m%d"), model.labels().fromQuote},
      {format("%.2f", open), against(open)},
      {format("%.2f", high), against(high)},
      {format("%.2f", low), against(low)},
      {format("%.2f", close), against(close)},
      {format("%.2f", change), changeColour},
      {percent(change), changeColour},
      {percent(high - low), palette.fall},
      {format("%.0f", bars[cursor].volume), palette.volumeText},
      {format("%.0f", bars[cursor].amount / 10.0), palette.fall},  // thousands of yuan to 万
      {turnover, palette.fall},
  };
}

}  // namespace

void drawInfoBox(Canvas& canvas, const KLineModel& model) {
  if (!model.infoBoxShown()) return;
  const ChartPalette& palette = chartPalette();
  const Rect& box = model.layout().infoBox;
  canvas.fillRect(box, palette.background);
  canvas.frameRect(box, palette.frame);
  std::vector<InfoValue> values = infoValues(model);
  for (std::size_t r = 0; r < std::size(kInfoRows); ++r) {
    const InfoRow& row = kInfoRows[r];
    canvas.drawText(Point{box.left + kCaptionX, box.top + row.captionY}, row.caption, kChartLargeFont,
                    model.labels().fromQuote);
    Rect valueBox{box.left, box.top + row.valueY, box.right - kValueRightGap, box.top + row.valueY + kChartValueFont.height};
    canvas.drawText(valueBox, values[r].text, kChartValueFont, values[r].colour, {HAlign::Right, VAlign::Top});
  }
}

}  // namespace ostrel
