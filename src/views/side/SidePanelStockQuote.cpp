// The quote panel of a stock: order imbalance, five bid and ask levels, the day's prices
// and volumes, buyer- and seller-initiated volume, and the share and earnings figures of
// the finance record.
#include <cmath>

#include "market/Format.h"
#include "market/MarketTime.h"
#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

// The panel's fixed height, returned whatever the data. The last finance row starts at 270 + 2 ×
// 19 = 308, and with its 16 pixels it ends at 324, inside the 325.
constexpr int kStockQuoteHeight = 325;
constexpr int kLevels = 5;
constexpr int kRowStep = 16;
// Row offsets are counted from the panel's top. Each block of 16-pixel rows sits just under one of
// kRuleRows: the asks at 21, 37, …, 85 under the rule at 19, the bids at 104 … 168 under 102, and
// the price rows at 187 … 251 under 185.
constexpr int kImbalanceRow = 2;
constexpr int kAskRow = 21;
constexpr int kBidRow = 104;
constexpr int kPriceRow = 187;
constexpr int kFinanceRow = 270;
constexpr int kFinanceRowStep = 19;
constexpr int kRuleRows[] = {19, 102, 185, 268};
constexpr const char* kAskCaptions[kLevels] = {"卖①", "卖②", "卖③", "卖④", "卖⑤"};
constexpr const char* kBidCaptions[kLevels] = {"买①", "买②", "买③", "买④", "买⑤"};
// Indexed by the report's quarter, 0 to 3, just as kAnnualFactor is.
constexpr const char* kQuarterMarks[] = {"㈠", "㈡", "㈢", "㈣"};
// Reported earnings of quarter q cover q + 1 quarters; this makes them a year's.
constexpr double kAnnualFactor[] = {4.0, 2.0, 4.0 / 3.0, 1.0};

// Draws the captions and values of the panel in two half-width columns, every row placed relative
// to top.
class StockQuote {
 public:
  StockQuote(Canvas& canvas, int left, int top, int width, Color label)
      : canvas_(canvas), left_(left), top_(top), width_(width), right_(left + width), label_(label) {}

  // The caption sits at the left edge in the label colour. The value is right-aligned one pixel
  // left of the midpoint.
  void leftRow(int row, std::string_view caption, std::string_view value, Color colour) {
    textAt(canvas_, left_ + 2, top_ + row, caption, kSong16, label_);
    textRightAt(canvas_, left_ + width_ / 2 - 1, top_ + row, value, kSystem16Bold, colour);
  }
  // The same layout for the right half, with the value right-aligned at the panel's right edge.
  void rightRow(int row, std::string_view caption, std::string_view value, Color colour) {
    textAt(canvas_, left_ + width_ / 2 + 2, top_ + row, caption, kSong16, label_);
    textRightAt(canvas_, right_ - 1, top_ + row, value, kSystem16Bold, colour);
  }
  // The caption is always drawn. Price, volume and amount appear only for a positive volume, so an
  // empty level (or a NaN volume) shows only its caption. The amount is volume × price / 100: for
  // example, 1200 at 10.50 shows 126.00.
  void level(int row, const char* caption, float price, float volume, double previousClose) {
    textAt(canvas_, left_ + 2, top_ + row, caption, kSong16, label_);
    if (!(volume > 0)) return;
    const Color colour = colourAgainst(price, previousClose, label_);
    textRightAt(canvas_, left_ + width_ / 2 - 1, top_ + row, format("%.2f", price), kSystem16Bold, colour);
    textRightAt(canvas_, left_ + (width_ / 3) * 2 + 16, top_ + row, format("%.0f", volume), kSystem16Bold, kLevelVolume);
    textRightAt(canvas_, right_ - 2, top_ + row, format("%.02f", static_cast<double>(volume) * price / 100.0),
                kSystem16Bold, colour);
  }
  void rule(int row) { canvas_.drawLine({left_, top_ + row}, {right_ - 1, top_ + row}, Pen{chartPalette().frame}); }

 private:
  Canvas& canvas_;
  int left_, top_, width_, right_;
  Color label_;
};

}  // namespace

TradeSides tradeSides(const std::vector<TickRecord>& ticks) {
  TradeSides sides;
  bool buying = true;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double move = static_cast<double>(ticks[i].last) - ticks[i - 1].last;
    if (move < -kPriceEpsilon) buying = false;
    else if (move > kPriceEpsilon) buying = true;
    const double volume = static_cast<double>(ticks[i].volume) - ticks[i - 1].volume;
    (buying ? sides.outer : sides.inner) += volume;
  }
  return sides;
}

// Its labels are the quote panel's softer white, whatever the session's labels were before.
int drawStockQuote(Canvas& canvas, const SideSnapshot& side, int left, int top, int width) {
  const ChartPalette& palette = chartPalette();
  const Color label = palette.quoteLabel;
  const QuoteObject& quote = side.data.quote;
  const QuoteSnapshot& s = quote.snapshot;
  const double previous = s.previousClose;
  StockQuote panel(canvas, left, top, width, label);
  // The rules are drawn first, so the text of each block is drawn over them.
  for (int row : kRuleRows) panel.rule(row);

  // Level volumes are truncated to whole numbers before summing. For example, bids 300 and asks
  // 100 give an imbalance of 200 / 400 × 100 = 50.00% and a difference of 200. When both sides are
  // empty the imbalance is 0, not a division by zero.
  double bids = 0, asks = 0;
  for (int i = 0; i < kLevels; ++i) {
    bids += std::trunc(s.bidVolume[i]);
    asks += std::trunc(s.askVolume[i]);
  }
  const double imbalance = bids + asks > kPriceEpsilon ? (bids - asks) * 100.0 / (bids + asks) : 0.0;
  panel.leftRow(kImbalanceRow, "委比", format("%.2f%%", imbalance), colourBySign(imbalance, label));
  // The difference takes its colour from the imbalance's sign, which is the same sign as bids −
  // asks.
  panel.rightRow(kImbalanceRow, "委差", format("%.0f", bids - asks), colourBySign(imbalance, label));
  // One loop fills both blocks. Row i of the asks shows level 4 − i, so 卖① lands in the ask
  // block's bottom row, just above 买① at the top of the bids.
  for (int i = 0; i < kLevels; ++i) {
    const int ask = kLevels - 1 - i;  // 卖⑤ on top
    panel.level(kAskRow + i * kRowStep, kAskCaptions[ask], s.askPrice[ask], s.askVolume[ask], previous);
    panel.level(kBidRow + i * kRowStep, kBidCaptions[i], s.bidPrice[i], s.bidVolume[i], previous);
  }

  // This colour is shared by the current price, the change, the change percent and the volume
  // ratio.
  const Color lastColour = colourAgainst(s.last, previous, label);
  panel.leftRow(kPriceRow, "现价", format("%.2f", s.last), lastColour);
  // Before any volume has traded, the open shows "-" rather than a price.
  if (s.volume > 0) panel.rightRow(kPriceRow, "今开", format("%.2f", s.open), colourAgainst(s.open, previous, label));
  else panel.rightRow(kPriceRow, "今开", "-", label);
  // Without a last price the change is 0, not minus the previous close. The percent also needs a
  // positive previous close, so it never divides by zero.
  const double change = s.last > kPriceEpsilon ? s.last - previous : 0.0;
  const bool priced = previous > kPriceEpsilon && s.last > kPriceEpsilon;
  panel.leftRow(kPriceRow + kRowStep, "涨跌", format("%.2f", change), lastColour);
  panel.rightRow(kPriceRow + kRowStep, "最高", format("%.2f", s.high), colourAgainst(s.high, previous, label));
  panel.leftRow(kPriceRow + 2 * kRowStep, "涨幅", format("%.2f%%", priced ? change * 100.0 / previous : 0.0), lastColour);
  panel.rightRow(kPriceRow + 2 * kRowStep, "最低", format("%.2f", s.low), colourAgainst(s.low, previous, label));
  panel.leftRow(kPriceRow + 3 * kRowStep, "总量", formatQuantity(s.volume), kLevelVolume);
  const std::optional<float> ratio = side.data.volumeRatio;
  const bool hasRatio = ratio && *ratio > kPriceEpsilon;
  // The ratio is rounded half up to two decimals before formatting: 0.876 becomes floor(87.6 +
  // 0.5) / 100 = 0.88. A missing or non-positive ratio shows "-".
  panel.rightRow(kPriceRow + 3 * kRowStep, "量比", hasRatio ? format("%.02f", std::floor(*ratio * 100.0 + 0.5) / 100.0) : "-",
                 lastColour);
  // Outer volume takes the rise colour and inner volume the fall colour.
  panel.leftRow(kPriceRow + 4 * kRowStep, "外盘", formatQuantity(side.tradeSides.outer), palette.rise);
  panel.rightRow(kPriceRow + 4 * kRowStep, "内盘", formatQuantity(side.tradeSides.inner), palette.fallText);

  // Without a finance record or a positive report date, the date 0 still yields a quarter for the
  // caption, but every finance value stays "-".
  const bool reported = quote.finance && quote.finance->reportDate() > 0;
  const std::int32_t reportDate = reported ? quote.finance->reportDate() : 0;
  // Months 0–11 map to quarters 0–3. For example, a report month index of 8 gives quarter 2, the
  // mark ㈢ and factor 4/3.
  const int quarter = marketTime(reportDate).tm_mon / 3;
  const std::string earningsCaption = std::string("收益") + kQuarterMarks[quarter];
  std::string turnover = "-", shares = "-", netAssets = "-", circulating = "-", earnings = "-", priceEarnings = "-";
  if (reported) {
    const FinanceRecord& f = *quote.finance;
    const double total = f.floatAt(FinanceRecord::kTotalShares);
    const double floating = f.floatAt(FinanceRecord::kCirculatingShares);
    // Turnover uses the circulating shares when positive, and otherwise the total shares. Share
    // counts are multiplied by 10 000 for display.
    const double base = floating > 0 ? floating : total;
    constexpr double kTenThousand = 10000.0;
    if (base > 0) turnover = formatQuantity(s.volume / base) + "%";  // lots per 10 000 shares: percent
    shares = formatQuantity(total * kTenThousand);
    netAssets = formatQuantity(f.floatAt(FinanceRecord::kNetAssetsPerShare));
    circulating = formatQuantity(floating * kTenThousand);
    const double eps = f.floatAt(FinanceRecord::kEarningsPerShare);
    earnings = formatPrice(eps, 3);
    // P/E divides the last price by annualised earnings. For example, EPS 0.30 in quarter 2
    // annualises to 0.40, and a last price of 8.00 shows 20.000. Zero or negative EPS leaves "-".
    if (eps > 0) priceEarnings = formatPrice(s.last / (eps * kAnnualFactor[quarter]), 3);
  }
  panel.leftRow(kFinanceRow, "换手", turnover, label);
  panel.rightRow(kFinanceRow, "股本", shares, label);
  panel.leftRow(kFinanceRow + kFinanceRowStep, "净资", netAssets, label);
  panel.rightRow(kFinanceRow + kFinanceRowStep, "流通", circulating, label);
  panel.leftRow(kFinanceRow + 2 * kFinanceRowStep, earningsCaption, earnings, label);
  panel.rightRow(kFinanceRow + 2 * kFinanceRowStep, "市盈率", priceEarnings, label);
  return kStockQuoteHeight;
}

}  // namespace ostrel::side
