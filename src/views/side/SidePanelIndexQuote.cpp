// The quote panel of an index: eleven captioned rows of the day's figures.
#include "market/Format.h"
#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

// Eleven rows starting 10 pixels down, 24 pixels apart, end at 10 + 11 × 24 = 274. That is where
// the closing line is drawn, and it is the height returned.
constexpr int kIndexQuoteHeight = 274;
constexpr int kFirstRow = 10;
constexpr int kRowStep = 24;
constexpr int kInset = 5;  // captions from the left edge, values from the right edge
constexpr Color kTotalsColour{200, 200, 0};

}  // namespace

int drawIndexQuote(Canvas& canvas, const SideSnapshot& side, int left, int top, int width) {
  const ChartPalette& palette = chartPalette();
  const Color label = side.labels.fromQuote;
  const QuoteSnapshot& s = side.data.quote.snapshot;
  const double previous = s.previousClose;
  // Change and percent read 0 while there is no last price, rather than minus the previous close.
  const double change = s.last > kPriceEpsilon ? s.last - previous : 0.0;
  const bool priced = previous > kPriceEpsilon && s.last > kPriceEpsilon;
  const std::optional<float>& ratio = side.data.volumeRatio;

  struct Row {
    const char* caption;
    std::string value;
    Color colour;
  };
  // The amplitude is (high − low) × 100 / previous close. For example, 3050 and 2990 against 3000
  // give 2.00%.
  const Row rows[] = {
      {"最新指数", format("%.2f", s.last), colourAgainst(s.last, previous, label)},
      {"今日开盘", format("%.2f", s.open), colourAgainst(s.open, previous, label)},
      {"昨日收盘", format("%.2f", previous), label},
      {"指数涨跌", format("%.2f", change), colourBySign(change, label)},
      {"指数涨幅", format("%.2f%%", priced ? change * 100.0 / previous : 0.0), colourBySign(change, label)},
      {"指数震幅", previous > 0 ? format("%.2f%%", (s.high - s.low) * 100.0 / previous) : "-", label},
      {"成交量比", ratio && *ratio > kPriceEpsilon ? format("%.2f", *ratio) : "-", label},
      {"最高指数", format("%.2f", s.high), colourAgainst(s.high, previous, label)},
      {"最低指数", format("%.2f", s.low), colourAgainst(s.low, previous, label)},
      {"总成交量", formatQuantity(s.volume), kTotalsColour},
      {"总成交额", formatQuantity(s.amount), kTotalsColour},
  };
  int y = top + kFirstRow;
  for (const Row& row : rows) {
    textAt(canvas, left + kInset, y, row.caption, kSong16, label);
    textRightAt(canvas, left + width - kInset, y, row.value, kSystem16Bold, row.colour);
    y += kRowStep;
  }
  // Callers place their own rows from this returned height; drawCommonFrame's rows start one pixel
  // below the line.
  canvas.drawLine({left, top + kIndexQuoteHeight}, {left + width - 1, top + kIndexQuoteHeight}, Pen{palette.frame});
  return kIndexQuoteHeight;
}

}  // namespace ostrel::side
