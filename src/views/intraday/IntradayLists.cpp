/*
 * Draws the list pages of an intraday cell: each trade, each minute or the big trades. It first
 * writes a header line with the name, the market code and the page title. It then draws as many
 * framed columns as the model's ListGrid holds, each with captions and rows. Rows fill one column
 * top to bottom and continue in the next. They start at pageStart and stop at listCount(). The
 * tick and big-order pages read rows that the model builds only in their own mode, so update()
 * must have run in that mode.
 */
#include <cstdio>
#include <string>

#include "market/Format.h"
#include "market/MarketTime.h"
#include "market/StockId.h"
#include "platform/TextCodec.h"
#include "views/common/ChartPalette.h"
#include "views/intraday/IntradayRenderers.h"

namespace ostrel {
namespace {

constexpr Font kListNameFont{FontFace::Song, 16, kFontWeightBold};
constexpr Font kListHeaderFont{FontFace::Song, 12, kFontWeightNormal};
constexpr Font kListRowFont{FontFace::System, 13, kFontWeightBold};
constexpr Point kNameAt{30, 3};
constexpr int kCodeX = 105;
constexpr int kTickTitleX = 200, kMinuteTitleX = 220, kBigTitleX = 200;
constexpr int kCaptionLine = 22;
constexpr int kFirstRow = 24;
constexpr int kCellInset = 4;
// Trades of at least this many lots are coloured as big.
constexpr float kBigTickLots = 500;
constexpr Color kIndexVolume{192, 192, 0};
constexpr Color kBigVolume{192, 0, 192};
constexpr Color kSmallVolume{200, 200, 0};

// Right edges of the right-aligned cells, as percentages of the column width.
struct ListColumns {
  int priceRight;   // fraction of the column width, in percent
  int volumeRight;
  int amountRight;  // 0: no amount column
};

// Any mode other than Ticks or Minutes gets the big-order title.
const char* titleOf(IntradayMode mode) {
  switch (mode) {
    case IntradayMode::Ticks: return "每笔成交明细  PageUp:上翻 PageDown:下翻";
    case IntradayMode::Minutes: return "分钟成交明细  PageUp:上翻 PageDown:下翻";
    default: return "大单成交明细  PageUp:上翻 PageDown:下翻";
  }
}

// Markets other than SH and SZ get the letters CN.
std::string marketCode(StockId id) {
  Market market = marketOf(id);
  const char* letters = market == Market::SH ? "SH" : market == Market::SZ ? "SZ" : "CN";
  return std::string(letters) + "." + codeText(id);
}

// 16 bytes hold HH:MM:SS and its terminator. Ticks and big trades show seconds; minute rows do
// not.
std::string clock(std::int32_t time, bool seconds) {
  std::tm tm = marketTime(time);
  char text[16];
  if (seconds) std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  else std::snprintf(text, sizeof text, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return text;
}

// The text is right-aligned in a 120-px box ending at right, one row font high.
void rightAt(Canvas& canvas, int right, int y, const std::string& text, Color colour) {
  canvas.drawText(Rect{right - 120, y, right, y + kListRowFont.height}, text, kListRowFont, colour, {HAlign::Right, VAlign::Top});
}

// Without a quote the close is 0, so every positive price takes the rising colour.
Color priceColour(double price, double close) {
  const ChartPalette& palette = chartPalette();
  return price > close ? palette.rise : price < close ? palette.fallText : palette.levelText;
}

}  // namespace

void drawIntradayList(Canvas& canvas, const IntradayModel& model) {
  const ChartPalette& palette = chartPalette();
  const IntradayDay& day = model.day();
  const Rect cell = model.cell();
  const IntradayMode mode = model.mode;
  canvas.drawText(Point{cell.left + kNameAt.x, cell.top + kNameAt.y}, gbkToUtf8(day.name), kListNameFont, palette.text);
  canvas.drawText(Point{cell.left + kCodeX, cell.top + kNameAt.y}, marketCode(day.id), kListNameFont, palette.text);
  const int titleX = mode == IntradayMode::Ticks ? kTickTitleX : mode == IntradayMode::Minutes ? kMinuteTitleX : kBigTitleX;
  canvas.drawText(Point{cell.left + titleX, cell.top + kNameAt.y}, titleOf(mode), kListHeaderFont, palette.text);

  const ListGrid grid = model.listGrid();
  const bool big = mode == IntradayMode::BigOrders;
  // For a 220-px column, the price ends at 121 px on the tick and minute pages, or at 92 px on the
  // big-order page, which also has an amount column.
  const ListColumns columns = big ? ListColumns{42, 64, 86} : ListColumns{55, 86, 0};
  const double close = day.hasQuote ? day.quote.previousClose : 0;
  const int count = model.listCount();
  // row is shared across columns, so each column continues where the previous one stopped. An
  // unsettled pageStart of -1 counts as 0.
  int row = std::max(model.pageStart, 0);
  for (int c = 0; c < grid.columns; ++c) {
    // The column height covers the caption band, every row and a 2-px margin, so frames keep their
    // full size on a short last page.
    const Rect column{grid.left + c * kListColumnWidth, grid.top, grid.left + (c + 1) * kListColumnWidth,
                      grid.top + kFirstRow + grid.rowsPerColumn * kListRowHeight + 2};
    const int w = column.width();
    canvas.frameRect(column, palette.frame);
    canvas.drawText(Point{column.left + kCellInset, column.top + 4}, "时间", kListHeaderFont, palette.text);
    canvas.drawText(Rect{column.left, column.top + 4, column.left + w * columns.priceRight / 100, column.top + 20}, "价格",
                    kListHeaderFont, palette.text, {HAlign::Right, VAlign::Top});
    canvas.drawText(Rect{column.left, column.top + 4, column.left + w * columns.volumeRight / 100, column.top + 20}, "量(手)",
                    kListHeaderFont, palette.text, {HAlign::Right, VAlign::Top});
    if (big)
      canvas.drawText(Rect{column.left, column.top + 4, column.left + w * columns.amountRight / 100, column.top + 20},
                      "额(万元)", kListHeaderFont, palette.text, {HAlign::Right, VAlign::Top});
    canvas.drawLine({column.left, column.top + kCaptionLine}, {column.right - 1, column.top + kCaptionLine}, Pen{palette.frame});
    for (int r = 0; r < grid.rowsPerColumn && row < count; ++r, ++row) {
      const int y = column.top + kFirstRow + r * kListRowHeight;
      const int priceRight = column.left + w * columns.priceRight / 100;
      const int volumeRight = column.left + w * columns.volumeRight / 100;
      const int markRight = column.right - kCellInset;
      char text[32];
      if (mode == IntradayMode::Ticks) {
        // day.ticks and tickTrades() are indexed alike, because the model builds one TickTrade per
        // tick in the same order.
        const TickRecord& t = day.ticks[row];
        const TickTrade& trade = model.tickTrades()[row];
        const float volume = trade.volume;
        canvas.drawText(Point{column.left + kCellInset, y}, clock(t.time, true), kListRowFont, palette.text);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t.last));
        rightAt(canvas, priceRight, y, text, priceColour(t.last, close));
        // Index volumes share one colour whatever their size.
        Color volumeColour = day.index ? kIndexVolume : volume >= kBigTickLots ? kBigVolume : kSmallVolume;
        rightAt(canvas, volumeRight, y, formatQuantity(volume), volumeColour);
        // No mark for indices, the first tick or ticks that did not change the volume.
        if (trade.side) {
          const bool buy = *trade.side == TickSide::Buy;
          rightAt(canvas, markRight, y, buy ? "B" : "S", buy ? palette.rise : palette.fallText);
        }
      } else if (mode == IntradayMode::Minutes) {
        const MinuteRecord& m = day.minutes[row];
        canvas.drawText(Point{column.left + kCellInset, y}, clock(m.time, false), kListRowFont, palette.text);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(m.price));
        rightAt(canvas, priceRight, y, text, priceColour(m.price, close));
        // Minute rows show the volume traded in that minute.
        rightAt(canvas, volumeRight, y, formatQuantity(m.volumeOfMinute), kSmallVolume);
      } else {
        const BigTradeRow& b = model.bigTrades()[row];
        canvas.drawText(Point{column.left + kCellInset, y}, clock(b.time, true), kListRowFont, palette.text);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(b.price));
        rightAt(canvas, priceRight, y, text, priceColour(b.price, close));
        rightAt(canvas, volumeRight, y, formatQuantity(b.volume), b.volume >= kBigTickLots ? kBigVolume : kSmallVolume);
        // The amount is in yuan and the caption in 万元, so 1234567 prints as 123.5.
        std::snprintf(text, sizeof text, "%.1f", b.amount / 10000.0);
        rightAt(canvas, column.left + w * columns.amountRight / 100, y, text, palette.text);
        rightAt(canvas, markRight, y, b.buy ? "B" : "S", b.buy ? palette.rise : palette.fallText);
      }
    }
  }
}

}  // namespace ostrel
